#include "runner/win32/single_instance_name.h"

namespace vexo {

std::wstring buildSingleInstanceMutexName(std::wstring_view executablePath) {
    static constexpr std::wstring_view prefix = L"Global\\";
    static constexpr std::wstring_view suffix = L"_SingleInstance";
    std::wstring name;
    name.reserve(prefix.size() + executablePath.size() + suffix.size());
    name.append(prefix);
    for (const wchar_t c : executablePath) name.push_back(c == L'\\' || c == L':' ? L'_' : c);
    name.append(suffix);
    return name;
}

}  // namespace vexo
