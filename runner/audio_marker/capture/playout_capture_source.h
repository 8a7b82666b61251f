#pragma once

// Where a playout capture gets its audio: the platform's capture API behind the steps the capture
// run takes, in this order: initialise the thread, activate in the requested format, then wait for
// data and drain its packets until the window ends, and tear down. Windows process loopback and the
// PulseAudio monitor implement it, and tests script it.
//
// Calls come from the capture thread alone. A failing step reports an HRESULT (the platform's own,
// or one that stands for its error); activate records its failure in the result itself, since each
// platform words it.

#include <chrono>
#include <cstdint>
#include <string>

#include "runner/audio_marker/capture/audio_marker_probe_result.h"
#include "runner/audio_marker/capture/capture_format.h"
#include "runner/audio_marker/capture/hresult.h"

namespace vexo::audio_marker {

// The messages of the failures the capture run itself records, in the platform's words.
struct PlayoutCaptureTexts {
    std::string threadInitializeFailed;
    std::string formatUnsupported;
    std::string waitFailed;
    std::string packetFailed;
    std::string bufferFailed;
    std::string bufferFormatFailed;
    std::string bufferReleaseFailed;
};

enum class CaptureWaitOutcome { signalled, timedOut, failed };

struct CaptureWaitResult {
    CaptureWaitOutcome outcome = CaptureWaitOutcome::signalled;
    Hresult hresult = hresultOk;  // what a failed wait reports
};

struct CapturePacket {
    const void *data = nullptr;
    uint32_t frameCount = 0;
    bool silent = false;
};

class PlayoutCaptureSource {
public:
    virtual ~PlayoutCaptureSource() = default;

    virtual const PlayoutCaptureTexts &texts() const = 0;

    // The thread's platform runtime. pairedUninitialize says whether uninitializeThread must follow
    // (false when the thread already had one that this run must leave alone).
    virtual Hresult initializeThread(bool &pairedUninitialize) = 0;
    virtual void uninitializeThread() = 0;

    // Starts capturing; false with the failure's code, message and HRESULT text in result.
    virtual bool activate(AudioMarkerProbeResult &result) = 0;
    // The format the activated capture delivers.
    virtual CaptureWaveFormat captureFormat() const = 0;

    virtual CaptureWaitResult waitForData(std::chrono::milliseconds timeout) = 0;
    // Frames in the next queued packet; 0 when none is queued.
    virtual Hresult nextPacketSize(uint32_t &frames) = 0;
    virtual Hresult getBuffer(CapturePacket &packet) = 0;
    virtual Hresult releaseBuffer(uint32_t frames) = 0;

    // Stops the capture and releases what activation made, whatever part of it succeeded.
    virtual void teardown() = 0;
};

}  // namespace vexo::audio_marker
