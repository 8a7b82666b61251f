#include "vexo_calling_vexo_webrtc/vexo_rtc_media_engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "platform/engine/platform_exception.h"
#include "platform/errors/errors.h"
#include "vexo_calling/contracts/calling_failure.h"
#include "vexo_calling/media/rtc_audio_media_policy.h"
#include "vexo_calling/media/sdp/normalize_remote_sdp.h"
#include "vexo_calling/media/sdp/sdp_direction.h"
#include "vexo_calling_vexo_webrtc/to_calling_session_description.h"
#include "vexo_webrtc/vexo_webrtc_exceptions.h"
#include "vexo_webrtc/vexo_webrtc_native.h"

namespace vexo {

namespace {

constexpr std::size_t maxCalls = 8;
// The plugin's and our wall clocks may disagree by this much; a level is shown for at most the
// freshness limit after its samples were taken, counting that uncertainty.
constexpr qint64 clockUncertaintyMicros = 20'000;
constexpr qint64 freshnessLimitMicros = 500'000;
constexpr std::chrono::seconds summaryInterval{5};

struct CallContext {
    QString callRef;
    async::Completer<void> creation;
    std::optional<qint64> callGeneration;
    std::optional<QString> sourceRef;
    std::optional<qint64> sourceGeneration;
    bool muted = false;
    qint64 completedAtMonotonicMicros = 0;
    // The capture-level meter: what was shown and accepted last, and the outcomes counted since the
    // last summary.
    qint64 lastLevelSequence = 0;
    qint64 lastSampleSequence = 0;
    async::Timer levelTimer;
    async::Timer summaryTimer;
    std::vector<std::pair<QString, qint64>> summaryCounts;
    qint64 negativeDeliveryDeltas = 0;
    std::optional<qint64> minDeliveryDeltaMicros;
    std::optional<qint64> maxDeliveryDeltaMicros;
    bool levelPublished = false;
    std::optional<QString> senderRef;
    bool held = false;
    std::optional<bool> pendingHeld;
    bool closing = false;
    async::Future<void> close;
};

using Context = std::shared_ptr<CallContext>;

CallingException failureOf(QString code, CallingFailureKind kind, QString message) {
    return CallingException(CallingFailure(std::move(code), kind, std::move(message)));
}

CallingException disposedFailure() {
    return failureOf("media.vexo_engine_disposed", CallingFailureKind::invalidState,
                     "The VEXO media engine is disposed.");
}

CallingException cancelledByClose() {
    return failureOf("media.operation_cancelled_by_close", CallingFailureKind::canceled,
                     "Media operation was cancelled by call or engine closure.");
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Detail values as the failure's details carry them: plain text, not a debug rendering.
QString detailText(const value::Value &value) {
    switch (value.kind()) {
        case value::Value::Kind::string:
            return value.asString();
        case value::Value::Kind::boolean:
            return boolText(value.asBool());
        case value::Value::Kind::integer:
            return QString::number(value.asInt());
        case value::Value::Kind::floating:
            return QString::number(value.asDouble());
        case value::Value::Kind::null:
            return QStringLiteral("null");
        default:
            return value.debugText();
    }
}

// The name of an error's type, as the backend check reports the cause of an unreachable plugin.
QString typeNameOf(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const VexoWebRtcProtocolException &) {
        return QStringLiteral("VexoWebRtcProtocolException");
    } catch (const VexoWebRtcNativeException &) {
        return QStringLiteral("VexoWebRtcNativeException");
    } catch (const engine::MissingPluginException &) {
        return QStringLiteral("MissingPluginException");
    } catch (const engine::PlatformException &) {
        return QStringLiteral("PlatformException");
    } catch (const CallingException &) {
        return QStringLiteral("CallingException");
    } catch (const ArgumentError &) {
        return QStringLiteral("ArgumentError");
    } catch (const StateError &) {
        return QStringLiteral("StateError");
    } catch (const FormatError &) {
        return QStringLiteral("FormatError");
    } catch (const TimeoutError &) {
        return QStringLiteral("TimeoutError");
    } catch (const Error &) {
        return QStringLiteral("Error");
    } catch (...) {
        return QStringLiteral("Object");
    }
}

CallingFailure mediaFailureOf(const std::exception_ptr &error, const QString &operation) {
    try {
        std::rethrow_exception(error);
    } catch (const CallingException &calling) {
        return calling.failure();
    } catch (const VexoWebRtcNativeException &native) {
        const QString code = native.code().startsWith(QLatin1String("media."))
                                 ? native.code()
                                 : QStringLiteral("media.vexo_native_") + native.code();
        const value::Value *retryable = native.details().find(QStringLiteral("retryable"));
        const bool recoverable =
            (retryable && retryable->kind() == value::Value::Kind::boolean && retryable->asBool()) ||
            native.code() == QLatin1String("deadline_exceeded");
        TextMap details{{"operation", operation}};
        for (const auto &[key, entry] : native.details()) details.insert(key, detailText(entry));
        return CallingFailure(code, mediaFailureKindForCode(native.code()), native.message(), recoverable,
                              std::move(details));
    } catch (...) {
        return CallingFailure(QStringLiteral("media.vexo_") + operation + QStringLiteral(".failed"),
                              CallingFailureKind::media, "The VEXO native WebRTC operation failed.", false,
                              TextMap{{"operation", operation}, {"error", async::errorText(error)}});
    }
}

VexoWebRtcSessionDescription toNative(const SessionDescription &description, bool normalize) {
    return VexoWebRtcSessionDescription(
        description.type() == SessionDescriptionType::offer ? VexoWebRtcSessionDescriptionType::offer
                                                            : VexoWebRtcSessionDescriptionType::answer,
        normalize ? normalizeRemoteSdp(description.sdp()) : description.sdp());
}

RtcNativeAudioTransitionKind summarisedKind(const VexoWebRtcAudioTransition &t) {
    using Kind = RtcNativeAudioTransitionKind;
    switch (t.kind) {
        case VexoWebRtcTransitionKind::capture:
        case VexoWebRtcTransitionKind::captureLevel:
            return Kind::capture;
        case VexoWebRtcTransitionKind::adm:
            if (t.state.startsWith(QLatin1String("playout"))) return Kind::playout;
            if (t.state.startsWith(QLatin1String("recording"))) return Kind::recording;
            return Kind::failure;
        case VexoWebRtcTransitionKind::route:
            return Kind::route;
        case VexoWebRtcTransitionKind::sender:
            return Kind::binding;
        case VexoWebRtcTransitionKind::operation:
            return Kind::operation;
        case VexoWebRtcTransitionKind::backend:
            return Kind::backend;
        case VexoWebRtcTransitionKind::peerConnection:
            if (t.state == QLatin1String("closed")) return Kind::closed;
            if (t.state == QLatin1String("failed")) return Kind::failure;
            return Kind::operation;
        case VexoWebRtcTransitionKind::gap:
            return Kind::gap;
        case VexoWebRtcTransitionKind::unknown:
            return Kind::failure;
    }
    return Kind::failure;
}

// An operation touches several generations at once; it is about one only when all it names agree.
std::optional<qint64> summarisedGeneration(const VexoWebRtcAudioTransition &t) {
    switch (t.kind) {
        case VexoWebRtcTransitionKind::capture:
        case VexoWebRtcTransitionKind::captureLevel:
            return t.sourceGeneration;
        case VexoWebRtcTransitionKind::route:
            return t.routeGeneration;
        case VexoWebRtcTransitionKind::sender:
            return t.senderGeneration;
        case VexoWebRtcTransitionKind::peerConnection:
            return t.callGeneration;
        case VexoWebRtcTransitionKind::operation: {
            std::optional<qint64> shared;
            for (const auto &generation :
                 {t.sourceGeneration, t.trackGeneration, t.senderGeneration, t.routeGeneration}) {
                if (!generation) continue;
                if (shared && *shared != *generation) return std::nullopt;
                shared = generation;
            }
            return shared;
        }
        default:
            return std::nullopt;
    }
}

RtcNativeAudioTransition summarisedTransition(const VexoWebRtcAudioTransition &t,
                                              std::optional<CallId> callId) {
    QString detail = wireName(t.kind) + ':' + t.state;
    if (t.unavailableReason) detail += ':' + wireName(*t.unavailableReason);
    if (t.operationId) detail += ':' + *t.operationId;
    return RtcNativeAudioTransition{summarisedKind(t), std::move(callId), summarisedGeneration(t),
                                    std::move(detail), async::Scheduler::current().now()};
}

template <class T>
async::Future<async::Future<T>> settledOf(async::Future<T> future) {
    async::Completer<async::Future<T>> completer;
    auto result = completer.future();
    future.onComplete([completer](const async::Future<T> &done) mutable { completer.complete(done); });
    return result;
}

}  // namespace

struct VexoRtcMediaEngine::State {
    explicit State(engine::BinaryMessenger &messenger) : native(messenger) {}

