// Any bytes through the manifest's XML reader and checks: they either pass or fail with an
// UpdaterError, never crash, hang or read outside their input.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "updater/core/manifest_checks.h"
#include "updater/core/manifest_xml_reader.h"
#include "updater/core/updater_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    try {
        const auto document = vexo::updater::ManifestXmlReader::readUtf8(bytes);
        for (const auto &element : document.elements()) {
            for (const std::size_t child : element.children) {
                if (child >= document.elements().size()) __builtin_trap();
            }
        }
    } catch (const vexo::updater::UpdaterError &) {
    }
    try {
        vexo::updater::validateUpdateManifest(bytes, u"1.2.3.4", u"");
    } catch (const vexo::updater::UpdaterError &) {
    }
    return 0;
}
