// The Windows capture source over COM objects of the test's own: the asynchronous activation (its
// operation object, completing at once, later or never), the audio client and its capture client,
// with real events and waits. Every run goes through runPlayoutCapture, as the probe's thread does.

#include "runner/audio_marker/win32/process_loopback_capture_source.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "runner/audio_marker/capture/playout_capture.h"
#include "runner/audio_marker/win32/activation_completion_handler.h"

namespace vexo::audio_marker::win32 {
namespace {

using namespace std::chrono_literals;

constexpr HRESULT unsupportedFormat = HRESULT(0x88890008);  // AUDCLNT_E_UNSUPPORTED_FORMAT
constexpr HRESULT deviceInvalidated = HRESULT(0x88890004);  // AUDCLNT_E_DEVICE_INVALIDATED

std::string hresultText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// The reference count that every scripted object keeps; the tests read it.
class Counted {
public:
    ULONG addReference() { return ++references_; }
    ULONG releaseReference() { return --references_; }  // the test owns the object's storage
    ULONG references() const { return references_.load(); }

private:
    std::atomic<ULONG> references_{1};  // the test's own
};

struct ScriptedPacket {
    std::vector<int16_t> samples;  // interleaved stereo
    bool silent = false;
    bool nullData = false;
};

class ScriptedCaptureClient final : public IAudioCaptureClient, public Counted {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override {
        if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(IAudioCaptureClient))) {
            *object = static_cast<IAudioCaptureClient *>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return addReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return releaseReference(); }