    VexoWebRtcNative native;
    async::StreamController<RtcMediaEvent> events{async::Delivery::asynchronous};
    async::StreamController<RtcNativeAudioTransition> audioTransitions{async::Delivery::asynchronous};
    // Held for the engine's whole life: the plugin keeps one sink, and what it reports about calls
    // must not be lost between operations.
    async::StreamSubscription transitionSubscription;
    bool transitionsStarted = false;
    std::optional<async::Future<VexoWebRtcBackendInfo>> describe;
    qint64 describeRound = 0;
    // Shared by dispose and the end of the plugin's stream.
    async::Future<void> audioTransitionsClosed;
    async::Future<void> disposal;
    bool disposed = false;
    bool sharedAudioCapture = false;
    std::vector<std::pair<CallId, Context>> contexts;
    RtcAudioMediaPolicy policy;
    qint64 callRefCounter = 0;

    Context find(const CallId &callId) const {
        for (const auto &[id, context] : contexts)
            if (id == callId) return context;
        return nullptr;
    }
    bool isCurrent(const CallId &callId, const Context &context) const { return find(callId) == context; }
    void removeIfCurrent(const CallId &callId, const Context &context) {
        for (auto it = contexts.begin(); it != contexts.end(); ++it) {
            if (it->first == callId && it->second == context) {
                contexts.erase(it);
                return;
            }
        }
    }

    void publish(RtcMediaEvent event) {
        if (!events.isClosed()) events.add(std::move(event));
    }
    void publishState(const CallId &callId, RtcMediaState state) {
        publish(RtcMediaStateChangedEvent{{async::Scheduler::current().now(), callId}, state});
    }

    // ---- the capture-level meter ----

