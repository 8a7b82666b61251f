#include "updater/core/manifest_checks.h"

#include <algorithm>
#include <optional>

#include "updater/core/address_rule.h"
#include "updater/core/manifest_xml_reader.h"
#include "updater/core/package_identity.h"
#include "updater/core/package_version.h"
#include "updater/core/updater_error.h"

namespace vexo::updater {
namespace {

void require(bool condition, std::u16string_view failure) {
    if (!condition) throw UpdaterError(std::u16string(failure));
}

bool hasElementNamed(const ManifestXmlDocument &document, std::u16string_view name) {
    return std::any_of(document.elements().begin(), document.elements().end(),
                       [&](const ManifestXmlElement &element) { return element.name == name; });
}

}  // namespace

void validateUpdateManifest(std::string_view manifestBytes, std::u16string_view targetVersion,
                            std::u16string_view approvedAddress) {
    checkExactPackageVersion(targetVersion);
    const auto document = ManifestXmlReader::readUtf8(manifestBytes);
    const auto &elements = document.elements();
    const auto &root = document.root();

    require(root.name == u"AppInstaller", u"Expected an AppInstaller document.");
    const auto manifestAddress = root.attribute(u"Uri");
    checkCredentialFreeHttpsUrl(manifestAddress);
    require(approvedAddress.empty() || manifestAddress == approvedAddress,
            u"Manifest URI does not match the approved URL.");
    for (const std::size_t child : root.children) {
        const auto &name = elements[child].name;
        require(name == u"MainPackage" || name == u"UpdateSettings", u"Unexpected installer element.");
    }
    for (const std::size_t child : root.children) {
        if (elements[child].name != u"UpdateSettings") continue;
        for (const std::size_t setting : elements[child].children) {
            require(elements[setting].name == u"ForceUpdateFromAnyVersion",
                    u"Background updates are not enabled by this channel.");
        }
    }

    std::optional<std::size_t> mainPackageIndex;
    std::size_t mainPackages = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].name != u"MainPackage") continue;
        ++mainPackages;
        mainPackageIndex = i;
    }
    require(mainPackages == 1, u"Expected exactly one MainPackage.");
    const auto &mainPackage = elements[*mainPackageIndex];
    require(mainPackage.parent == std::optional<std::size_t>(0), u"MainPackage must be a direct child.");
    require(mainPackage.attribute(u"Name") == packageIdentityName(), u"Unexpected VEXO package identity.");
    require(mainPackage.attribute(u"Publisher") == packagePublisher(), u"Unexpected VEXO publisher.");
    require(mainPackage.attribute(u"ProcessorArchitecture") == u"x64", u"Unexpected package architecture.");
    require(mainPackage.attribute(u"Version") == targetVersion,
            u"Package version differs from the approved target.");
    checkCredentialFreeHttpsUrl(mainPackage.attribute(u"Uri"));
    for (const std::u16string_view extra :
         {u"MainBundle", u"OptionalPackages", u"RelatedPackages", u"Dependencies"}) {
        require(!hasElementNamed(document, extra),
                u"Additional packages are not allowed in the VEXO manifest.");
    }
}

}  // namespace vexo::updater
