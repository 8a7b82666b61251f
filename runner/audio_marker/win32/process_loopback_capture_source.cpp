#include "runner/audio_marker/win32/process_loopback_capture_source.h"

#include <mmreg.h>
#include <roapi.h>

#include "runner/audio_marker/capture/playout_capture.h"
#include "runner/audio_marker/win32/activation_completion_handler.h"

namespace vexo::audio_marker::win32 {
namespace {

const PlayoutCaptureTexts windowsTexts{
    .threadInitializeFailed = "Unable to initialize Windows audio capture.",
    .formatUnsupported = "Windows playout format is unsupported.",
    .waitFailed = "Windows playout capture wait failed.",
    .packetFailed = "Windows playout packet query failed.",
    .bufferFailed = "Windows playout capture buffer failed.",
    .bufferFormatFailed = "Windows playout buffer format is invalid.",
    .bufferReleaseFailed = "Windows playout buffer release failed.",
};

constexpr char activationFailed[] = "audio_probe_activation_failed";
constexpr DWORD streamFlags = AUDCLNT_STREAMFLAGS_LOOPBACK | AUDCLNT_STREAMFLAGS_EVENTCALLBACK |
                              AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM;
static_assert(streamFlags == 0x88060000);

// KSDATAFORMAT_SUBTYPE_PCM and KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, the two sub-formats of an extensible
// format that the conversion reads (here, so that no GUID library is needed for them).
const GUID subtypePcm{0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const GUID subtypeIeeeFloat{0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

using RtlGetVersionFunction = LONG(WINAPI *)(OSVERSIONINFOW *);

ActivateAudioInterfaceAsyncFunction systemActivateFunction() {
    HMODULE module = LoadLibraryW(L"MMDevAPI.dll");
    if (module == nullptr) return nullptr;
    return reinterpret_cast<ActivateAudioInterfaceAsyncFunction>(
        reinterpret_cast<void *>(GetProcAddress(module, "ActivateAudioInterfaceAsync")));
}

WAVEFORMATEX requestedWaveFormat() {
    const CaptureWaveFormat requested = requestedCaptureFormat();
    WAVEFORMATEX format{};
    format.wFormatTag = requested.formatTag;
    format.nChannels = requested.channels;
    format.nSamplesPerSec = requested.samplesPerSecond;
    format.nAvgBytesPerSec = requested.averageBytesPerSecond;
    format.nBlockAlign = requested.blockAlign;
    format.wBitsPerSample = requested.bitsPerSample;
    format.cbSize = 0;
    return format;
}

}  // namespace

bool isProcessLoopbackWindowsVersion(unsigned long majorVersion, unsigned long buildNumber) {
    return majorVersion > 10 || (majorVersion == 10 && buildNumber >= 19041);
}

bool isPlayoutCaptureSupported() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return false;
    const auto getVersion = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void *>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (getVersion == nullptr) return false;
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (getVersion(&version) != 0) return false;
    return isProcessLoopbackWindowsVersion(version.dwMajorVersion, version.dwBuildNumber);
}

CaptureWaveFormat captureWaveFormatOf(const WAVEFORMATEX &format) {
    CaptureWaveFormat described{.formatTag = format.wFormatTag,
                                .channels = format.nChannels,
                                .samplesPerSecond = format.nSamplesPerSec,
                                .averageBytesPerSecond = format.nAvgBytesPerSec,
                                .blockAlign = format.nBlockAlign,
                                .bitsPerSample = format.wBitsPerSample,
                                .extraSize = format.cbSize};
    if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && format.cbSize >= 22) {
        const auto &extensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE &>(format);
        described.validBitsPerSample = extensible.Samples.wValidBitsPerSample;
        described.channelMask = extensible.dwChannelMask;
        described.subFormat = IsEqualGUID(extensible.SubFormat, subtypeIeeeFloat)
                                  ? CaptureSubFormat::ieeeFloat
                              : IsEqualGUID(extensible.SubFormat, subtypePcm) ? CaptureSubFormat::pcm
                                                                              : CaptureSubFormat::other;
    }
    return described;
}

ProcessLoopbackCaptureSource::ProcessLoopbackCaptureSource(ProcessLoopbackOptions options)
    : options_(options), closingEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    requestedFormat_ = requestedWaveFormat();
}

