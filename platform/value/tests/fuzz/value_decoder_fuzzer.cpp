// Feeds arbitrary bytes to every decoder of the standard codecs. A decoder may only accept or throw
// FormatError; whatever it accepts must encode and decode again to an equal result.

#include <cstdint>
#include <cstdlib>

#include "platform/errors/errors.h"
#include "platform/value/method_codec.h"
#include "platform/value/value_codec.h"

namespace {

template <class Decode, class Encode>
void check(QByteArrayView bytes, Decode decode, Encode encode) {
    try {
        const auto decoded = decode(bytes);
        if (!(decode(encode(decoded)) == decoded)) std::abort();
    } catch (const vexo::FormatError &) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace vexo::value;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    check(
        bytes, [](QByteArrayView b) { return decodeValue(b); },
        [](const Value &v) { return encodeValue(v); });
    check(
        bytes, [](QByteArrayView b) { return decodeMethodCall(b); },
        [](const MethodCall &c) { return encodeMethodCall(c); });
    check(
        bytes, [](QByteArrayView b) { return decodeReply(b); },
        [](const MethodReply &r) { return encodeReply(r); });
    check(
        bytes, [](QByteArrayView b) { return decodeEvent(b); },
        [](const EventEnvelope &e) { return encodeEvent(e); });
    return 0;
}