    void publishLevel(const CallId &callId, double level, MicrophoneLevelQuality quality) {
        if (disposed || events.isClosed()) return;
        events.add(RtcMicrophoneLevelChangedEvent{{async::Scheduler::current().now(), callId},
                                                  level,
                                                  quality == MicrophoneLevelQuality::measured
                                                      ? MicrophoneLevelSource::mediaSource
                                                      : MicrophoneLevelSource::suppressed,
                                                  quality});
    }

    // A call whose levels never passed the identity check has nothing shown, so nothing to take back.
    void resetCaptureLevel(const CallId &callId, const Context &context, MicrophoneLevelQuality quality) {
        context->levelTimer.cancel();
        if (context->levelPublished) publishLevel(callId, 0, quality);
    }

    void resetEveryCaptureLevel() {
        for (const auto &[callId, context] : std::vector(contexts))
            resetCaptureLevel(callId, context, MicrophoneLevelQuality::unavailable);
    }

    void recordOutcome(const CallId &callId, const Context &context, const QString &outcome,
                       std::optional<qint64> deliveryDelta = std::nullopt) {
        auto counted = std::find_if(context->summaryCounts.begin(), context->summaryCounts.end(),
                                    [&](const auto &entry) { return entry.first == outcome; });
        if (counted == context->summaryCounts.end()) {
            context->summaryCounts.emplace_back(outcome, 1);
        } else {
            ++counted->second;
        }
        if (deliveryDelta) {
            if (*deliveryDelta < 0) ++context->negativeDeliveryDeltas;
            if (!context->minDeliveryDeltaMicros || *deliveryDelta < *context->minDeliveryDeltaMicros)
                context->minDeliveryDeltaMicros = deliveryDelta;
            if (!context->maxDeliveryDeltaMicros || *deliveryDelta > *context->maxDeliveryDeltaMicros)
                context->maxDeliveryDeltaMicros = deliveryDelta;
        }
        if (!context->summaryTimer.isActive()) {
            context->summaryTimer = async::Scheduler::current().schedule(
                summaryInterval, [weak = self, weakContext = std::weak_ptr(context), callId] {
                    const auto s = weak.lock();
                    const Context context = weakContext.lock();
                    if (s && context) s->flushCaptureSummary(callId, context);
                });
        }
    }

    void flushCaptureSummary(const CallId &callId, const Context &context) {
        context->summaryTimer.cancel();
        if (context->summaryCounts.empty()) return;
        if (!disposed && !events.isClosed()) {
            TextMap details;
            for (const auto &[outcome, count] : context->summaryCounts)
                details.insert(outcome, QString::number(count));
            details.insert("negativeDeliveryDeltas", QString::number(context->negativeDeliveryDeltas));
            if (context->minDeliveryDeltaMicros)
                details.insert("minDeliveryDeltaMicros", QString::number(*context->minDeliveryDeltaMicros));
            if (context->maxDeliveryDeltaMicros)
                details.insert("maxDeliveryDeltaMicros", QString::number(*context->maxDeliveryDeltaMicros));
            details.insert("clockUncertaintyMicros", QString::number(clockUncertaintyMicros));
            events.add(RtcMediaDiagnosticEvent{{async::Scheduler::current().now(), callId},
                                               "media.vexo_capture_meter.summary",
                                               RtcMediaDiagnosticSeverity::info,
                                               std::move(details)});
        }
        context->summaryCounts.clear();
        context->negativeDeliveryDeltas = 0;
        context->minDeliveryDeltaMicros.reset();
        context->maxDeliveryDeltaMicros.reset();
    }

    // ---- the plugin's transitions ----

    // The call a transition names, by the plugin's reference and generation; a closing call no
    // longer has one.
    std::optional<std::pair<CallId, Context>> callOf(const VexoWebRtcAudioTransition &t) const {
        if (!t.callRef || !t.callGeneration) return std::nullopt;
        for (const auto &[callId, context] : contexts)
            if (context->callRef == *t.callRef && context->callGeneration == t.callGeneration &&
                !context->closing)
                return std::pair{callId, context};
        return std::nullopt;
    }

    void startAudioTransitions() {
        if (disposed || transitionsStarted) return;
        transitionsStarted = true;
        transitionSubscription = native.audioTransitions().listen(
            [weak = self](const VexoWebRtcAudioTransition &t) {
                if (const auto s = weak.lock()) s->handleAudioTransition(t);
            },
            [weak = self](const async::AsyncError &error) {
                if (const auto s = weak.lock()) s->handleAudioTransitionError(error);
            },
            [weak = self] {
                if (const auto s = weak.lock()) s->handleAudioTransitionDone();
            });
    }

    void handleAudioTransition(const VexoWebRtcAudioTransition &t) {
        if (disposed || audioTransitions.isClosed()) return;
        if (t.kind == VexoWebRtcTransitionKind::captureLevel) {
            captureLevelStep(t);
            return;
        }
        const auto call = callOf(t);
        if (t.kind == VexoWebRtcTransitionKind::capture && t.state == QLatin1String("failed"))
            captureFailed(t, call);
        if (call && t.kind == VexoWebRtcTransitionKind::peerConnection) {
            if (t.state == QLatin1String("connected")) {
                publishState(call->first, RtcMediaState::active);
            } else if (t.state == QLatin1String("failed")) {
                // The calling client decides what becomes of the call.
                publish(RtcMediaFailureEvent{
                    {async::Scheduler::current().now(), call->first},
                    CallingFailure(QStringLiteral("media.vexo_peer_") + t.state, CallingFailureKind::media,
                                   QStringLiteral("Native WebRTC peer connection ") + t.state + '.')});
            }
        }
        audioTransitions.add(summarisedTransition(t, call ? std::optional(call->first) : std::nullopt));
    }

