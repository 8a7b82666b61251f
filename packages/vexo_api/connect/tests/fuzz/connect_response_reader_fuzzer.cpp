// Arbitrary bytes through the response reader: envelopes in pieces, the end-stream message and the
// error JSON. Errors are expected; crashes, hangs and unbounded memory are not.
#include <algorithm>
#include <cstdint>

#include "vexo_api/connect/connect_response_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace vexo::api;
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)parseConnectErrorJson(input, {});
    (void)parseConnectErrorJson(input, {}, true);  // as if cut at its bound
    try {
        (void)parseConnectEndStream(input, {});
    } catch (const ConnectException &) {
    }
    ConnectEnvelopeReader reader(1 << 16);
    const qsizetype chunk = size > 0 ? 1 + data[0] % 16 : 1;
    try {
        for (qsizetype offset = 0; offset < input.size(); offset += chunk) {
            for (auto &envelope : reader.add(
                     QByteArrayView(input.constData() + offset, std::min(chunk, input.size() - offset)))) {
                if (!envelope.endStream) continue;
                try {
                    (void)parseConnectEndStream(envelope.payload, {});
                } catch (const ConnectException &) {
                }
            }
        }
    } catch (const ConnectException &) {
    }
    return 0;
}
