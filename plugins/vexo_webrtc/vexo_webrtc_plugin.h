#pragma once

// VexoWebRtcPlugin: the audio plugin inside the host. It answers the method channel
// "com.kordel.vexo_webrtc/native_methods" on the platform thread (the engine's thread), and runs
// every engine call on its one worker thread (WindowsDispatcher): a command's result handle is kept
// in a registry of at most 64 pending results under an id, the work goes to the worker as a task, and
// the task's completion answers the result back on the platform thread, woken through the
// WakeTarget or, when a wake-up could not be posted, by a 50 ms timer. Tasks run in the order posted;
// the engine start-up task (load the engine library, create the instance) is always the first. A
// host may hold the start-up back (Host::deferEngineStart, so that loading the engine's libraries
// does not compete with its first frame): it is then posted by StartEngine or by the first command or
// listener, whichever comes first, still ahead of every other task.
// Audio transitions go the other way: a listener of "com.kordel.vexo_webrtc/audio_transitions" has
// the engine's callback attached on the worker, the engine's threads buffer its records in a fixed
// TransitionBuffer, and each wake-up or tick delivers up to 64 of them to the listener.
//
// Destroying the plugin (the registrar does, when the engine goes) stops the worker after its queued
// tasks and the engine's destruction, answers what completed, and answers every other pending
// result "cancelled". Wake-ups and timer ticks that arrive later find no plugin and do nothing.
//
//     VexoWebRtcPlugin::RegisterWithRegistrar(registrar);       // the host's plugin, beside its file
//     engine::MethodChannel(engine.messenger(), "com.kordel.vexo_webrtc/native_methods")
//         .invokeMethod("backend.v1.describe");

#include <QString>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/event_channel.h"
#include "platform/engine/method_channel.h"
#include "platform/value/method_codec.h"
#include "plugins/vexo_webrtc/call_command.h"
#include "plugins/vexo_webrtc/call_completion.h"
#include "plugins/vexo_webrtc/microphone_commands.h"
#include "plugins/vexo_webrtc/native_engine_loader.h"
#include "plugins/vexo_webrtc/os/native_module_system.h"
#include "plugins/vexo_webrtc/plugin_clock.h"
#include "plugins/vexo_webrtc/transition_buffer.h"
#include "plugins/vexo_webrtc/wake_target.h"
#include "plugins/vexo_webrtc/windows_dispatcher.h"

namespace vexo_webrtc {

inline constexpr char kMethodChannelName[] = "com.kordel.vexo_webrtc/native_methods";
inline constexpr char kTransitionChannelName[] = "com.kordel.vexo_webrtc/audio_transitions";
inline constexpr std::size_t kMaxPendingResults = 64;
inline constexpr std::size_t kCompletionsPerWake = 64;
inline constexpr std::size_t kCompletionsAtDestruction = 128;
inline constexpr std::chrono::milliseconds kPollPeriod{50};

class VexoWebRtcPlugin;

// What every context handed out of the plugin holds (wake-ups, timer ticks, and the engine's
// callbacks): destruction clears plugin under the lock, so anything that arrives later is dropped.
struct PluginLink {
    std::mutex lock;
    VexoWebRtcPlugin *plugin = nullptr;

    VexoWebRtcPlugin *get() {
        std::lock_guard guard(lock);
        return plugin;
    }
};

// A method result still to be answered, with the context call commands fill in.
struct PendingResult {
    vexo::engine::MethodResult result;
    std::string callRef;
    std::int64_t requestId = 0;
    std::int32_t kind = 0;
    bool create = false;
    bool sharedAudioCapture = false;
};

class VexoWebRtcPlugin final : public vexo::engine::Plugin {
public:
    // What the plugin runs on; the host's defaults come from Host::forRegistrar.
    struct Host {
        std::unique_ptr<WakeTarget> wakeTarget;  // null: the registrar has no view
        std::shared_ptr<os::NativeModuleSystem> moduleSystem;
        std::shared_ptr<const PluginClock> clock;
        bool deferEngineStart = false;  // true: the start-up waits for StartEngine or the first task

        static Host forRegistrar(vexo::engine::PluginRegistrar &registrar);
    };

    // Installs the channel handlers and hands the plugin to the registrar, which owns it from then on.
    static VexoWebRtcPlugin &RegisterWithRegistrar(vexo::engine::PluginRegistrar &registrar, Host host);
    static void RegisterWithRegistrar(vexo::engine::PluginRegistrar &registrar);

