#pragma once

// HRESULTs as the probe reports them, without the Windows headers: the capture core runs on Linux
// too, and its failures carry the same codes there. Every value is the 32-bit code held in an
// int32_t (negative for failures), as Windows declares HRESULT.

#include <cstdint>
#include <string>

namespace vexo::audio_marker {

using Hresult = int32_t;

inline constexpr Hresult hresultOk = 0;
inline constexpr Hresult hresultFail = int32_t(0x80004005);         // E_FAIL
inline constexpr Hresult hresultNoInterface = int32_t(0x80004002);  // E_NOINTERFACE
inline constexpr Hresult hresultOutOfMemory = int32_t(0x8007000E);  // E_OUTOFMEMORY
inline constexpr Hresult hresultInvalidArg = int32_t(0x80070057);   // E_INVALIDARG
inline constexpr Hresult hresultCancelled = int32_t(0x800704C7);    // from ERROR_CANCELLED
inline constexpr Hresult hresultTimeout = int32_t(0x800705B4);      // from ERROR_TIMEOUT
inline constexpr Hresult hresultGenFailure = int32_t(0x8007001F);   // from ERROR_GEN_FAILURE
inline constexpr Hresult hresultChangedMode = int32_t(0x80010106);  // RPC_E_CHANGED_MODE

inline constexpr bool hresultSucceeded(Hresult value) {
    return value >= 0;
}

// A Win32 error code as an HRESULT: a positive code becomes 0x80070000 plus its low 16 bits; 0 and
// values that already are HRESULTs (negative) pass through.
Hresult hresultFromWin32(int64_t code);
// The last error of a failed event creation: like hresultFromWin32, but a last error of 0 (nothing
// said why) is E_FAIL, so that the failure is not reported as success.
Hresult hresultFromLastError(uint32_t lastError);

// "0x" and eight upper-case hexadecimal digits: "0x800704C7".
std::string formatHresultText(Hresult value);

}  // namespace vexo::audio_marker
