#pragma once

// A RuntimeCallingClient over the fake runtime, media engine and ringer, on virtual time, with the
// steps that bring calls to the states the call tests start from:
//
//     CallClientFixture f;
//     f.startRegistered();
//     const CallId id = f.activeOutgoingCall();
//     f.push(id, CallSignalingState::terminated, {.endReason = CallEndReason::remoteHangup});
//
// flush() runs what is due now and never moves time, so held commands keep waiting.

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "vexo_calling/application/runtime_calling_client.h"
#include "vexo_calling/contracts/testing/fake_calling_runtime.h"
#include "vexo_calling/contracts/testing/fake_incoming_call_ringer.h"
#include "vexo_calling/contracts/testing/fake_rtc_media_engine.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"

namespace vexo::testing {

// The optional fields of a signalling event, for push().
struct EventFields {
    std::optional<SessionDescription> remoteDescription = {};
    std::optional<int> statusCode = {};
    std::optional<QString> reason = {};
    std::optional<CallEndReason> endReason = {};
    std::optional<CallingFailure> failure = {};
    std::optional<CallSignalingMetadata> signalingMetadata = {};
    std::optional<CallTarget> remoteTarget = {};
    std::optional<qint64> remoteOfferCSeq = {};
    std::optional<bool> remotelyHeld = {};
};

inline SessionDescription remoteOffer() {
    return {SessionDescriptionType::offer, FakeRtcMediaEngine::sdpWithDirection(QStringLiteral("sendrecv"))};
}

inline SessionDescription remoteAnswer() {
    return {SessionDescriptionType::answer, FakeRtcMediaEngine::sdpWithDirection(QStringLiteral("sendrecv"))};
}

inline CallTarget bob() {
    return CallTarget(QStringLiteral("sip:bob@pbx.example"), QStringLiteral("Bob"));
}

class CallClientFixture {
public:
    explicit CallClientFixture(
        std::unique_ptr<FakeIncomingCallRinger> ownRinger = std::make_unique<FakeIncomingCallRinger>()) {
        ringer = ownRinger.get();
        client = RuntimeCallingClient::create(
            [this](const RtcMediaEngineConfiguration &) {
                auto engine = std::make_unique<FakeRtcMediaEngine>();
                media = engine.get();
                return engine;
            },
            [this](const CallingDiagnostic &diagnostic) { diagnostics.push_back(diagnostic); },
            std::move(ownRinger), runtime);
        subscription =
            client->events().listen([this](const CallingEvent &event) { events.push_back(event); });
    }

    // Every failure the client let go unobserved is a fault of its own (the tests observe theirs).
    ~CallClientFixture() {
        scheduler.flushMicrotasks();
        for (const async::AsyncError &error : scheduler.uncaughtErrors())
            ADD_FAILURE() << "uncaught: " << async::errorText(error.exception).toStdString();
    }
    CallClientFixture(const CallClientFixture &) = delete;
    CallClientFixture &operator=(const CallClientFixture &) = delete;

    void flush() { scheduler.advance(std::chrono::microseconds(0)); }

    void startRegistered(CallingConfiguration configuration = sampleCallingConfiguration()) {
        auto started = client->start(std::move(configuration));
        flush();
        ASSERT_TRUE(started.hasValue()) << outcome(started);
    }

    CallingConfiguration configurationWith(
        MicrophoneControlPolicy microphone,
        ActiveCallSignalingLossPolicy loss = ActiveCallSignalingLossPolicy::restrictUntilRestart) {
        auto fields = sampleCallingConfigurationFields();
        fields.microphoneControlPolicy = microphone;
        fields.activeCallSignalingLossPolicy = loss;
        return CallingConfiguration(fields);
    }

    void push(const CallId &callId, CallSignalingState state, EventFields fields = {}) {
        runtime.pushCallEvent(CallSignalingEvent{.sequence = ++sequence_,
                                                 .occurredAt = scheduler.now(),
                                                 .callId = callId,
                                                 .state = state,
                                                 .remoteDescription = std::move(fields.remoteDescription),
                                                 .statusCode = fields.statusCode,
                                                 .reason = std::move(fields.reason),
                                                 .endReason = fields.endReason,
                                                 .failure = std::move(fields.failure),
                                                 .signalingMetadata = std::move(fields.signalingMetadata),
                                                 .remoteTarget = std::move(fields.remoteTarget),
                                                 .remoteOfferCSeq = fields.remoteOfferCSeq,
                                                 .remotelyHeld = fields.remotelyHeld});
        flush();
    }

    // An outgoing call the runtime has accepted: `inviting`.
    CallId outgoingCall() {
        auto started = client->startOutgoingCall(bob(), OutgoingCallOptions());
        flush();
        if (!started.hasValue()) {
            ADD_FAILURE() << "startOutgoingCall: " << outcome(started);
            throw StateError(QStringLiteral("no outgoing call"));
        }
        return started.value();
    }

