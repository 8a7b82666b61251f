#pragma once

// The declarations of process-loopback activation that mingw-w64's headers do not carry yet, written
// from Windows' documentation of AUDIOCLIENT_ACTIVATION_PARAMS (audioclientactivationparams.h) and of
// ActivateAudioInterfaceAsync. They live in our namespace under names of our own, so that a later
// mingw-w64 that declares the originals does not clash with them.

#include <mmdeviceapi.h>
#include <windows.h>

namespace vexo::audio_marker::win32 {

// AUDIOCLIENT_ACTIVATION_TYPE
enum class AudioClientActivationType : int32_t { defaultType = 0, processLoopback = 1 };
// PROCESS_LOOPBACK_MODE
enum class ProcessLoopbackMode : int32_t { includeTargetProcessTree = 0, excludeTargetProcessTree = 1 };

// AUDIOCLIENT_PROCESS_LOOPBACK_PARAMS
struct AudioClientProcessLoopbackParams {
    DWORD targetProcessId;
    ProcessLoopbackMode processLoopbackMode;
};

// AUDIOCLIENT_ACTIVATION_PARAMS: the type, then a union whose one member is the loopback parameters.
struct AudioClientActivationParams {
    AudioClientActivationType activationType;
    AudioClientProcessLoopbackParams processLoopbackParams;
};
static_assert(sizeof(AudioClientActivationParams) == 12, "the activation parameters travel as 12 bytes");

// VIRTUAL_AUDIO_DEVICE_PROCESS_LOOPBACK
inline constexpr wchar_t processLoopbackDevicePath[] = L"VAD\\Process_Loopback";

// ActivateAudioInterfaceAsync, exported by MMDevAPI.dll.
using ActivateAudioInterfaceAsyncFunction = HRESULT(WINAPI *)(
    LPCWSTR deviceInterfacePath, REFIID riid, PROPVARIANT *activationParams,
    IActivateAudioInterfaceCompletionHandler *handler, IActivateAudioInterfaceAsyncOperation **operation);

}  // namespace vexo::audio_marker::win32