ProcessLoopbackCaptureSource::~ProcessLoopbackCaptureSource() {
    teardown();
    if (closingEvent_ != nullptr) CloseHandle(closingEvent_);
}

void ProcessLoopbackCaptureSource::requestClose() {
    if (closingEvent_ != nullptr) SetEvent(closingEvent_);
}

const PlayoutCaptureTexts &ProcessLoopbackCaptureSource::texts() const {
    return windowsTexts;
}

Hresult ProcessLoopbackCaptureSource::initializeThread(bool &pairedUninitialize) {
    const HRESULT result = RoInitialize(RO_INIT_MULTITHREADED);
    pairedUninitialize = SUCCEEDED(result);
    return result;
}

void ProcessLoopbackCaptureSource::uninitializeThread() {
    RoUninitialize();
}

bool ProcessLoopbackCaptureSource::waitForActivation(ActivationCompletionHandler &handler,
                                                     AudioMarkerProbeResult &result) {
    // Without a closing event the wait is on the completion alone.
    const HANDLE events[2] = {handler.completionEvent(), closingEvent_};
    const DWORD count = closingEvent_ != nullptr ? 2 : 1;
    const DWORD waited = WaitForMultipleObjects(count, events, FALSE, options_.activationTimeoutMs);
    if (waited == WAIT_OBJECT_0) return true;
    Hresult failure = hresultFail;
    if (waited == WAIT_TIMEOUT) {
        failure = hresultTimeout;
    } else if (waited == WAIT_OBJECT_0 + 1) {
        failure = hresultCancelled;
    } else if (waited == WAIT_FAILED) {
        failure = hresultFromLastError(GetLastError());
    }
    recordCaptureFailure(failure, activationFailed, "Windows process playout capture did not activate.",
                         result);
    return false;
}

bool ProcessLoopbackCaptureSource::activate(AudioMarkerProbeResult &result) {
    ActivationCompletionHandler *handler = ActivationCompletionHandler::create();
    if (handler->completionEvent() == nullptr) {
        const DWORD lastError = GetLastError();
        handler->Release();
        recordCaptureFailure(hresultFromLastError(lastError), "audio_probe_event_failed",
                             "Unable to create the process playout event.", result);
        return false;
    }

    AudioClientActivationParams parameters{};
    parameters.activationType = AudioClientActivationType::processLoopback;
    parameters.processLoopbackParams.targetProcessId = GetCurrentProcessId();
    parameters.processLoopbackParams.processLoopbackMode = ProcessLoopbackMode::includeTargetProcessTree;
    PROPVARIANT activation{};
    activation.vt = VT_BLOB;
    activation.blob.cbSize = sizeof parameters;
    activation.blob.pBlobData = reinterpret_cast<BYTE *>(&parameters);

    const ActivateAudioInterfaceAsyncFunction activateAsync =
        options_.activate != nullptr ? options_.activate : systemActivateFunction();
    IActivateAudioInterfaceAsyncOperation *operation = nullptr;
    const HRESULT started = activateAsync != nullptr
                                ? activateAsync(processLoopbackDevicePath, __uuidof(IAudioClient),
                                                &activation, handler, &operation)
                                : HRESULT(hresultFromWin32(ERROR_PROC_NOT_FOUND));
    if (FAILED(started)) {
        if (operation != nullptr) operation->Release();
        handler->Release();
        recordCaptureFailure(started, activationFailed, "Unable to activate Windows process playout capture.",
                             result);
        return false;
    }

    const bool completed = waitForActivation(*handler, result);
    if (operation != nullptr) operation->Release();
    if (!completed) {
        handler->Release();
        return false;
    }
    if (FAILED(handler->activationResult())) {
        const HRESULT failure = handler->activationResult();
        handler->Release();
        recordCaptureFailure(failure, activationFailed, "Windows process playout capture did not activate.",
                             result);
        return false;
    }
    audioClient_ = handler->takeAudioClient();
    handler->Release();
    if (audioClient_ == nullptr) {
        recordCaptureFailure(hresultNoInterface, activationFailed,
                             "Windows returned no process playout client.", result);
        return false;
    }

    requestedFormat_ = requestedWaveFormat();
    HRESULT hr =
        audioClient_->Initialize(AUDCLNT_SHAREMODE_SHARED, streamFlags, 0, 0, &requestedFormat_, nullptr);
    if (FAILED(hr)) {
        recordCaptureFailure(hr, "audio_probe_initialize_failed",
                             "Unable to initialize Windows process playout capture.", result);
        return false;
    }
    captureEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (captureEvent_ == nullptr) {
        recordCaptureFailure(hresultFromLastError(GetLastError()), "audio_probe_event_failed",
                             "Unable to create the Windows capture event.", result);
        return false;
    }
    hr = audioClient_->SetEventHandle(captureEvent_);
    if (FAILED(hr)) {
        recordCaptureFailure(hr, "audio_probe_capture_failed",
                             "Unable to configure the Windows capture event.", result);
        return false;
    }
    hr = audioClient_->GetService(__uuidof(IAudioCaptureClient), reinterpret_cast<void **>(&captureClient_));
    if (FAILED(hr)) {
        captureClient_ = nullptr;
        recordCaptureFailure(hr, "audio_probe_capture_failed", "Unable to obtain the Windows capture client.",
                             result);
        return false;
    }
    hr = audioClient_->Start();
    if (FAILED(hr)) {
        recordCaptureFailure(hr, "audio_probe_start_failed",
                             "Unable to start Windows process playout capture.", result);
        return false;
    }
    return true;
}