    // A microphone that dies mid-call is otherwise seen only as silence at the far end. The call it
    // names fails; a shared capture names no call, and every call fed by that source fails with it.
    // As for a failed peer connection, the calling client decides what becomes of the calls.
    void captureFailed(const VexoWebRtcAudioTransition &t,
                       const std::optional<std::pair<CallId, Context>> &call) {
        std::vector<std::pair<CallId, Context>> fed;
        if (call) {
            fed.push_back(*call);
        } else if (t.sourceGeneration) {
            for (const auto &[callId, context] : contexts)
                if (!context->closing && context->callGeneration &&
                    context->sourceGeneration == t.sourceGeneration)
                    fed.emplace_back(callId, context);
        }
        TextMap details;
        if (t.unavailableReason) details.insert("unavailableReason", wireName(*t.unavailableReason));
        if (t.sourceGeneration) details.insert("sourceGeneration", QString::number(*t.sourceGeneration));
        for (const auto &[callId, context] : fed) {
            resetCaptureLevel(callId, context, MicrophoneLevelQuality::unavailable);
            publish(RtcMediaFailureEvent{
                {async::Scheduler::current().now(), callId},
                CallingFailure(QStringLiteral("media.vexo_capture_failed"), CallingFailureKind::media,
                               QStringLiteral("Native microphone capture failed."), false, details)});
        }
    }

    void handleAudioTransitionError(const async::AsyncError &error) {
        if (disposed || audioTransitions.isClosed()) return;
        resetEveryCaptureLevel();
        audioTransitions.addError(error);
    }

    void handleAudioTransitionDone() {
        resetEveryCaptureLevel();
        closeAudioTransitions().ignore();
    }

    async::Future<void> closeAudioTransitions() {
        if (!audioTransitionsClosed.isValid()) audioTransitionsClosed = audioTransitions.close();
        return audioTransitionsClosed;
    }

    void captureLevelStep(const VexoWebRtcAudioTransition &t) {
        const auto call = callOf(t);
        if (!call || call->second->closing) return;
        const auto &[callId, context] = *call;
        if (context->sourceRef != t.sourceRef || !context->sourceGeneration ||
            context->sourceGeneration != t.sourceGeneration || t.sequence <= context->lastLevelSequence) {
            recordOutcome(callId, context, "identityOrOrder");
            return;
        }
        context->levelPublished = true;
        context->lastLevelSequence = t.sequence;
        if (context->muted || context->held || context->pendingHeld == true ||
            t.state == QLatin1String("suppressed")) {
            recordOutcome(callId, context, "suppressed");
            resetCaptureLevel(callId, context, MicrophoneLevelQuality::suppressed);
            return;
        }
        std::optional<qint64> delta;
        if (t.deliveryTimeUnixMicros)
            delta = async::Scheduler::current().now().microsecondsSinceEpoch() - *t.deliveryTimeUnixMicros;
        const qint64 age = delta ? *delta + clockUncertaintyMicros : -1;
        const qint64 sampleAge = t.sampleAgeMicros.value_or(-1);
        const bool valid = t.state == QLatin1String("measured") && t.captureLevel &&
                           std::isfinite(*t.captureLevel) && *t.captureLevel >= 0 && *t.captureLevel <= 1 &&
                           t.sampleSequence && t.sampleStartMicros && t.sampleTimeMicros &&
                           *t.sampleStartMicros >= context->completedAtMonotonicMicros &&
                           *t.sampleTimeMicros >= *t.sampleStartMicros && t.sampleAgeMicros &&
                           *t.sampleAgeMicros >= 0 && delta;
        if (!valid) {
            recordOutcome(callId, context, "invalidSample", delta);
            resetCaptureLevel(callId, context, MicrophoneLevelQuality::unavailable);
            return;
        }
        if (age < 0) {
            recordOutcome(callId, context, "clockJump", delta);
            resetCaptureLevel(callId, context, MicrophoneLevelQuality::unavailable);
            return;
        }
        if (age + sampleAge > freshnessLimitMicros - 1) {
            recordOutcome(callId, context, "expired", delta);
            resetCaptureLevel(callId, context, MicrophoneLevelQuality::unavailable);
            return;
        }
        if (*t.sampleSequence <= context->lastSampleSequence) {
            recordOutcome(callId, context, "repeatedSample", delta);
            return;
        }
        recordOutcome(callId, context, "accepted", delta);
        context->lastSampleSequence = *t.sampleSequence;
        context->levelTimer.cancel();
        publishLevel(callId, *t.captureLevel, MicrophoneLevelQuality::measured);
        context->levelTimer = async::Scheduler::current().schedule(
            async::Duration(freshnessLimitMicros - age - sampleAge),
            [weak = self, weakContext = std::weak_ptr(context), callId] {
                const auto s = weak.lock();
                const Context context = weakContext.lock();
                if (s && context && !s->disposed && s->isCurrent(callId, context))
                    s->resetCaptureLevel(callId, context, MicrophoneLevelQuality::unavailable);
            });
    }

