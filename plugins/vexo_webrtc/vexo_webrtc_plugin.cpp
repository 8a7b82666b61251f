#include "plugins/vexo_webrtc/vexo_webrtc_plugin.h"

#include <array>
#include <limits>
#include <vector>

#include "plugins/vexo_webrtc/audio_snapshot.h"
#include "plugins/vexo_webrtc/microphone_commands.h"
#include "plugins/vexo_webrtc/os/posix_native_module_system.h"

namespace vexo_webrtc {

using vexo::engine::MethodResult;
using vexo::value::Value;

namespace {

#ifdef _WIN32
constexpr char kPlatform[] = "windows";
#else
constexpr char kPlatform[] = "linux";
#endif

constexpr std::int64_t kMaxTimeoutMicros = 60'000'000;

const QString kBackendUnavailable = QStringLiteral("backend_unavailable");

std::optional<std::int64_t> integer(const Value &map, const char *key) {
    const Value *value = map.find(QString::fromLatin1(key));
    if (value == nullptr || !value->isInt()) return std::nullopt;
    return value->asInt();
}

// The generation of a microphone session: an integer above 0.
bool validGeneration(const Value &arguments) {
    const auto generation = integer(arguments, "generation");
    return generation && *generation > 0;
}

// An engine instance that could not be destroyed may still call the event callback, whose context is
// the link: the link is kept for the life of the process, so such a call finds it cleared.
void abandonLink(std::shared_ptr<PluginLink> link) {
    static std::mutex lock;
    static auto *abandoned = new std::vector<std::shared_ptr<PluginLink>>();
    std::lock_guard guard(lock);
    abandoned->push_back(std::move(link));
}

Value latin1OrNull(const std::string &text) {
    if (text.empty()) return Value();
    return Value(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace

VexoWebRtcPlugin::Host VexoWebRtcPlugin::Host::forRegistrar(vexo::engine::PluginRegistrar &registrar) {
    return Host{
        .wakeTarget = std::make_unique<RegistrarWakeTarget>(registrar),
        .moduleSystem = std::make_shared<os::PosixNativeModuleSystem>(),
        .clock = std::make_shared<SystemPluginClock>(),
    };
}

void VexoWebRtcPlugin::RegisterWithRegistrar(vexo::engine::PluginRegistrar &registrar) {
    RegisterWithRegistrar(registrar, Host::forRegistrar(registrar));
}

VexoWebRtcPlugin &VexoWebRtcPlugin::RegisterWithRegistrar(vexo::engine::PluginRegistrar &registrar,
                                                          Host host) {
    vexo::engine::MethodChannel methods(registrar.messenger(), QString::fromLatin1(kMethodChannelName));
    auto plugin = std::make_unique<VexoWebRtcPlugin>(registrar, std::move(host));
    // The handler stays on the messenger after the plugin is gone; the link tells it so.
    methods.setMethodCallHandler(
        [link = plugin->link_](const vexo::value::MethodCall &call, MethodResult result) {
            if (VexoWebRtcPlugin *self = link->get()) {
                self->HandleMethodCall(call, std::move(result));
            } else {
                result.error(kBackendUnavailable, QStringLiteral("The Windows dispatcher is unavailable."));
            }
        });
    vexo::engine::EventChannel transitions(registrar.messenger(),
                                           QString::fromLatin1(kTransitionChannelName));
    transitions.setStreamHandler({
        .onListen = [link = plugin->link_](const Value &, vexo::engine::EventSink sink)
            -> std::optional<vexo::value::MethodError> {
            if (VexoWebRtcPlugin *self = link->get()) return self->OnListen(std::move(sink));
            return vexo::value::MethodError{QStringLiteral("event_dispatcher_unavailable"),
                                            QStringLiteral("The Windows runner is unavailable."), Value()};
        },
        .onCancel = [link = plugin->link_](const Value &) -> std::optional<vexo::value::MethodError> {
            if (VexoWebRtcPlugin *self = link->get()) return self->OnCancel();
            return std::nullopt;
        },
    });
    VexoWebRtcPlugin &self = *plugin;
    registrar.addPlugin(std::move(plugin));
    return self;
}

VexoWebRtcPlugin::VexoWebRtcPlugin(vexo::engine::PluginRegistrar &registrar, Host host)
    : registrar_(&registrar),
      wakeTarget_(std::move(host.wakeTarget)),
      link_(std::make_shared<PluginLink>()),
      moduleSystem_(std::move(host.moduleSystem)),
      clock_(host.clock ? std::move(host.clock) : std::make_shared<SystemPluginClock>()),
      loader_(*moduleSystem_),
      dispatcher_([this] { PostWake(); }) {
    link_->plugin = this;
    if (!host.deferEngineStart) StartEngine();
}

VexoWebRtcPlugin::~VexoWebRtcPlugin() {
    dispatcher_.Stop([this] {
        if (loader_.DestroyEngine(engine_, engineStatus_) != abi::kStatusOk) {
            // The instance still exists and may run the library's code (its threads, a late
            // callback): the library stays mapped and the handle is abandoned.
            loader_.leaveLoaded();
            abandonLink(link_);
        }
    });
    dispatcher_.DrainCompletions(kCompletionsAtDestruction);
    std::map<std::uint64_t, PendingResult> remaining = std::move(pending_);
    pending_.clear();
    for (auto &[id, entry] : remaining) {
        entry.result.error(QStringLiteral("cancelled"), QStringLiteral("The Windows plugin was destroyed."));
    }
    if (timerRunning_) {
        wakeTarget_->stopTimer();
        timerRunning_ = false;
    }
    {
        std::lock_guard guard(link_->lock);
        link_->plugin = nullptr;
    }
    transitions_.Clear();
    eventSink_.reset();
    // The dispatcher (its queues released unrun) and then the loader (unloading the library) go
    // with the members.
}

void VexoWebRtcPlugin::StartEngine() {
    if (engineStartPosted_) return;
    engineStartPosted_ = true;
    // Every later task sees the outcome of the start-up.
    dispatcher_.PostTask([this] { startEngine(); });
}

bool VexoWebRtcPlugin::postTask(WindowsDispatcher::Task task) {
    StartEngine();
    return dispatcher_.PostTask(std::move(task));
}

void VexoWebRtcPlugin::startEngine() {
    if (!loader_.Load() || !loader_.nativeEngineLinked() || !loader_.coreApi()) return;
    engineStatus_ = static_cast<std::int32_t>(loader_.CreateEngine(engine_));
}

bool VexoWebRtcPlugin::EnsureDispatcher() {
    if (timerRunning_) return true;
    if (!wakeTarget_ || !dispatcher_.running()) return false;
    timerRunning_ = wakeTarget_->startTimer(kPollPeriod, [link = link_] {
        if (VexoWebRtcPlugin *self = link->get()) self->HandleWake();
    });
    if (timerRunning_) dispatcherReady_ = true;
    return timerRunning_;
}

void VexoWebRtcPlugin::PostWake() {
    const bool posted = wakeTarget_ && wakeTarget_->postWake([link = link_] {
        if (VexoWebRtcPlugin *self = link->get()) self->HandleWake();
    });
    wakePostFailed_ = !posted;
    if (!posted) transitions_.ClearWakePending();
}

void VexoWebRtcPlugin::HandleWake() {
    dispatcher_.DrainCompletions(kCompletionsPerWake);
    DeliverTransitions();
}

std::uint64_t VexoWebRtcPlugin::RegisterPendingResult(MethodResult result) {
    if (!EnsureDispatcher()) {
        result.error(kBackendUnavailable, QStringLiteral("The Windows dispatcher is unavailable."));
        return 0;
    }
    if (pending_.size() >= kMaxPendingResults || nextPendingId_ < 0) {
        result.error(QStringLiteral("operation_rejected"),
                     QStringLiteral("The Windows command queue is full."));
        return 0;
    }
    const std::int64_t id = nextPendingId_;
    // The last id is handed out once; after it the counter reads as exhausted instead of wrapping.
    nextPendingId_ = id == std::numeric_limits<std::int64_t>::max() ? -1 : id + 1;
    pending_.emplace(static_cast<std::uint64_t>(id),
                     PendingResult{std::move(result), {}, 0, 0, false, false});
    return static_cast<std::uint64_t>(id);
}

void VexoWebRtcPlugin::CompletePendingSuccess(std::uint64_t id, Value value) {
    const auto found = pending_.find(id);
    if (found == pending_.end()) return;
    MethodResult result = std::move(found->second.result);
    pending_.erase(found);
    result.success(std::move(value));
}

void VexoWebRtcPlugin::CompletePendingError(std::uint64_t id, const QString &code, const QString &message) {
    const auto found = pending_.find(id);
    if (found == pending_.end()) return;
    MethodResult result = std::move(found->second.result);
    pending_.erase(found);
    result.error(code, message);
}

std::optional<VexoWebRtcPlugin::Envelope> VexoWebRtcPlugin::readEnvelope(const Value &arguments) {
    if (!arguments.isMap()) return std::nullopt;
    const auto protocolVersion = integer(arguments, "protocolVersion");
    if (!protocolVersion || *protocolVersion != 2) return std::nullopt;
    const auto schemaVersion = integer(arguments, "schemaVersion");
    if (!schemaVersion || *schemaVersion != 1) return std::nullopt;
    const auto requestId = integer(arguments, "requestId");
    if (!requestId || *requestId <= 0) return std::nullopt;
    const auto timeoutMicros = integer(arguments, "timeoutMicros");
    if (!timeoutMicros || *timeoutMicros < 1 || *timeoutMicros > kMaxTimeoutMicros) return std::nullopt;
    return Envelope{*requestId, *timeoutMicros};
}

void VexoWebRtcPlugin::HandleMethodCall(const vexo::value::MethodCall &call, MethodResult result) {
    const QString &method = call.method;
    const Value &arguments = call.arguments;

    if (method == QLatin1String("backend.v1.describe")) {
        const std::uint64_t id = RegisterPendingResult(std::move(result));
        if (id == 0) return;
        postTask([this, id] {
            Value reply = describe();
            dispatcher_.PostCompletion([this, id, reply = std::move(reply)]() mutable {
                CompletePendingSuccess(id, std::move(reply));
            });
        });
        return;
    }

    if (const std::optional<MicrophoneCommand> command = microphoneCommandNamed(method)) {
        if (!readEnvelope(arguments) || (takesGeneration(*command) && !validGeneration(arguments))) {
            result.error(QStringLiteral("invalid_argument"), invalidMicrophoneRequestMessage(*command));
            return;
        }
        const std::uint64_t id = RegisterPendingResult(std::move(result));
        if (id == 0) return;
        // A start names no session: whatever generation it carries is not read.
        const std::uint64_t generation =
            takesGeneration(*command) ? static_cast<std::uint64_t>(*integer(arguments, "generation")) : 0;
        postTask([this, id, command = *command, generation] { microphone(id, command, generation); });
        return;
    }

    if (method == QLatin1String("audio.v1.snapshot")) {
        if (!arguments.isMap()) {
            result.error(QStringLiteral("invalid_argument"),
                         QStringLiteral("Snapshot selectors must be a map."));
            return;
        }
        for (const char *selector : {"sourceRef", "senderRef"}) {
            const Value *value = arguments.find(QString::fromLatin1(selector));
            if (value != nullptr && !value->isNull()) {
                result.error(QStringLiteral("unsupported"),
                             QStringLiteral("Exact audio selectors are not ready."));
                return;
            }
        }
        const std::uint64_t id = RegisterPendingResult(std::move(result));
        if (id != 0) postTask([this, id] { snapshot(id); });
        return;
    }

    if (method == QLatin1String("engine.v1.dispose")) {
        const auto envelope = readEnvelope(arguments);
        if (!envelope) {
            result.error(QStringLiteral("invalid_argument"),
                         QStringLiteral("Invalid versioned dispose request."));
            return;
        }
        const std::uint64_t id = RegisterPendingResult(std::move(result));
        if (id == 0) return;
        disposed_ = true;
        const std::int64_t requestId = envelope->requestId;
        postTask([this, id, requestId] { dispose(id, requestId); });
        return;
    }

    if (method.startsWith(QLatin1String("call.v1."))) {
        const auto envelope = readEnvelope(arguments);
        if (!envelope) {
            result.error(QStringLiteral("invalid_argument"),
                         QStringLiteral("Invalid versioned call request."));
            return;
        }
        if (disposed_) {
            result.error(kBackendUnavailable, QStringLiteral("The native engine was disposed."));
            return;
        }
        const std::uint64_t id = RegisterPendingResult(std::move(result));
        if (id != 0) admitCallCommand(method, arguments, id, *envelope);
        return;
    }

    result.notImplemented();
}

Value VexoWebRtcPlugin::describe() const {
    const NativeBuildInfo *info = loader_.buildInfo();
    const bool linked = loader_.nativeEngineLinked();
    const bool available = engine_ != nullptr && engineStatus_ == 0 && linked && !wakePostFailed_;

    std::vector<Value> capabilities;
    if (available && info != nullptr) {
        namespace build = abi::build_record;
        const std::uint64_t bits = info->capabilities;
        const auto add = [&](bool condition, const char *name) {
            if (condition) capabilities.emplace_back(name);
        };
        add(loader_.microphoneTestApi().has_value(), "microphoneTest");
        add(loader_.microphoneRecordingApi().has_value(), "microphoneRecording");
        add((bits & build::kCapabilityNativeCaptureLevel) != 0, "nativeCaptureLevel");
        add(loader_.callApiV2().has_value() && (bits & build::kCapabilitySingleCall) != 0,
            "experimentalSingleCall");
        add(loader_.callApiV3().has_value() && (bits & build::kCapabilityMultiCall) != 0,
            "experimentalMultiCall");
        add((bits & build::kCapabilityAudioReadback) != 0, "audioReadback");
        add((bits & build::kCapabilityAudioTransitions) != 0, "audioTransitions");
        add((bits & build::kCapabilityNativeCaptureClock) != 0, "nativeCaptureClock");
        add((bits & build::kCapabilityNativeSenderStats) != 0, "nativeSenderStats");
        add((bits & build::kCapabilityAudioRouteReadback) != 0, "audioRouteReadback");
        add((bits & build::kCapabilityMute) != 0, "mute");
    }

    Value unavailableReason;
    if (!available) unavailableReason = linked ? "nativeFailure" : "nativeEngineNotLinked";
    std::vector<std::pair<QString, Value>> entries{
        {"backendName", "vexo_webrtc"},
        {"platform", kPlatform},
        {"pluginVersion", "0.1.0"},
        {"pluginAbiVersion", 2},
        {"diagnosticSchemaVersion", 1},
        {"implementation", info != nullptr ? latin1OrNull(info->implementation) : Value("native-loader")},
        {"nativeEngineLinked", linked},
        {"availability", available ? "available" : "unavailable"},
        {"unavailableReason", unavailableReason},
        {"libWebRtcRevision", info != nullptr ? latin1OrNull(info->webRtcRevision) : Value()},
        {"buildIdentifier", info != nullptr ? latin1OrNull(info->buildIdentifier)
                                            : Value(nativeLoadStatusName(loader_.status()))},
        {"artifactSha256", info != nullptr ? latin1OrNull(info->artifactSha256) : Value()},
        {"capabilities", Value::list(std::move(capabilities))},
    };
    // The status names the step that failed; the system's own text says why (the missing
    // dependency, the foreign architecture), which nothing else keeps.
    if (!loader_.errorMessage().empty()) {
        entries.emplace_back("loadError", QString::fromLocal8Bit(loader_.errorMessage()));
    }
    return Value::map(std::move(entries));
}

void VexoWebRtcPlugin::dispose(std::uint64_t id, std::int64_t requestId) {
    const bool existed = engine_ != nullptr;
    const std::uint32_t status = loader_.DestroyEngine(engine_, engineStatus_);
    // A session-scoped caller disposes the engine at every sign-out and expects a working one at the
    // next sign-in: a destroyed instance is replaced at once by a fresh one, as at start-up.
    bool restarted = true;
    if (status == abi::kStatusOk && loader_.loaded() && loader_.nativeEngineLinked() && loader_.coreApi()) {
        engineStatus_ = static_cast<std::int32_t>(loader_.CreateEngine(engine_));
        restarted = engineStatus_ == 0;
    }
    dispatcher_.PostCompletion([this, id, requestId, existed, status, restarted] {
        if (status != abi::kStatusOk) {
            CompletePendingError(id, QStringLiteral("cleanup_failed"),
                                 QStringLiteral("Native engine destruction failed."));
            return;
        }
        transitions_.Clear();
        ++listenToken_;
        eventSink_.reset();
        calls_.clear();
        closedCalls_.clear();
        Value receipt = Value::map({
            {"schemaVersion", 1},
            {"requestId", requestId},
            {"operationId", QStringLiteral("dispose-%1").arg(requestId)},
            {"outcome", existed ? "completed" : "alreadyClosed"},
            {"completedAtMonotonicMicros", clock_->monotonicMicros()},
            {"postcondition",
             Value::map(
                 {{"callbackBarrierReached", true}, {"remainingObjects", 0}, {"sharedCaptureLeases", 0}})},
        });
        CompletePendingSuccess(id, std::move(receipt));
        if (restarted) disposed_ = false;
    });
}

void VexoWebRtcPlugin::snapshot(std::uint64_t id) {
    std::array<std::byte, abi::state_record::kSize> record{};
    bool live = false;
    if (loader_.coreApi() && engine_ != nullptr) {
        const std::uint32_t status = loader_.ReadState(engine_, record);
        live = status == abi::kStatusOk && readableStateRecord(record);
        // Describe reports what the read said of the engine: a failed read makes it unavailable,
        // while a record of a layout we do not know leaves the engine's own answer, 0.
        if (!live) engineStatus_ = static_cast<std::int32_t>(status);
    }
    Value backend = describe();
    Value reply =
        live ? liveAudioSnapshot(record, std::move(backend))
             : unavailableAudioSnapshot(++snapshotSequence_, clock_->monotonicMicros(), std::move(backend));
    dispatcher_.PostCompletion(
        [this, id, reply = std::move(reply)]() mutable { CompletePendingSuccess(id, std::move(reply)); });
}

void VexoWebRtcPlugin::microphone(std::uint64_t id, MicrophoneCommand command, std::uint64_t generation) {
    MicrophoneOutcome outcome = runMicrophoneCommand(loader_, engine_, command, generation);
    dispatcher_.PostCompletion([this, id, outcome = std::move(outcome)]() mutable {
        if (outcome.success) {
            CompletePendingSuccess(id, std::move(*outcome.success));
        } else {
            CompletePendingError(id, outcome.code, outcome.message);
        }
    });
}

}  // namespace vexo_webrtc