CaptureWaveFormat ProcessLoopbackCaptureSource::captureFormat() const {
    return captureWaveFormatOf(requestedFormat_);
}

CaptureWaitResult ProcessLoopbackCaptureSource::waitForData(std::chrono::milliseconds timeout) {
    const DWORD waited = WaitForSingleObject(captureEvent_, DWORD(timeout.count()));
    if (waited == WAIT_OBJECT_0) return {.outcome = CaptureWaitOutcome::signalled};
    if (waited == WAIT_TIMEOUT) return {.outcome = CaptureWaitOutcome::timedOut};
    Hresult failure = hresultGenFailure;
    if (waited == WAIT_FAILED) {
        const DWORD lastError = GetLastError();
        if (lastError != 0) failure = hresultFromWin32(int64_t(lastError));
    }
    return {.outcome = CaptureWaitOutcome::failed, .hresult = failure};
}

Hresult ProcessLoopbackCaptureSource::nextPacketSize(uint32_t &frames) {
    UINT32 size = 0;
    const HRESULT hr = captureClient_ != nullptr ? captureClient_->GetNextPacketSize(&size) : E_POINTER;
    frames = SUCCEEDED(hr) ? size : 0;
    return hr;
}

Hresult ProcessLoopbackCaptureSource::getBuffer(CapturePacket &packet) {
    BYTE *data = nullptr;
    UINT32 frames = 0;
    DWORD flags = 0;
    const HRESULT hr = captureClient_->GetBuffer(&data, &frames, &flags, nullptr, nullptr);
    if (FAILED(hr)) return hr;
    packet = {.data = data, .frameCount = frames, .silent = (flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0};
    return hr;
}

Hresult ProcessLoopbackCaptureSource::releaseBuffer(uint32_t frames) {
    return captureClient_->ReleaseBuffer(frames);
}

void ProcessLoopbackCaptureSource::teardown() {
    if (audioClient_ != nullptr) audioClient_->Stop();
    if (captureClient_ != nullptr) {
        captureClient_->Release();
        captureClient_ = nullptr;
    }
    if (audioClient_ != nullptr) {
        audioClient_->Release();
        audioClient_ = nullptr;
    }
    if (captureEvent_ != nullptr) {
        CloseHandle(captureEvent_);
        captureEvent_ = nullptr;
    }
}

}  // namespace vexo::audio_marker::win32
