// Feeds arbitrary text to normalizeRemoteSdp, as every remote description reaches it, and checks
// that it never throws, that its result is final (a second pass changes nothing), and that whatever
// the SDP reader accepts the writer writes back to the same structure.

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/errors/errors.h"
#include "vexo_calling/media/sdp/normalize_remote_sdp.h"
#include "vexo_calling/media/sdp/sdp_document.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString once;
    try {
        once = vexo::normalizeRemoteSdp(text);
        require(vexo::normalizeRemoteSdp(once) == once);
    } catch (...) {
        std::abort();
    }

    std::optional<vexo::SdpDocument> document;
    try {
        document = vexo::parseSdp(text);
    } catch (const vexo::FormatError &) {
        return 0;
    }
    try {
        const QString written = vexo::writeSdp(*document);
        require(vexo::parseSdp(written) == *document);
        require(vexo::writeSdp(vexo::parseSdp(written)) == written);
    } catch (...) {
        std::abort();
    }
    return 0;
}
