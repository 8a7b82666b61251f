// Feeds arbitrary values to both runtime message decoders. Neither end may be brought down by what
// the other sends: a decoder may only return nothing, return a message, or throw
// RuntimeMessageFormatError. A decoded message, encoded and decoded again, must encode the same.

#include <cstdint>
#include <cstdlib>

#include "platform/errors/errors.h"
#include "platform/value/value_codec.h"
#include "vexo_calling/runtime_protocol/runtime_message_fields.h"
#include "vexo_calling/runtime_protocol/runtime_messages.h"

namespace {

using vexo::value::Value;

template <class Decode>
void check(const Value &message, Decode decode) {
    try {
        const auto decoded = decode(message);
        if (!decoded) return;
        const Value once = vexo::encodeRuntimeMessage(*decoded);
        const auto again = decode(once);
        if (!again || !(vexo::encodeRuntimeMessage(*again) == once)) std::abort();
    } catch (const vexo::RuntimeMessageFormatError &) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Value message;
    try {
        message = vexo::value::decodeValue(
            QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    } catch (const vexo::FormatError &) {
        return 0;
    }
    check(message, [](const Value &m) { return vexo::decodeApplicationToWorkerMessage(m); });
    check(message, [](const Value &m) { return vexo::decodeWorkerToApplicationMessage(m); });
    return 0;
}
