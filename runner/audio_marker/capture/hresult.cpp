#include "runner/audio_marker/capture/hresult.h"

#include <cstdio>

namespace vexo::audio_marker {

Hresult hresultFromWin32(int64_t code) {
    if (code <= 0) return Hresult(uint32_t(code));
    return Hresult((uint32_t(code) & 0xFFFFu) | 0x80070000u);
}

Hresult hresultFromLastError(uint32_t lastError) {
    return lastError == 0 ? hresultFail : hresultFromWin32(int64_t(int32_t(lastError)));
}

std::string formatHresultText(Hresult value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(uint32_t(value)));
    return text;
}

}  // namespace vexo::audio_marker
