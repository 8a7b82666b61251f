#include "updater/linux/linux_updater_platform.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "updater/core/updater_error.h"
#include "updater/core/utf16.h"

namespace vexo::updater {
namespace {

[[noreturn]] void installerUnavailable() {
    throw UpdaterError(u"Windows App Installer is unavailable.");
}

}  // namespace

std::uint64_t LinuxUpdaterPlatform::fileSize(const std::u16string &path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(std::filesystem::path(utf16ToUtf8(path)), error);
    if (error) throw systemCallError(u"file_size", static_cast<unsigned long>(error.value()));
    return size;
}

std::string LinuxUpdaterPlatform::readFile(const std::u16string &path) {
    std::ifstream file(std::filesystem::path(utf16ToUtf8(path)), std::ios::binary);
    if (!file) return {};
    std::string bytes(std::istreambuf_iterator<char>(file), {});
    if (file.bad()) throw UpdaterError(u"Cannot read manifest file.");
    return bytes;
}

std::string LinuxUpdaterPlatform::downloadManifest(const std::u16string &) {
    installerUnavailable();
}

std::u16string LinuxUpdaterPlatform::saveManifest(const std::string &) {
    installerUnavailable();
}

void LinuxUpdaterPlatform::openWithShell(const std::u16string &) {
    installerUnavailable();
}

}  // namespace vexo::updater