    // Dialog confirmed and media active.
    CallId activeOutgoingCall() {
        const CallId callId = outgoingCall();
        push(callId, CallSignalingState::confirmed, {.remoteDescription = remoteAnswer(), .statusCode = 200});
        media->emitState(callId, RtcMediaState::active);
        flush();
        EXPECT_EQ(state(callId), CallState::active);
        return callId;
    }

    // The worker's confirmation of the hold (or resume) in flight for the call.
    void confirmHold(const CallId &callId, bool held, bool remotelyHeld = false) {
        push(callId, held ? CallSignalingState::held : CallSignalingState::resumed,
             {.remoteDescription = remoteAnswer(),
              .statusCode = 200,
              .reason = QStringLiteral("OK"),
              .remotelyHeld = remotelyHeld});
    }

    // A hold or resume run to its end through its confirmation.
    void holdFully(const CallId &callId, bool held) {
        auto holding = client->setCallHeld(callId, held);
        flush();
        confirmHold(callId, held);
        if (!holding.hasValue()) ADD_FAILURE() << "setCallHeld: " << outcome(holding);
    }

    // Dialog confirmed, media active, then held by us.
    CallId heldOutgoingCall() {
        const CallId callId = activeOutgoingCall();
        holdFully(callId, true);
        EXPECT_EQ(state(callId), CallState::held);
        return callId;
    }

    CallId incomingCall(const QString &id = QStringLiteral("incoming-1")) {
        const CallId callId(id);
        push(callId, CallSignalingState::incoming,
             {.remoteDescription = remoteOffer(),
              .remoteTarget = CallTarget(QStringLiteral("sip:carol@pbx.example"))});
        EXPECT_EQ(state(callId), CallState::incoming);
        return callId;
    }

    CallSnapshot call(const CallId &callId) const {
        auto found = client->snapshot().callById(callId);
        if (!found) {
            ADD_FAILURE() << "no call " << callId.value().toStdString();
            throw StateError(QStringLiteral("no call"));
        }
        return *found;
    }
    CallState state(const CallId &callId) const { return call(callId).state(); }
    bool exists(const CallId &callId) const { return client->snapshot().callById(callId).has_value(); }

    // The failure an operation failed with; a test failure when it did something else.
    template <class T>
    CallingFailure failureOf(const async::Future<T> &future) {
        flush();
        if (future.hasError()) {
            try {
                std::rethrow_exception(future.error().exception);
            } catch (const CallingException &exception) {
                return exception.failure();
            } catch (...) {
                ADD_FAILURE() << "not a CallingException: " << outcome(future);
            }
        } else {
            ADD_FAILURE() << "expected a failure, got " << outcome(future);
        }
        return CallingFailure(QString(), CallingFailureKind::internal, QString());
    }

    template <class T>
    static std::string outcome(const async::Future<T> &future) {
        if (!future.isCompleted()) return "pending";
        if (future.hasError()) return async::errorText(future.error().exception).toStdString();
        return "success";
    }

    std::vector<CallingFailureEvent> failureEvents() const {
        std::vector<CallingFailureEvent> found;
        for (const CallingEvent &event : events) {
            if (const auto *failure = std::get_if<CallingFailureEvent>(&event)) found.push_back(*failure);
        }
        return found;
    }
    QStringList failureCodes() const {
        QStringList codes;
        for (const CallingFailureEvent &event : failureEvents()) codes.append(event.failure.code());
        return codes;
    }
    template <class E>
    int countOf() const {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [](const CallingEvent &event) {
            return std::holds_alternative<E>(event);
        }));
    }

    // The commands of one type after `from`, each as "<callId or ->: key=value ...".
    QStringList commands(const QString &type) const {
        QStringList found;
        for (const FakeCallingRuntime::Command &command : runtime.commands()) {
            if (command.type != type) continue;
            QStringList values;
            for (const auto &[key, value] : command.values)
                values.append(key + u'=' + (value.isString() ? value.asString() : value.debugText()));
            found.append(values.join(u' '));
        }
        return found;
    }
    int countCommands(const QString &type) const { return static_cast<int>(commands(type).size()); }

    int countMediaCalls(const QString &prefix) const {
        return static_cast<int>(
            std::count_if(media->calls().begin(), media->calls().end(),
                          [&prefix](const QString &call) { return call.startsWith(prefix); }));
    }

    QStringList diagnosticMessages(CallingDiagnosticCategory category) const {
        QStringList found;
        for (const CallingDiagnostic &diagnostic : diagnostics) {
            if (diagnostic.category == category) found.append(diagnostic.message);
        }
        return found;
    }

    // Declared first: destroyed last, after everything that runs on it.
    async::FakeScheduler scheduler;
    FakeCallingRuntime runtime;
    FakeRtcMediaEngine *media = nullptr;
    FakeIncomingCallRinger *ringer = nullptr;
    std::vector<CallingDiagnostic> diagnostics;
    std::shared_ptr<RuntimeCallingClient> client;
    std::vector<CallingEvent> events;
    async::StreamSubscription subscription;

private:
    qint64 sequence_ = 0;
};

}  // namespace vexo::testing
