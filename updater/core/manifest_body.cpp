#include "updater/core/manifest_body.h"

#include <array>

#include "updater/core/updater_error.h"

namespace vexo::updater {

std::string readManifestBody(const ManifestChunkReader &read, const ManifestTickClock &ticks) {
    std::string body;
    std::array<char, manifestReadChunkBytes> buffer;
    const std::uint64_t deadline = ticks() + manifestDownloadDeadlineMs;
    while (ticks() < deadline) {
        const auto count = read(std::span<char>(buffer));
        if (!count) throw UpdaterError(u"Update download was interrupted.");
        if (*count == 0) {
            if (body.empty()) throw UpdaterError(u"Update manifest is empty.");
            return body;
        }
        // A reader that claims more than the buffer holds is broken; treat it as a failed read
        // rather than copy past the buffer.
        if (*count > buffer.size()) throw UpdaterError(u"Update download was interrupted.");
        if (body.size() + *count > manifestSizeLimit)
            throw UpdaterError(u"Update manifest exceeds size limit.");
        body.append(buffer.data(), *count);
    }
    throw UpdaterError(u"Update manifest download timed out.");
}

}  // namespace vexo::updater
