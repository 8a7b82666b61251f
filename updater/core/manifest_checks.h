#pragma once

// The proof that a manifest describes exactly the package the updater was asked to install: the
// application's own package, for x64, at the target version, from credential-free HTTPS addresses,
// and nothing else (no bundles, no further packages, no background update settings).
//
// validateUpdateManifest checks the target version first (before the XML is read), then reads the
// bytes with ManifestXmlReader and applies its checks in a fixed order; the first that fails throws
// its text. An empty approved address skips only the comparison of the manifest's own "Uri" with
// it. Nothing is changed, so the bytes that pass are the bytes that are saved.
//
//     validateUpdateManifest(bytes, u"1.2.3.4", u"https://updates.example.com/vexo.appinstaller");

#include <string_view>

namespace vexo::updater {

void validateUpdateManifest(std::string_view manifestBytes, std::u16string_view targetVersion,
                            std::u16string_view approvedAddress);

}  // namespace vexo::updater
