#pragma once

// The probe's capture source on Windows: WASAPI process loopback of the host's own process and
// every process started from it (Windows 10 build 19041 and later). Activation is asynchronous
// (ActivateAudioInterfaceAsync on "VAD\Process_Loopback", resolved from MMDevAPI.dll); the client
// then captures in the probe's fixed format, shared and event-driven, with Windows converting
// whatever the processes play.
//
// requestClose (any thread) makes a pending activation wait give up at once: a probe that is being
// destroyed drops the result anyway, and must not wait up to the activation's 7000 ms for it.
//
//     ProcessLoopbackCaptureSource source;
//     AudioMarkerProbeResult result = runPlayoutCapture(request, cancel, source, systemCaptureClocks());

#include <audioclient.h>
#include <windows.h>

#include "runner/audio_marker/capture/playout_capture_source.h"
#include "runner/audio_marker/win32/process_loopback_declarations.h"

namespace vexo::audio_marker::win32 {

// The Windows builds that offer process loopback: major version above 10, or 10 with build 19041 or
// later.
bool isProcessLoopbackWindowsVersion(unsigned long majorVersion, unsigned long buildNumber);
// The rule for this machine, read through ntdll's RtlGetVersion; false when that cannot be read.
bool isPlayoutCaptureSupported();

struct ProcessLoopbackOptions {
    // null: ActivateAudioInterfaceAsync from MMDevAPI.dll.
    ActivateAudioInterfaceAsyncFunction activate = nullptr;
    DWORD activationTimeoutMs = 7000;
};

// The Windows format structure in the capture's own terms.
CaptureWaveFormat captureWaveFormatOf(const WAVEFORMATEX &format);

class ProcessLoopbackCaptureSource : public PlayoutCaptureSource {
public:
    explicit ProcessLoopbackCaptureSource(ProcessLoopbackOptions options = {});
    ~ProcessLoopbackCaptureSource() override;
    ProcessLoopbackCaptureSource(const ProcessLoopbackCaptureSource &) = delete;
    ProcessLoopbackCaptureSource &operator=(const ProcessLoopbackCaptureSource &) = delete;

    // Safe from any thread, at any time before the source is destroyed.
    void requestClose();

    const PlayoutCaptureTexts &texts() const override;
    Hresult initializeThread(bool &pairedUninitialize) override;
    void uninitializeThread() override;
    bool activate(AudioMarkerProbeResult &result) override;
    CaptureWaveFormat captureFormat() const override;
    CaptureWaitResult waitForData(std::chrono::milliseconds timeout) override;
    Hresult nextPacketSize(uint32_t &frames) override;
    Hresult getBuffer(CapturePacket &packet) override;
    Hresult releaseBuffer(uint32_t frames) override;
    void teardown() override;

private:
    bool waitForActivation(class ActivationCompletionHandler &handler, AudioMarkerProbeResult &result);

    ProcessLoopbackOptions options_;
    HANDLE closingEvent_ = nullptr;  // manual reset, set by requestClose
    // The stream of one run.
    IAudioClient *audioClient_ = nullptr;
    IAudioCaptureClient *captureClient_ = nullptr;
    WAVEFORMATEX requestedFormat_{};
    HANDLE captureEvent_ = nullptr;
};

}  // namespace vexo::audio_marker::win32