    VexoWebRtcPlugin(vexo::engine::PluginRegistrar &registrar, Host host);
    ~VexoWebRtcPlugin() override;
    VexoWebRtcPlugin(const VexoWebRtcPlugin &) = delete;
    VexoWebRtcPlugin &operator=(const VexoWebRtcPlugin &) = delete;

    // Platform thread. Posts the start-up task unless it has been posted already.
    void StartEngine();
    // What the channel handlers and the host's entry hold of the plugin.
    const std::shared_ptr<PluginLink> &link() const { return link_; }
    void HandleMethodCall(const vexo::value::MethodCall &call, vexo::engine::MethodResult result);
    // The new id (>= 1), or 0 when the result has already been answered with an error.
    std::uint64_t RegisterPendingResult(vexo::engine::MethodResult result);
    void CompletePendingSuccess(std::uint64_t id, vexo::value::Value value);
    void CompletePendingError(std::uint64_t id, const QString &code, const QString &message);
    // True when results can reach the platform thread (a wake target and the timer).
    bool EnsureDispatcher();
    // Any thread.
    void PostWake();
    // Platform thread: a wake-up or a timer tick.
    void HandleWake();
    // Any thread (the engine's completion callbacks): answered on the platform thread.
    void QueueCallCompletion(CallCompletion completion);

    // The event channel's stream handler (platform thread). A refused listen answers its error and
    // releases the sink; a cancel never fails.
    std::optional<vexo::value::MethodError> OnListen(vexo::engine::EventSink sink);
    std::optional<vexo::value::MethodError> OnCancel();
    // Handed to the engine with the plugin's link as context; runs on the engine's threads, never
    // throws and never waits for the platform thread.
    static void EngineEventCallback(void *context, const void *record) noexcept;

    // For tests: the id the next accepted command gets.
    void setNextPendingIdForTesting(std::int64_t id) { nextPendingId_ = id; }
    // For tests: a call as a completed creation would have left it.
    void insertCallForTesting(std::string callRef, CallEntry entry) { calls_[std::move(callRef)] = entry; }

private:
    struct Envelope {
        std::int64_t requestId = 0;
        std::int64_t timeoutMicros = 0;
    };
    static std::optional<Envelope> readEnvelope(const vexo::value::Value &arguments);

    void startEngine();
    // Platform thread: posts a task behind the start-up task, which goes first if not posted yet.
    bool postTask(WindowsDispatcher::Task task);
    vexo::value::Value describe() const;
    void dispose(std::uint64_t id, std::int64_t requestId);
    void snapshot(std::uint64_t id);
    void microphone(std::uint64_t id, MicrophoneCommand command, std::uint64_t generation);
    // Call commands: admission (platform thread), submission (worker), the answer (platform thread).
    void admitCallCommand(const QString &method, const vexo::value::Value &arguments, std::uint64_t id,
                          const Envelope &envelope);
    void executeCallCommand(CallCommand command);
    void completeCallCommand(CallCompletion completion);
    // Audio transitions: the listen and cancel tasks (worker) and the delivery of a wake (platform).
    void listenTask(std::uint64_t token);
    void cancelTask();
    void DeliverTransitions();

    vexo::engine::PluginRegistrar *registrar_;
    std::unique_ptr<WakeTarget> wakeTarget_;
    std::shared_ptr<PluginLink> link_;
    bool timerRunning_ = false;
    std::atomic<bool> dispatcherReady_{false};  // read by the engine's threads
    std::shared_ptr<os::NativeModuleSystem> moduleSystem_;
    std::shared_ptr<const PluginClock> clock_;
    NativeEngineLoader loader_;
    abi::EngineHandle engine_ = nullptr;  // worker thread only
    std::int32_t engineStatus_ = 4;       // worker thread only
    std::optional<vexo::engine::EventSink> eventSink_;
    TransitionBuffer transitions_;
    std::atomic<bool> wakePostFailed_{false};
    std::uint64_t listenToken_ = 0;
    std::atomic<std::uint64_t> callbackToken_{0};
    std::map<std::uint64_t, PendingResult> pending_;
    std::map<std::string, CallEntry> calls_;  // by the call reference's UTF-8 bytes
    std::deque<std::string> closedCalls_;     // oldest first; their entries stay in calls_
    std::int64_t nextPendingId_ = 1;
    bool disposed_ = false;
    bool engineStartPosted_ = false;      // platform thread only
    std::uint64_t snapshotSequence_ = 0;  // worker thread only: counted by the snapshot task
    std::uint64_t eventSequence_ = 0;
    WindowsDispatcher dispatcher_;  // last: its worker uses everything above
};

}  // namespace vexo_webrtc
