// The audio transitions of VexoWebRtcPlugin: the event channel's listen and cancel on the platform
// thread, the engine callback's registration on the worker, the callback itself on the engine's
// threads, and the delivery of buffered records to the listener on the platform thread.

#include <cstring>

#include "native/vexo_webrtc_native/abi/byte_io.h"
#include "plugins/vexo_webrtc/transition_event.h"
#include "plugins/vexo_webrtc/vexo_webrtc_plugin.h"

namespace vexo_webrtc {

using vexo::value::MethodError;
using vexo::value::Value;

namespace {

inline constexpr std::size_t kTransitionsPerWake = 64;

MethodError listenRefused(const char *code, const char *message) {
    return MethodError{QString::fromLatin1(code), QString::fromLatin1(message), Value()};
}

}  // namespace

std::optional<MethodError> VexoWebRtcPlugin::OnListen(vexo::engine::EventSink sink) {
    eventSink_ = std::move(sink);
    const std::uint64_t token = ++listenToken_;
    if (disposed_) {
        eventSink_.reset();
        return listenRefused("backend_unavailable", "The native engine was disposed.");
    }
    if (!EnsureDispatcher()) {
        eventSink_.reset();
        return listenRefused("event_dispatcher_unavailable", "The Windows runner is unavailable.");
    }
    postTask([this, token] { listenTask(token); });
    return std::nullopt;
}

std::optional<MethodError> VexoWebRtcPlugin::OnCancel() {
    // Refused only while the plugin is being destroyed, which removes the callback itself.
    postTask([this] { cancelTask(); });
    ++listenToken_;
    transitions_.Clear();
    eventSink_.reset();
    return std::nullopt;
}

void VexoWebRtcPlugin::listenTask(std::uint64_t token) {
    if (loader_.coreApi() && engine_ != nullptr) {
        const std::uint32_t removed = loader_.SetEventCallback(engine_, nullptr, nullptr);
        if (removed != abi::kStatusOk) engineStatus_ = static_cast<std::int32_t>(removed);
        callbackToken_ = token;
        const std::uint32_t status = loader_.SetEventCallback(engine_, &EngineEventCallback, link_.get());
        if (status == abi::kStatusOk) return;
        engineStatus_ = static_cast<std::int32_t>(status);
    }
    // The listener learns at once that no transition will come.
    const bool available = engine_ != nullptr && engineStatus_ == 0;
    const bool linked = loader_.nativeEngineLinked();
    dispatcher_.PostCompletion([this, token, available, linked] {
        if (!eventSink_ || listenToken_ != token) return;
        eventSink_->success(
            synthesizedBackendEvent(++eventSequence_, clock_->monotonicMicros(), available, linked));
    });
}

void VexoWebRtcPlugin::cancelTask() {
    if (loader_.coreApi() && engine_ != nullptr) (void)loader_.SetEventCallback(engine_, nullptr, nullptr);
    transitions_.Clear();
}

void VexoWebRtcPlugin::EngineEventCallback(void *context, const void *record) noexcept {
    if (context == nullptr || record == nullptr) return;
    try {
        auto *link = static_cast<PluginLink *>(context);
        // Held until the record is buffered, so the plugin cannot be destroyed meanwhile.
        std::lock_guard guard(link->lock);
        VexoWebRtcPlugin *self = link->plugin;
        if (self == nullptr || !self->dispatcherReady_.load()) return;
        const auto *bytes = static_cast<const std::byte *>(record);
        const std::uint32_t size = abi::loadU32(std::span(bytes, sizeof(std::uint32_t)), 0).value_or(0);
        if (size < abi::event_record::kSize) return;
        EngineTransitionRecord copy;
        std::memcpy(copy.data(), bytes, copy.size());
        if (self->transitions_.Push(copy, self->callbackToken_.load())) self->PostWake();
    } catch (...) {
        // Nothing may unwind into the engine.
    }
}

void VexoWebRtcPlugin::DeliverTransitions() {
    for (std::size_t i = 0; i < kTransitionsPerWake; ++i) {
        std::optional<BufferedTransition> next = transitions_.Pop();
        if (!next) break;
        if (!eventSink_ || next->token != listenToken_) continue;
        const std::optional<std::string> callRef = liveCallReference(
            calls_, transitionCallHandle(next->record), transitionCallGeneration(next->record));
        eventSink_->success(
            transitionEvent(next->record, callRef, clock_->monotonicMicros(), clock_->wallClockMicros()));
    }
    if (transitions_.FinishDelivery()) PostWake();
}

}  // namespace vexo_webrtc
