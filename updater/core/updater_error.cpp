#include "updater/core/updater_error.h"

#include <cstdio>

#include "updater/core/utf16.h"

namespace vexo::updater {

UpdaterError::UpdaterError(std::u16string text)
    : std::runtime_error(utf16ToUtf8(text)), text_(std::move(text)) {}

UpdaterError systemCallError(std::u16string_view call, unsigned long code) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", code & 0xFFFFFFFFUL);
    std::u16string text(call);
    text += u" failed: ";
    for (const char *c = hex; *c; ++c) text += static_cast<char16_t>(*c);
    return UpdaterError(std::move(text));
}

}  // namespace vexo::updater
