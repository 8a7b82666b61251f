#pragma once

// The updater's UTF-16 texts as the Windows API's wide strings, and back: on Windows both are the
// same 16-bit code units, so this only changes the pointer's type.

#include <string>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide strings are UTF-16");

namespace vexo::updater {

inline const wchar_t *wide(const std::u16string &text) {
    return reinterpret_cast<const wchar_t *>(text.c_str());
}
inline std::u16string fromWide(const wchar_t *text, std::size_t length) {
    return std::u16string(reinterpret_cast<const char16_t *>(text), length);
}
inline std::u16string fromWide(const wchar_t *text) {
    return std::u16string(reinterpret_cast<const char16_t *>(text));
}

}  // namespace vexo::updater