    HRESULT STDMETHODCALLTYPE GetBuffer(BYTE **data, UINT32 *frames, DWORD *flags, UINT64 *devicePosition,
                                        UINT64 *counterPosition) override {
        if (devicePosition != nullptr || counterPosition != nullptr) positionsAsked = true;
        if (bufferFailure != S_OK) return bufferFailure;
        if (packets.empty()) return E_UNEXPECTED;
        ScriptedPacket &packet = packets.front();
        *data = packet.nullData || packet.silent ? nullptr : reinterpret_cast<BYTE *>(packet.samples.data());
        *frames = static_cast<UINT32>(packet.samples.size() / 2);
        *flags = packet.silent ? AUDCLNT_BUFFERFLAGS_SILENT : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReleaseBuffer(UINT32 frames) override {
        releasedFrames.push_back(frames);
        if (!packets.empty()) packets.pop_front();
        return releaseFailure;
    }
    HRESULT STDMETHODCALLTYPE GetNextPacketSize(UINT32 *frames) override {
        if (packetSizeFailure != S_OK) return packetSizeFailure;
        *frames = packets.empty() ? 0 : static_cast<UINT32>(packets.front().samples.size() / 2);
        return S_OK;
    }

    std::deque<ScriptedPacket> packets;
    HRESULT packetSizeFailure = S_OK;
    HRESULT bufferFailure = S_OK;
    HRESULT releaseFailure = S_OK;
    std::vector<UINT32> releasedFrames;
    bool positionsAsked = false;
};

class ScriptedAudioClient final : public IAudioClient, public Counted {
public:
    explicit ScriptedAudioClient(ScriptedCaptureClient &capture) : capture_(capture) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override {
        if (IsEqualIID(iid, __uuidof(IUnknown)) || IsEqualIID(iid, __uuidof(IAudioClient))) {
            *object = static_cast<IAudioClient *>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return addReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return releaseReference(); }

    HRESULT STDMETHODCALLTYPE Initialize(AUDCLNT_SHAREMODE mode, DWORD flags, REFERENCE_TIME bufferDuration,
                                         REFERENCE_TIME periodicity, const WAVEFORMATEX *format,
                                         LPCGUID sessionGuid) override {
        calls += "Initialize ";
        shareMode = mode;
        streamFlags = flags;
        durations = {bufferDuration, periodicity};
        if (format != nullptr) requestedFormat = *format;
        sessionGuidGiven = sessionGuid != nullptr;
        return initializeResult;
    }
    HRESULT STDMETHODCALLTYPE GetBufferSize(UINT32 *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStreamLatency(REFERENCE_TIME *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentPadding(UINT32 *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsFormatSupported(AUDCLNT_SHAREMODE, const WAVEFORMATEX *,
                                                WAVEFORMATEX **) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetMixFormat(WAVEFORMATEX **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDevicePeriod(REFERENCE_TIME *, REFERENCE_TIME *) override {
        return E_NOTIMPL;
    }
    // The queued packets are announced once, as the system signals a period's data.
    HRESULT STDMETHODCALLTYPE Start() override {
        calls += "Start ";
        if (startResult == S_OK && !capture_.packets.empty()) SetEvent(event);
        return startResult;
    }
    HRESULT STDMETHODCALLTYPE Stop() override {
        calls += "Stop ";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetEventHandle(HANDLE handle) override {
        calls += "SetEventHandle ";
        event = handle;
        return setEventResult;
    }
    HRESULT STDMETHODCALLTYPE GetService(REFIID iid, void **object) override {
        calls += "GetService ";
        if (getServiceResult != S_OK) {
            *object = nullptr;
            return getServiceResult;
        }
        return capture_.QueryInterface(iid, object);
    }

    HRESULT initializeResult = S_OK;
    HRESULT setEventResult = S_OK;
    HRESULT getServiceResult = S_OK;
    HRESULT startResult = S_OK;
    std::string calls;
    AUDCLNT_SHAREMODE shareMode = AUDCLNT_SHAREMODE_EXCLUSIVE;
    DWORD streamFlags = 0;
    std::pair<REFERENCE_TIME, REFERENCE_TIME> durations{-1, -1};
    WAVEFORMATEX requestedFormat{};
    bool sessionGuidGiven = true;
    HANDLE event = nullptr;

private:
    ScriptedCaptureClient &capture_;
};

class ScriptedOperation final : public IActivateAudioInterfaceAsyncOperation, public Counted {
public:
    ScriptedOperation(HRESULT result, IUnknown *activated) : result_(result), activated_(activated) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override {
        if (IsEqualIID(iid, __uuidof(IUnknown)) ||
            IsEqualIID(iid, __uuidof(IActivateAudioInterfaceAsyncOperation))) {
            *object = static_cast<IActivateAudioInterfaceAsyncOperation *>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return addReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return releaseReference(); }
    HRESULT STDMETHODCALLTYPE GetActivateResult(HRESULT *result, IUnknown **activated) override {
        *result = result_;
        *activated = activated_;
        if (activated_ != nullptr) activated_->AddRef();
        return S_OK;
    }

private:
    HRESULT result_;
    IUnknown *activated_;
};

enum class Completion { atOnce, later, never };

// What the scripted ActivateAudioInterfaceAsync does, and what it was given.
struct ActivationScript {
    explicit ActivationScript(IUnknown *client) : activated(client) {}

    HRESULT startResult = S_OK;
    HRESULT activationResult = S_OK;
    IUnknown *activated = nullptr;
    Completion completion = Completion::atOnce;
    std::chrono::milliseconds delay{0};

    std::wstring devicePath;
    bool askedForAudioClient = false;
    VARTYPE parameterType = VT_EMPTY;
    std::vector<BYTE> parameters;
    // Held as the system holds it, until the test lets it go.
    IActivateAudioInterfaceCompletionHandler *handler = nullptr;
    ScriptedOperation *operation = nullptr;
    std::thread completer;
};

ActivationScript *script = nullptr;

HRESULT WINAPI scriptedActivate(LPCWSTR devicePath, REFIID iid, PROPVARIANT *parameters,
                                IActivateAudioInterfaceCompletionHandler *handler,
                                IActivateAudioInterfaceAsyncOperation **operation) {
    script->devicePath = devicePath;
    script->askedForAudioClient = IsEqualIID(iid, __uuidof(IAudioClient));
    script->parameterType = parameters->vt;
    script->parameters.assign(parameters->blob.pBlobData,
                              parameters->blob.pBlobData + parameters->blob.cbSize);
    if (FAILED(script->startResult)) return script->startResult;
    handler->AddRef();
    script->handler = handler;
    script->operation = new ScriptedOperation(script->activationResult, script->activated);
    script->operation->AddRef();
    *operation = script->operation;
    if (script->completion == Completion::atOnce) {
        handler->ActivateCompleted(script->operation);
    } else if (script->completion == Completion::later) {
        script->completer = std::thread([handler, operation = script->operation, delay = script->delay] {
            std::this_thread::sleep_for(delay);
            handler->ActivateCompleted(operation);
        });
    }
    return S_OK;
}

class ProcessLoopbackSource : public ::testing::Test {
protected:
    void SetUp() override { script = &activation; }
    void TearDown() override {
        if (activation.completer.joinable()) activation.completer.join();
        script = nullptr;
        delete activation.operation;
    }

    AudioMarkerProbeResult capture(ProcessLoopbackOptions options = {}, int32_t windowMs = 100) {
        options.activate = scriptedActivate;
        ProcessLoopbackCaptureSource source(options);
        std::atomic<bool> cancel{false};
        return runPlayoutCapture({.observationWindowMs = windowMs}, cancel, source, systemCaptureClocks());
    }
    // What the system's own reference to the handler returns when let go: 0 once nothing else holds it.
    ULONG releaseSystemHandlerReference() {
        const ULONG remaining = activation.handler->Release();
        activation.handler = nullptr;
        return remaining;
    }

    ScriptedCaptureClient captureClient;
    ScriptedAudioClient audioClient{captureClient};
    ActivationScript activation{static_cast<IAudioClient *>(&audioClient)};
};

void expectFailure(const AudioMarkerProbeResult &result, const std::string &code, const std::string &message,
                   HRESULT hr, const std::string &lifecycle) {
    EXPECT_EQ(result.errorCode, code);
    EXPECT_EQ(result.errorMessage, message);
    EXPECT_EQ(result.hresultText, hresultText(hr));
    EXPECT_EQ(result.lifecycleReason, lifecycle);
    EXPECT_FALSE(result.completed);
}

TEST_F(ProcessLoopbackSource, ActivatesTheOwnProcessTreeAndStreamsInTheFixedFormat) {
    captureClient.packets.push_back({std::vector<int16_t>(882, 1000)});
    const auto result = capture();

    EXPECT_EQ(activation.devicePath, L"VAD\\Process_Loopback");
    EXPECT_TRUE(activation.askedForAudioClient);
    EXPECT_EQ(activation.parameterType, VT_BLOB);
    ASSERT_EQ(activation.parameters.size(), 12u);
    int32_t type = 0, mode = -1;
    DWORD process = 0;
    std::memcpy(&type, &activation.parameters[0], 4);
    std::memcpy(&process, &activation.parameters[4], 4);
    std::memcpy(&mode, &activation.parameters[8], 4);
    EXPECT_EQ(type, 1) << "process loopback";
    EXPECT_EQ(process, GetCurrentProcessId());
    EXPECT_EQ(mode, 0) << "the target's process tree included";

    EXPECT_EQ(audioClient.shareMode, AUDCLNT_SHAREMODE_SHARED);
    EXPECT_EQ(audioClient.streamFlags, 0x88060000u);
    EXPECT_EQ(audioClient.durations, (std::pair<REFERENCE_TIME, REFERENCE_TIME>{0, 0}));
    EXPECT_FALSE(audioClient.sessionGuidGiven);
    const WAVEFORMATEX &format = audioClient.requestedFormat;
    EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.nSamplesPerSec, 44100u);
    EXPECT_EQ(format.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(format.nBlockAlign, 4);
    EXPECT_EQ(format.wBitsPerSample, 16);
    EXPECT_EQ(format.cbSize, 0);
    EXPECT_EQ(audioClient.calls, "Initialize SetEventHandle GetService Start Stop ");
    EXPECT_NE(audioClient.event, nullptr);
    EXPECT_FALSE(captureClient.positionsAsked);

    EXPECT_TRUE(result.completed) << result.errorCode;
    EXPECT_EQ(result.lifecycleReason, "teardown_completed");
    EXPECT_TRUE(result.fullWindowCompleted);
    EXPECT_EQ(result.capturedBufferCount, 1);
    EXPECT_EQ(result.capturedFrameCount, 441);
    EXPECT_EQ(result.encoding, "pcm16_in_16");

    // Every reference the source, the handler and the operation took is given back.
    EXPECT_EQ(releaseSystemHandlerReference(), 0u);
    EXPECT_EQ(activation.operation->Release(), 0u);
    EXPECT_EQ(audioClient.references(), 1u);
    EXPECT_EQ(captureClient.references(), 1u);
}

TEST_F(ProcessLoopbackSource, ACompletionAfterTheWaitGaveUpOnlyReachesAHandlerNobodyElseHolds) {
    activation.completion = Completion::later;
    activation.delay = 300ms;
    const auto result = capture({.activationTimeoutMs = 50});
    expectFailure(result, "audio_probe_activation_failed",
                  "Windows process playout capture did not activate.", HRESULT(0x800705B4), "setup_failed");
    EXPECT_EQ(audioClient.calls, "");
    EXPECT_EQ(activation.operation->references(), 1u) << "the source released the operation it was given";

    activation.completer.join();
    // The late completion took the client into the handler; letting the handler go releases both.
    EXPECT_EQ(audioClient.references(), 2u);
    EXPECT_EQ(releaseSystemHandlerReference(), 0u);
    EXPECT_EQ(audioClient.references(), 1u);
}

TEST_F(ProcessLoopbackSource, ACompletionOnAnotherThreadWithinTheWaitIsTaken) {
    activation.completion = Completion::later;
    activation.delay = 50ms;
    const auto result = capture({.activationTimeoutMs = 2000});
    EXPECT_TRUE(result.completed) << result.errorCode;
    EXPECT_EQ(releaseSystemHandlerReference(), 0u);
    EXPECT_EQ(audioClient.references(), 1u);
}

TEST_F(ProcessLoopbackSource, ClosingEndsAPendingActivationAtOnce) {
    activation.completion = Completion::never;
    activation.activated = nullptr;
    ProcessLoopbackCaptureSource source({.activate = scriptedActivate, .activationTimeoutMs = 60000});
    std::atomic<bool> cancel{false};
    std::thread closer([&] {
        std::this_thread::sleep_for(100ms);
        source.requestClose();
    });
    const auto started = std::chrono::steady_clock::now();
    const auto result =
        runPlayoutCapture({.observationWindowMs = 100}, cancel, source, systemCaptureClocks());
    closer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    expectFailure(result, "audio_probe_activation_failed",
                  "Windows process playout capture did not activate.", HRESULT(0x800704C7), "setup_failed");
    EXPECT_EQ(releaseSystemHandlerReference(), 0u);
}

TEST_F(ProcessLoopbackSource, TheHandlerAnswersForItsThreeInterfacesOnly) {
    captureClient.packets.push_back({std::vector<int16_t>(2, 0)});
    capture();
    IActivateAudioInterfaceCompletionHandler *handler = activation.handler;
    void *object = nullptr;
    for (const IID &iid :
         {__uuidof(IUnknown), __uuidof(IActivateAudioInterfaceCompletionHandler), __uuidof(IAgileObject)}) {
        ASSERT_EQ(handler->QueryInterface(iid, &object), S_OK);
        EXPECT_NE(object, nullptr);
        static_cast<IUnknown *>(object)->Release();
    }
    EXPECT_EQ(handler->QueryInterface(__uuidof(IAudioClient), &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(handler->QueryInterface(__uuidof(IMarshal), &object), E_NOINTERFACE);
    EXPECT_EQ(releaseSystemHandlerReference(), 0u);
}

struct ActivationFailureRow {
    const char *name;
    void (*arrange)(ActivationScript &, ScriptedAudioClient &);
    const char *code;
    const char *message;
    HRESULT hr;
    const char *calls;  // what the audio client was asked, teardown included
};

const ActivationFailureRow activationFailures[] = {
    {"start refused", [](ActivationScript &a, ScriptedAudioClient &) { a.startResult = E_ACCESSDENIED; },
     "audio_probe_activation_failed", "Unable to activate Windows process playout capture.", E_ACCESSDENIED,
     ""},
    {"activation failed", [](ActivationScript &a, ScriptedAudioClient &) { a.activationResult = E_NOTIMPL; },
     "audio_probe_activation_failed", "Windows process playout capture did not activate.", E_NOTIMPL, ""},
    {"no client", [](ActivationScript &a, ScriptedAudioClient &) { a.activated = nullptr; },
     "audio_probe_activation_failed", "Windows returned no process playout client.", E_NOINTERFACE, ""},
    {"initialize", [](ActivationScript &, ScriptedAudioClient &c) { c.initializeResult = unsupportedFormat; },
     "audio_probe_initialize_failed", "Unable to initialize Windows process playout capture.",
     unsupportedFormat, "Initialize Stop "},
    {"event handle", [](ActivationScript &, ScriptedAudioClient &c) { c.setEventResult = E_HANDLE; },
     "audio_probe_capture_failed", "Unable to configure the Windows capture event.", E_HANDLE,
     "Initialize SetEventHandle Stop "},
    {"service", [](ActivationScript &, ScriptedAudioClient &c) { c.getServiceResult = E_NOINTERFACE; },
     "audio_probe_capture_failed", "Unable to obtain the Windows capture client.", E_NOINTERFACE,
     "Initialize SetEventHandle GetService Stop "},
    {"start", [](ActivationScript &, ScriptedAudioClient &c) { c.startResult = deviceInvalidated; },
     "audio_probe_start_failed", "Unable to start Windows process playout capture.", deviceInvalidated,
     "Initialize SetEventHandle GetService Start Stop "},
};

TEST_F(ProcessLoopbackSource, EachActivationStepFailsWithItsOwnResultAndTheRunCleansUp) {
    for (const ActivationFailureRow &row : activationFailures) {
        SCOPED_TRACE(row.name);
        ScriptedCaptureClient rowCapture;
        ScriptedAudioClient rowClient(rowCapture);
        ActivationScript rowActivation{static_cast<IAudioClient *>(&rowClient)};
        script = &rowActivation;
        row.arrange(rowActivation, rowClient);

        const auto result = capture();
        expectFailure(result, row.code, row.message, row.hr, "setup_failed");
        EXPECT_EQ(rowClient.calls, row.calls);
        EXPECT_EQ(result.setupDurationMs, 0);
        EXPECT_EQ(result.sampleRate, 0) << "no format before the stream runs";
        if (rowActivation.handler != nullptr) {
            EXPECT_EQ(rowActivation.handler->Release(), 0u);
        }
        if (rowActivation.operation != nullptr) {
            EXPECT_EQ(rowActivation.operation->Release(), 0u);
        }
        delete rowActivation.operation;
        EXPECT_EQ(rowClient.references(), 1u);
        EXPECT_EQ(rowCapture.references(), 1u);
    }
}

TEST_F(ProcessLoopbackSource, SilentPacketsCountAndReadAsZerosWithoutTheirData) {
    std::vector<int16_t> loud(2 * 441);
    for (size_t i = 0; i < loud.size(); ++i) loud[i] = int16_t(i % 2 == 0 ? 12000 : -12000);
    captureClient.packets.push_back({loud});
    captureClient.packets.push_back({std::vector<int16_t>(2 * 441), true});
    captureClient.packets.push_back({std::vector<int16_t>(2 * 220), true});
    const auto result = capture();
    EXPECT_TRUE(result.completed) << result.errorCode;
    EXPECT_EQ(result.capturedBufferCount, 3);
    EXPECT_EQ(result.silentBufferCount, 2);
    EXPECT_EQ(result.capturedFrameCount, 1102);
    EXPECT_EQ(captureClient.releasedFrames, (std::vector<UINT32>{441, 441, 220}));
    EXPECT_NE(result.signalBucket, "all_silent");
}

struct DrainFailureRow {
    const char *name;
    void (*arrange)(ScriptedCaptureClient &);
    const char *code;
    const char *message;
    HRESULT hr;
    std::vector<UINT32> released;
};

const DrainFailureRow drainFailures[] = {
    {"packet size",
     [](ScriptedCaptureClient &c) { c.packetSizeFailure = deviceInvalidated; },
     "audio_probe_packet_failed",
     "Windows playout packet query failed.",
     deviceInvalidated,
     {}},
    {"buffer",
     [](ScriptedCaptureClient &c) { c.bufferFailure = deviceInvalidated; },
     "audio_probe_buffer_failed",
     "Windows playout capture buffer failed.",
     deviceInvalidated,
     {}},
    // A packet without data that is not flagged silent is refused, and still released.
    {"null data",
     [](ScriptedCaptureClient &c) { c.packets.front().nullData = true; },
     "audio_probe_buffer_format_failed",
     "Windows playout buffer format is invalid.",
     E_INVALIDARG,
     {441}},
    {"release",
     [](ScriptedCaptureClient &c) { c.releaseFailure = deviceInvalidated; },
     "audio_probe_buffer_release_failed",
     "Windows playout buffer release failed.",
     deviceInvalidated,
     {441}},
};

TEST_F(ProcessLoopbackSource, ADrainThatFailsEndsTheCaptureWithTheCallsOwnResult) {
    for (const DrainFailureRow &row : drainFailures) {
        SCOPED_TRACE(row.name);
        ScriptedCaptureClient rowCapture;
        ScriptedAudioClient rowClient(rowCapture);
        ActivationScript rowActivation{static_cast<IAudioClient *>(&rowClient)};
        script = &rowActivation;
        rowCapture.packets.push_back({std::vector<int16_t>(2 * 441, 5)});
        rowCapture.packets.push_back({std::vector<int16_t>(2 * 441, 5)});
        row.arrange(rowCapture);

        const auto result = capture({}, 2000);
        expectFailure(result, row.code, row.message, row.hr, "capture_failed");
        EXPECT_FALSE(result.fullWindowCompleted);
        EXPECT_LT(result.captureDurationMs, 1500) << "the failure ends the capture before its window";
        EXPECT_EQ(rowCapture.releasedFrames, row.released) << "the second packet is not drained";
        EXPECT_EQ(rowClient.calls, "Initialize SetEventHandle GetService Start Stop ");
        EXPECT_EQ(rowActivation.handler->Release(), 0u);
        EXPECT_EQ(rowActivation.operation->Release(), 0u);
        delete rowActivation.operation;
        EXPECT_EQ(rowClient.references(), 1u);
        EXPECT_EQ(rowCapture.references(), 1u);
    }
}

TEST(ProcessLoopbackVersion, OnlyWindows10Build19041AndLaterOfferProcessLoopback) {
    struct Row {
        unsigned long major, build;
        bool offered;
    };
    for (const Row &row :
         {Row{6, 7601, false}, Row{6, 99999, false}, Row{10, 0, false}, Row{10, 19040, false},
          Row{10, 19041, true}, Row{10, 22631, true}, Row{11, 0, true}}) {
        EXPECT_EQ(isProcessLoopbackWindowsVersion(row.major, row.build), row.offered)
            << row.major << "." << row.build;
    }
}

// The system's own activation, once: wine offers no process loopback, so its outcome is printed, not
// judged; it must end within the activation's wait.
TEST(ProcessLoopbackSystem, TheSystemActivationEndsWithinItsWait) {
    std::printf("playout capture supported by this system's version: %s\n",
                isPlayoutCaptureSupported() ? "yes" : "no");
    ProcessLoopbackCaptureSource source;
    std::atomic<bool> cancel{false};
    const auto started = std::chrono::steady_clock::now();
    const auto result =
        runPlayoutCapture({.observationWindowMs = 100}, cancel, source, systemCaptureClocks());
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::printf("system activation: %s %s %s (%s) after %lld ms\n", result.lifecycleReason.c_str(),
                result.errorCode.c_str(), result.hresultText.c_str(), result.errorMessage.c_str(),
                static_cast<long long>(took.count()));
    EXPECT_LT(took, 9s);
}

}  // namespace
}  // namespace vexo::audio_marker::win32
