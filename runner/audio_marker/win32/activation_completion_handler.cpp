#include "runner/audio_marker/win32/activation_completion_handler.h"

namespace vexo::audio_marker::win32 {

ActivationCompletionHandler *ActivationCompletionHandler::create() {
    return new ActivationCompletionHandler();
}

ActivationCompletionHandler::ActivationCompletionHandler()
    : completionEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

ActivationCompletionHandler::~ActivationCompletionHandler() {
    if (audioClient_ != nullptr) audioClient_->Release();
    if (completionEvent_ != nullptr) CloseHandle(completionEvent_);
}

IAudioClient *ActivationCompletionHandler::takeAudioClient() {
    IAudioClient *client = audioClient_;
    audioClient_ = nullptr;
    return client;
}

HRESULT STDMETHODCALLTYPE ActivationCompletionHandler::QueryInterface(REFIID iid, void **object) {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, __uuidof(IUnknown)) ||
        IsEqualIID(iid, __uuidof(IActivateAudioInterfaceCompletionHandler))) {
        *object = static_cast<IActivateAudioInterfaceCompletionHandler *>(this);
    } else if (IsEqualIID(iid, __uuidof(IAgileObject))) {
        *object = static_cast<IAgileObject *>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE ActivationCompletionHandler::AddRef() {
    return references_.fetch_add(1) + 1;
}

ULONG STDMETHODCALLTYPE ActivationCompletionHandler::Release() {
    const ULONG remaining = references_.fetch_sub(1) - 1;
    if (remaining == 0) delete this;
    return remaining;
}

HRESULT STDMETHODCALLTYPE
ActivationCompletionHandler::ActivateCompleted(IActivateAudioInterfaceAsyncOperation *operation) {
    HRESULT activation = E_FAIL;
    IUnknown *activated = nullptr;
    const HRESULT asked =
        operation != nullptr ? operation->GetActivateResult(&activation, &activated) : E_POINTER;
    if (FAILED(asked)) activation = asked;
    if (SUCCEEDED(activation) && activated != nullptr) {
        IAudioClient *client = nullptr;
        if (SUCCEEDED(
                activated->QueryInterface(__uuidof(IAudioClient), reinterpret_cast<void **>(&client)))) {
            audioClient_ = client;
        }
    }
    if (activated != nullptr) activated->Release();
    activationResult_ = activation;
    if (completionEvent_ != nullptr) SetEvent(completionEvent_);
    return S_OK;
}

}  // namespace vexo::audio_marker::win32
