#pragma once

// The completion handler of one asynchronous process-loopback activation. The capture thread
// creates it with one reference and hands it to Windows, which keeps a reference of its own until it
// has called ActivateCompleted on a thread of its choosing; the handler then holds the activation
// result and the audio client and signals its completion event. The capture thread reads them only
// after that event, and a completion that comes after the thread gave up only signals the event of
// a handler that nobody else holds.
//
// It is agile (IAgileObject): Windows may call it from any apartment without marshalling.

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <objidl.h>
#include <windows.h>

#include <atomic>

namespace vexo::audio_marker::win32 {

class ActivationCompletionHandler final : public IActivateAudioInterfaceCompletionHandler,
                                          public IAgileObject {
public:
    // A handler with one reference; its completion event may be null when it could not be created
    // (GetLastError says why).
    static ActivationCompletionHandler *create();

    HANDLE completionEvent() const { return completionEvent_; }
    // Read after the completion event was signalled.
    HRESULT activationResult() const { return activationResult_; }
    // Moves the audio client out (null when none came back); the caller owns its reference.
    IAudioClient *takeAudioClient();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE ActivateCompleted(IActivateAudioInterfaceAsyncOperation *operation) override;

private:
    ActivationCompletionHandler();
    virtual ~ActivationCompletionHandler();

    std::atomic<ULONG> references_{1};
    HANDLE completionEvent_ = nullptr;
    HRESULT activationResult_ = E_FAIL;
    IAudioClient *audioClient_ = nullptr;
};

}  // namespace vexo::audio_marker::win32