    // Publishes the failure an error of `operation` makes and returns it as the operation's error,
    // with the stack the original error arrived with.
    async::AsyncError funnel(const CallId &callId, const QString &operation, const async::AsyncError &error) {
        const CallingFailure failure = mediaFailureOf(error.exception, operation);
        publish(RtcMediaFailureEvent{{async::Scheduler::current().now(), callId}, failure});
        return async::AsyncError{std::make_exception_ptr(CallingException(failure)), error.stackTrace};
    }

    template <class T>
    async::Future<T> guarded(CallId callId, QString operation, async::Future<T> section,
                             std::function<void(bool failed)> before = {}) {
        async::Completer<T> completer;
        auto result = completer.future();
        section.onComplete([this, keep = self.lock(), completer, callId = std::move(callId),
                            operation = std::move(operation),
                            before = std::move(before)](const async::Future<T> &done) mutable {
            if (before) before(done.hasError());
            if (done.hasError()) {
                completer.completeError(funnel(callId, operation, done.error()));
            } else if constexpr (std::is_void_v<T>) {
                completer.complete();
            } else {
                completer.complete(done.value());
            }
        });
        return result;
    }

    Context lookUpLive(const CallId &callId) const {
        if (disposed) throw disposedFailure();
        Context context = find(callId);
        if (!context)
            throw failureOf("media.call_not_found", CallingFailureKind::notFound,
                            QStringLiteral("Media for call %1 does not exist.").arg(callId.value()));
        if (context->closing)
            throw failureOf("media.call_closing", CallingFailureKind::canceled,
                            QStringLiteral("Media for call %1 is closing.").arg(callId.value()));
        return context;
    }

    Context createContext(const CallId &callId) {
        if (contexts.size() >= maxCalls)
            throw failureOf("media.trial_call_capacity", CallingFailureKind::unsupported,
                            "Native multi-call trial capacity reached.");
        if (find(callId))
            throw failureOf("media.call_exists", CallingFailureKind::invalidState,
                            QStringLiteral("Media already exists for call %1.").arg(callId.value()));
        auto context = std::make_shared<CallContext>();
        context->callRef = QString::number(++callRefCounter);
        contexts.emplace_back(callId, context);
        return context;
    }

    static qint64 generationOf(const Context &context) {
        if (!context->callGeneration) throw StateError("Native call creation has not completed.");
        return *context->callGeneration;
    }

    void applyReceipt(const CallId &callId, const Context &context, const VexoWebRtcOperationReceipt &receipt,
                      bool closingReceipt) {
        if (disposed || !isCurrent(callId, context) || (context->closing && !closingReceipt))
            throw cancelledByClose();
        if (receipt.callRef != context->callRef || receipt.callGeneration != context->callGeneration)
            throw VexoWebRtcProtocolException(
                QStringLiteral(
                    "Stale native completion for %1 generation %2; expected %3 for %4 generation %5")
                    .arg(receipt.callRef)
                    .arg(receipt.callGeneration)
                    .arg(context->callRef, callId.value(),
                         context->callGeneration ? QString::number(*context->callGeneration)
                                                 : QStringLiteral("null")));
        const auto &post = receipt.postcondition;
        if (receipt.sourceRef) context->sourceRef = receipt.sourceRef;
        if (post.sourceGeneration) context->sourceGeneration = post.sourceGeneration;
        if (post.mutedPreference) context->muted = *post.mutedPreference;
        if (receipt.senderRef) context->senderRef = receipt.senderRef;
        context->completedAtMonotonicMicros = receipt.completedAtMonotonicMicros;
        resetCaptureLevel(callId, context,
                          context->muted || post.held == true ? MicrophoneLevelQuality::suppressed
                                                              : MicrophoneLevelQuality::unavailable);
        if (!closingReceipt && post.peerConnectionState == QStringLiteral("connected"))
            publishState(callId, RtcMediaState::active);
    }

