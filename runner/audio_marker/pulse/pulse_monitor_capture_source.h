#pragma once

// The Linux stand-in for Windows process loopback: it records the monitor of PulseAudio's default
// output ("@DEFAULT_MONITOR@") in the probe's fixed format (S16LE, 2 channels, 44100 Hz) through
// libpulse's simple API. That monitor carries everything played to the default output, other
// programs' sound included, not only this process tree's.
//
// One read of a 10 ms fragment is one packet; PulseAudio never flags a packet as silent. Failures keep
// the capture's codes and report E_FAIL, since libpulse's errors have no HRESULT; a missing server
// fails at activation, as a refused activation does on Windows.
//
//     PulseMonitorCaptureSource source;
//     AudioMarkerProbeResult result = runPlayoutCapture(request, cancel, source, systemCaptureClocks());

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/audio_marker/capture/playout_capture_source.h"

struct pa_simple;

namespace vexo::audio_marker {

// libpulse is linked and any server problem shows at activation: always true.
bool isPulseMonitorCaptureSupported();

class PulseMonitorCaptureSource : public PlayoutCaptureSource {
public:
    static constexpr uint32_t fragmentFrames = 441;  // 10 ms at 44100 Hz

    // server: a PulseAudio server address; none means the one the environment names (PULSE_SERVER,
    // or the user's).
    explicit PulseMonitorCaptureSource(std::optional<std::string> server = std::nullopt);
    ~PulseMonitorCaptureSource() override;
    PulseMonitorCaptureSource(const PulseMonitorCaptureSource &) = delete;
    PulseMonitorCaptureSource &operator=(const PulseMonitorCaptureSource &) = delete;

    const PlayoutCaptureTexts &texts() const override;
    Hresult initializeThread(bool &pairedUninitialize) override;
    void uninitializeThread() override {}
    bool activate(AudioMarkerProbeResult &result) override;
    CaptureWaveFormat captureFormat() const override { return requestedCaptureFormat(); }
    // Reads one fragment; the read blocks for about its 10 ms, below the timeout.
    CaptureWaitResult waitForData(std::chrono::milliseconds timeout) override;
    Hresult nextPacketSize(uint32_t &frames) override;
    Hresult getBuffer(CapturePacket &packet) override;
    Hresult releaseBuffer(uint32_t frames) override;
    void teardown() override;

private:
    std::optional<std::string> server_;
    pa_simple *stream_ = nullptr;
    std::vector<uint8_t> fragment_;
    bool fragmentQueued_ = false;
};

}  // namespace vexo::audio_marker
