#include "runner/win32/command_line.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <climits>

namespace vexo {

std::optional<std::string> wideToUtf8(std::wstring_view text) {
    if (text.empty()) return std::string();
    if (text.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
    const int length = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::nullopt;
    std::string utf8(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, utf8.data(), size, nullptr,
                            nullptr) != size) {
        return std::nullopt;
    }
    return utf8;
}

std::vector<std::string> commandLineArgumentsUtf8(const wchar_t *commandLine) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t **split = CommandLineToArgvW(commandLine, &count);
    if (split == nullptr) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(wideToUtf8(split[i]).value_or(std::string()));
    LocalFree(split);
    return arguments;
}

std::vector<std::string> commandLineArgumentsUtf8() {
    return commandLineArgumentsUtf8(GetCommandLineW());
}

}  // namespace vexo