    std::weak_ptr<State> self;
};

namespace {

using State = VexoRtcMediaEngine::State;

async::Future<void> backendCheck(std::shared_ptr<State> s, QString operation) {
    if (s->disposed) throw disposedFailure();
    if (!s->describe) {
        s->describe = s->native.describeBackend();
        ++s->describeRound;
    }
    const qint64 round = s->describeRound;
    const async::Future<VexoWebRtcBackendInfo> described = co_await settledOf(*s->describe);
    if (described.hasError()) {
        const std::exception_ptr error = described.error().exception;
        if (s->describeRound == round) s->describe.reset();
        throw CallingException(
            CallingFailure("media.vexo_native_engine_unavailable", CallingFailureKind::media,
                           "The VEXO native WebRTC backend is unavailable.", false,
                           TextMap{{"operation", operation}, {"causeType", typeNameOf(error)}}));
    }
    if (s->disposed) throw disposedFailure();
    const VexoWebRtcBackendInfo &info = described.value();
    if (!info.nativeEngineLinked || info.availability != VexoWebRtcBackendAvailability::available) {
        TextMap details{{"operation", operation},
                        {"platform", info.platform},
                        {"implementation", info.implementation},
                        {"availability", wireName(info.availability)},
                        {"sharedAudioCapture", boolText(s->sharedAudioCapture)},
                        {"unavailableReason", info.unavailableReason ? wireName(*info.unavailableReason)
                                                                     : QStringLiteral("unspecified")}};
        // The only account of a library that would not load is the system's own text.
        if (info.loadError) details.insert("loadError", *info.loadError);
        throw CallingException(CallingFailure(
            "media.vexo_native_engine_unavailable", CallingFailureKind::media,
            "The VEXO native WebRTC engine is not linked or available.", false, std::move(details)));
    }
    if (!s->sharedAudioCapture)
        throw failureOf("media.trial_shared_capture_required", CallingFailureKind::unsupported,
                        "The multi-call trial requires shared microphone capture.");
    const bool lifecycle = info.capabilities.contains(QStringLiteral("experimentalMultiCall")) ||
                           (info.capabilities.contains(QStringLiteral("callCommands")) &&
                            info.capabilities.contains(QStringLiteral("sdpNegotiation")));
    if (!lifecycle)
        throw failureOf("media.vexo_call_lifecycle_unavailable", CallingFailureKind::unsupported,
                        "The native engine does not yet support audio calls.");
}

// The creating receipt is the first the context sees; a close that arrived meanwhile is carried out
// here, since the close itself waited for this creation and has no generation to send.
async::Future<SessionDescription> applyCreation(std::shared_ptr<State> s, CallId callId, Context context,
                                                VexoWebRtcDescriptionResult result) {
    const VexoWebRtcOperationReceipt &receipt = result.receipt;
    if (receipt.callRef != context->callRef)
        throw VexoWebRtcProtocolException(QStringLiteral("Native receipt belongs to %1, expected %2")
                                              .arg(receipt.callRef, context->callRef));
    context->callGeneration = receipt.callGeneration;
    context->sourceRef = receipt.sourceRef;
    context->sourceGeneration = receipt.postcondition.sourceGeneration;
    context->completedAtMonotonicMicros = receipt.completedAtMonotonicMicros;
    context->muted = receipt.postcondition.mutedPreference.value_or(false);
    context->senderRef = receipt.senderRef;
    if (!context->closing && !s->disposed) {
        if (receipt.postcondition.peerConnectionState == QStringLiteral("connected"))
            s->publishState(callId, RtcMediaState::active);
        co_return toCallingSessionDescription(result.description);
    }
    if (!s->disposed) {
        const VexoWebRtcOperationReceipt closed =
            co_await s->native.close(context->callRef, *context->callGeneration);
        s->applyReceipt(callId, context, closed, true);
        if (s->isCurrent(callId, context)) {
            s->removeIfCurrent(callId, context);
            s->publishState(callId, RtcMediaState::closed);
        }
        throw failureOf("media.create_cancelled_by_close", CallingFailureKind::canceled,
                        "Media creation was cancelled by close or dispose.");
    }
    throw failureOf("media.create_cancelled_by_dispose", CallingFailureKind::canceled,
                    "Media creation was cancelled by engine disposal.");
}

async::Future<SessionDescription> creationSection(std::shared_ptr<State> s, CallId callId, Context context,
                                                  QString operation,
                                                  std::optional<SessionDescription> remoteOffer) {
    co_await backendCheck(s, operation);
    s->publishState(callId, RtcMediaState::preparing);
    std::optional<VexoWebRtcDescriptionResult> result;
    if (remoteOffer) {
        result.emplace(co_await s->native.createAnswer(context->callRef, toNative(*remoteOffer, true),
                                                       s->sharedAudioCapture));
    } else {
        result.emplace(co_await s->native.createOffer(context->callRef, s->sharedAudioCapture));
    }
    const SessionDescription created = co_await applyCreation(s, callId, context, std::move(*result));
    co_return created;
}

async::Future<SessionDescription> create(std::shared_ptr<State> s, CallId callId, QString operation,
                                         std::optional<SessionDescription> remoteOffer) {
    Context context = s->createContext(callId);
    return s->guarded<SessionDescription>(
        callId, operation, creationSection(s, callId, context, operation, std::move(remoteOffer)),
        [s, callId, context](bool failed) {
            if (failed && !context->callGeneration) s->removeIfCurrent(callId, context);
            if (!context->creation.isCompleted()) context->creation.complete();
        });
}

async::Future<void> restoreSection(std::shared_ptr<State> s, CallId callId, Context context, bool held) {
    const VexoWebRtcOperationReceipt receipt =
        co_await s->native.restoreHeldDirection(context->callRef, State::generationOf(context), held);
    s->applyReceipt(callId, context, receipt, false);
    context->held = held;
    context->pendingHeld.reset();
}

async::Future<void> restore(std::shared_ptr<State> s, CallId callId, bool held) {
    Context context;
    try {
        context = s->lookUpLive(callId);
    } catch (...) {
        return async::Future<void>::failed(std::current_exception());
    }
    return s->guarded<void>(callId, "restoreHeldDirection", restoreSection(s, callId, context, held));
}

const auto sdpOf = [](const SessionDescription &description) { return description.sdp(); };
const auto withSdp = [](const SessionDescription &description, const QString &sdp) {
    return SessionDescription(description.type(), sdp);
};

async::Future<void> reofferAnswerSection(std::shared_ptr<State> s, CallId callId, Context context,
                                         std::function<void()> ensureCurrent, bool held,
                                         SessionDescription localOffer, SessionDescription remoteAnswer) {
    const QString offered = sdpAudioDirection(localOffer.sdp());
    if (offered != (held ? QStringLiteral("sendonly") : QStringLiteral("sendrecv")))
        throw failureOf("media.local_reoffer_not_pending", CallingFailureKind::invalidState,
                        "The expected local SDP re-offer is not pending.");
    const QString answered = sdpAudioDirection(remoteAnswer.sdp());
    if (!isCompatibleAnswerDirection(answered, offered))
        throw failureOf("media.reoffer_answer_direction_invalid", CallingFailureKind::protocol,
                        QStringLiteral("Remote SDP answer direction %1 is invalid for %2.")
                            .arg(answered, held ? QStringLiteral("hold") : QStringLiteral("resume")));
    const qint64 generation = State::generationOf(context);
    if (ensureCurrent) ensureCurrent();
    const VexoWebRtcOperationReceipt receipt = co_await s->native.applyReofferAnswer(
        context->callRef, generation, held, toNative(localOffer, false), toNative(remoteAnswer, true));
    if (ensureCurrent) ensureCurrent();
    s->applyReceipt(callId, context, receipt, false);
    context->held = held;
    context->pendingHeld.reset();
}

async::Future<void> closeSteps(std::shared_ptr<State> s, CallId callId, Context context) {
    context->closing = true;
    s->flushCaptureSummary(callId, context);
    s->resetCaptureLevel(callId, context, MicrophoneLevelQuality::suppressed);
    co_await context->creation.future();
    if (s->disposed || !s->isCurrent(callId, context) || !context->callGeneration) co_return;
    co_await s->guarded<void>(
        callId, "close", [](std::shared_ptr<State> s, CallId callId, Context context) -> async::Future<void> {
            const VexoWebRtcOperationReceipt receipt =
                co_await s->native.close(context->callRef, *context->callGeneration);
            s->applyReceipt(callId, context, receipt, true);
            s->removeIfCurrent(callId, context);
            s->publishState(callId, RtcMediaState::closed);
        }(s, callId, context));
}

async::Future<void> disposeSteps(std::shared_ptr<State> s) {
    for (const auto &[id, context] : std::vector(s->contexts)) s->flushCaptureSummary(id, context);
    s->disposed = true;
    for (const auto &[id, context] : s->contexts) {
        context->closing = true;
        context->levelTimer.cancel();
    }
    std::optional<async::AsyncError> failure;
    const async::Future<VexoWebRtcEngineDisposeReceipt> disposed =
        co_await settledOf(s->native.disposeEngine());
    if (disposed.hasError()) {
        failure = disposed.error();
    } else {
        s->contexts.clear();
    }
    co_await s->transitionSubscription.cancel();
    co_await s->closeAudioTransitions();
    co_await s->events.close();
    if (failure) std::rethrow_exception(failure->exception);
}

template <class T>
async::Future<T> earlyFailure() {
    return async::Future<T>::failed(std::current_exception());
}

}  // namespace

VexoRtcMediaEngine::VexoRtcMediaEngine(engine::BinaryMessenger &messenger)
    : state_(std::make_shared<State>(messenger)) {
    state_->self = state_;
    // The plugin keeps one sink, so the engine listens for its whole life, whoever listens here.
    state_->audioTransitions.setOnListen([weak = state_->self] {
        if (const auto s = weak.lock()) s->startAudioTransitions();
    });
    state_->startAudioTransitions();
}

VexoRtcMediaEngine::~VexoRtcMediaEngine() = default;

async::Stream<RtcMediaEvent> VexoRtcMediaEngine::events() const {
    return state_->events.stream();
}

async::Stream<RtcNativeAudioTransition> VexoRtcMediaEngine::audioTransitions() const {
    return state_->audioTransitions.stream();
}

void VexoRtcMediaEngine::setSharedAudioCapture(bool shared) {
    ensureNotDisposed();
    if (!state_->contexts.empty() && shared != state_->sharedAudioCapture)
        throw failureOf("media.audio_capture_mode_in_use", CallingFailureKind::invalidState,
                        "Audio capture mode cannot change while calls exist.");
    state_->sharedAudioCapture = shared;
}

void VexoRtcMediaEngine::ensureNotDisposed() const {
    if (state_->disposed) throw disposedFailure();
}

async::Future<SessionDescription> VexoRtcMediaEngine::createOffer(CallId callId) {
    try {
        ensureNotDisposed();
        return create(state_, std::move(callId), "createOffer", std::nullopt);
    } catch (...) {
        return earlyFailure<SessionDescription>();
    }
}

async::Future<SessionDescription> VexoRtcMediaEngine::createAnswer(CallId callId,
                                                                   SessionDescription remoteOffer) {
    try {
        ensureNotDisposed();
        requireSessionDescriptionType(remoteOffer, SessionDescriptionType::offer);
        return create(state_, std::move(callId), "createAnswer", std::move(remoteOffer));
    } catch (...) {
        return earlyFailure<SessionDescription>();
    }
}

async::Future<void> VexoRtcMediaEngine::applyRemoteDescription(CallId callId,
                                                               SessionDescription description) {
    try {
        Context context = state_->lookUpLive(callId);
        return state_->guarded<void>(
            callId, "applyRemoteDescription",
            [](std::shared_ptr<State> s, CallId callId, Context context,
               SessionDescription description) -> async::Future<void> {
                const VexoWebRtcOperationReceipt receipt = co_await s->native.applyRemoteDescription(
                    context->callRef, State::generationOf(context), toNative(description, true));
                s->applyReceipt(callId, context, receipt, false);
            }(state_, callId, context, std::move(description)));
    } catch (...) {
        return earlyFailure<void>();
    }
}

async::Future<SessionDescription> VexoRtcMediaEngine::answerRemoteOffer(CallId callId,
                                                                        SessionDescription remoteOffer) {
    try {
        Context context = state_->lookUpLive(callId);
        requireSessionDescriptionType(remoteOffer, SessionDescriptionType::offer);
        const bool held = context->held;
        auto s = state_;
        auto nativeStep = [s, callId, context, remoteOffer]() -> async::Future<SessionDescription> {
            return [](std::shared_ptr<State> s, CallId callId, Context context,
                      SessionDescription remoteOffer) -> async::Future<SessionDescription> {
                const VexoWebRtcDescriptionResult result = co_await s->native.answerRemoteOffer(
                    context->callRef, State::generationOf(context), toNative(remoteOffer, true));
                s->applyReceipt(callId, context, result.receipt, false);
                co_return toCallingSessionDescription(result.description);
            }(s, callId, context, remoteOffer);
        };
        auto rollback = [s, callId, context] { return restore(s, callId, context->held); };
        return state_->guarded<SessionDescription>(
            callId, "answerRemoteOffer",
            s->policy.prepareRemoteOfferAnswer(nativeStep, sdpOf, withSdp, rollback, remoteOffer.sdp(),
                                               held));
    } catch (...) {
        return earlyFailure<SessionDescription>();
    }
}

async::Future<SessionDescription> VexoRtcMediaEngine::createReoffer(CallId callId, bool held) {
    try {
        Context context = state_->lookUpLive(callId);
        if (held == context->held)
            throw failureOf(
                "media.hold_state_unchanged", CallingFailureKind::invalidState,
                QStringLiteral("Call %1 is already %2.")
                    .arg(callId.value(), held ? QStringLiteral("held") : QStringLiteral("active")));
        auto s = state_;
        auto nativeStep = [s, callId, context, held]() -> async::Future<SessionDescription> {
            return [](std::shared_ptr<State> s, CallId callId, Context context,
                      bool held) -> async::Future<SessionDescription> {
                const VexoWebRtcDescriptionResult result =
                    co_await s->native.createReoffer(context->callRef, State::generationOf(context), held);
                s->applyReceipt(callId, context, result.receipt, false);
                context->pendingHeld = held;
                co_return toCallingSessionDescription(result.description);
            }(s, callId, context, held);
        };
        auto rollback = [s, callId, context] { return restore(s, callId, context->held); };
        return state_->guarded<SessionDescription>(
            callId, "createReoffer", s->policy.prepareHoldOffer(nativeStep, sdpOf, withSdp, rollback, held));
    } catch (...) {
        return earlyFailure<SessionDescription>();
    }
}

async::Future<void> VexoRtcMediaEngine::applyReofferAnswer(CallId callId, std::function<void()> ensureCurrent,
                                                           bool held, SessionDescription localOffer,
                                                           SessionDescription remoteAnswer) {
    try {
        Context context = state_->lookUpLive(callId);
        if (context->pendingHeld != held)
            throw failureOf("media.local_reoffer_not_pending", CallingFailureKind::invalidState,
                            "The expected local SDP re-offer is not pending.");
        requireSessionDescriptionType(localOffer, SessionDescriptionType::offer);
        requireSessionDescriptionType(remoteAnswer, SessionDescriptionType::answer);
        return state_->guarded<void>(
            callId, "applyReofferAnswer",
            reofferAnswerSection(state_, callId, context, std::move(ensureCurrent), held,
                                 std::move(localOffer), std::move(remoteAnswer)));
    } catch (...) {
        return earlyFailure<void>();
    }
}

async::Future<void> VexoRtcMediaEngine::restoreHeldDirection(CallId callId, bool held) {
    return restore(state_, std::move(callId), held);
}

async::Future<void> VexoRtcMediaEngine::setMuted(CallId callId, bool muted) {
    try {
        Context context = state_->lookUpLive(callId);
        return state_->guarded<void>(
            callId, "setMuted",
            [](std::shared_ptr<State> s, CallId callId, Context context, bool muted) -> async::Future<void> {
                const VexoWebRtcOperationReceipt receipt =
                    co_await s->native.setMuted(context->callRef, State::generationOf(context), muted);
                s->applyReceipt(callId, context, receipt, false);
            }(state_, callId, context, muted));
    } catch (...) {
        return earlyFailure<void>();
    }
}

async::Future<void> VexoRtcMediaEngine::close(CallId callId) {
    if (state_->disposed) return async::Future<void>::failed(std::make_exception_ptr(disposedFailure()));
    Context context = state_->find(callId);
    if (!context) return async::Future<void>::completed();
    if (!context->close.isValid()) context->close = closeSteps(state_, std::move(callId), context);
    return context->close;
}

async::Future<void> VexoRtcMediaEngine::dispose() {
    if (!state_->disposal.isValid()) state_->disposal = disposeSteps(state_);
    return state_->disposal;
}

RtcMediaEngineFactory vexoRtcMediaEngineFactory(engine::BinaryMessenger &messenger) {
    return [&messenger](const RtcMediaEngineConfiguration &) -> std::unique_ptr<RtcMediaEngine> {
        return std::make_unique<VexoRtcMediaEngine>(messenger);
    };
}

}  // namespace vexo
