#pragma once

// The calling controller over the real runtime calling client, which runs over the fake calling
// runtime and media engine, with the fake directory, on virtual time. Helpers script a call's life
// in a line each (an incoming call with the telephony side's headers, the far end's hold and BYE,
// an outgoing call's answer) and read back what the runtime was asked; the runtime's and the media
// engine's own scripts (failNext, holdNext, release) refuse or hold commands. Everything the
// controller publishes is collected in order.
//
//     CallingControllerHarness h;
//     h.startRegistered();
//     h.makeController();
//     const CallId id = h.incomingCall("c1", {.queueId = "q1", .answerAfter = 2});
//     h.scheduler.advance(2s);
//     h.commandTypes();   // {..., "answerIncomingCall"}

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "vexo_calling/application/runtime_calling_client.h"
#include "vexo_calling/contracts/testing/fake_calling_runtime.h"
#include "vexo_calling/contracts/testing/fake_incoming_call_ringer.h"
#include "vexo_calling/contracts/testing/fake_rtc_media_engine.h"
#include "vexo_calling_integration/controller/vexo_calling_controller.h"
#include "vexo_calling_integration/testing/fake_vexo_calling_directory.h"

namespace vexo::testing {

// The telephony side's headers of an incoming call; each given one is sent.
struct CallHeaders {
    std::optional<QString> queueId = {};
    std::optional<QString> campaignId = {};
    std::optional<QString> campaignLid = {};
    std::optional<QString> interactionId = {};
    std::optional<QString> outboundId = {};
    std::optional<QString> inboundId = {};
    std::optional<QString> customerId = {};
    std::optional<QString> parentUuidChannel = {};
    std::optional<QString> remotePartyId = {};
    std::optional<int> answerAfter = {};
    bool outboundCrm = false;

    SignalingHeaders toSignalingHeaders() const;
};

// What a received MESSAGE carries besides its body; each left out gets a plain default.
struct ReceivedMessage {
    std::optional<QString> id = {};
    QString from = QStringLiteral("sip:pbx@pbx.example");
    SignalingHeaders headers = {};
    std::optional<SignalingDialogId> dialog = {};
};

// A MESSAGE the client sent, as the runtime was asked for it.
struct SentMessage {
    QString target;
    QString contentType;
    QString body;
};

class CallingControllerHarness {
public:
    CallingControllerHarness();
    ~CallingControllerHarness();
    CallingControllerHarness(const CallingControllerHarness &) = delete;
    CallingControllerHarness &operator=(const CallingControllerHarness &) = delete;

    // Runs what is due now without moving time: held commands keep waiting.
    void flush();
    void startRegistered();
    // Builds the controller over the client as it is now and collects what it publishes.
    VexoCallingController &makeController();
    VexoCallingController &controller() { return *controller_; }
    bool hasController() const { return controller_ != nullptr; }
    // Disposes the controller and runs until that is done.
    void disposeController();

    // --- The far end ---
    CallId incomingCall(const QString &id, const CallHeaders &headers = {},
                        const QString &caller = QStringLiteral("sip:carol@pbx.example"));
    // The same call again with other headers (a re-sent INVITE or an UPDATE the worker reports).
    void changeHeaders(const CallId &callId, const CallHeaders &headers);
    void callerCancels(const CallId &callId);
    // The far end answers an outgoing call; its media becomes active.
    void farEndAnswers(const CallId &callId);
    // The far end holds or resumes the call by a re-INVITE.
    void farEndHolds(const CallId &callId, bool held);
    // The worker confirms our hold (or resume) in flight.
    void confirmHold(const CallId &callId, bool held);
    void farEndHangsUp(const CallId &callId);
    // Confirms every hold and resume the client is waiting for (it holds the other calls itself
    // when one more becomes active).
    void confirmPendingHolds();

    // --- Shortcuts through the controller ---
    CallId activeIncomingCall(const QString &id, const CallHeaders &headers = {});
    CallId activeOutgoingCall(const QString &destination);
    // An active call held by us.
    CallId heldCall(const QString &id);

    // --- Application messages ---
    // A MESSAGE reaches the client's message channel, then what is due runs.
    void receiveMessage(const QString &body, const ReceivedMessage &options = {});
    // The receiving side fails: an error on the channel's incoming stream.
    void failMessageStream(const QString &message = QStringLiteral("worker lost"));
    // Every MESSAGE sent, in order.
    std::vector<SentMessage> sentMessages() const;
    // The next MESSAGE waits for answerHeldMessage() or failHeldMessage() (or times out after 120 s).
    void holdNextMessage() { runtime.holdNext(QStringLiteral("sendMessage")); }
    void answerHeldMessage();
    void failHeldMessage(CallingFailure failure);
    // The next MESSAGE is answered with that final status.
    void answerNextMessageWith(int statusCode) { runtime.answerNextMessageWith(statusCode); }
    void failNextMessage(CallingFailure failure) {
        runtime.failNext(QStringLiteral("sendMessage"), std::move(failure));
    }

    // --- What the client was asked ---
    QStringList commandTypes() const;
    // Each command of the type as "key=value ..." in the order asked.
    QStringList commands(const QString &type) const;
    std::optional<IncomingCallAdmissionPolicy> lastAdmissionPolicy() const;
    std::optional<CallSnapshot> call(const CallId &callId) const;
    std::optional<CallState> state(const CallId &callId) const;

    // The card of a call in the controller's current view state, or none.
    const VexoCallCardSnapshot *card(const CallId &callId) const;

    template <class T>
    static std::string outcome(const async::Future<T> &future) {
        if (!future.isCompleted()) return "pending";
        if (future.hasError()) return async::errorText(future.error().exception).toStdString();
        return "success";
    }
    // The failure of a finished operation; empty code when it did not fail with a CallingException.
    template <class T>
    static CallingFailure failureOf(const async::Future<T> &future) {
        if (future.hasError()) {
            try {
                std::rethrow_exception(future.error().exception);
            } catch (const CallingException &exception) {
                return exception.failure();
            } catch (...) {
            }
        }
        return CallingFailure(QString(), CallingFailureKind::internal, QString());
    }

    // Declared first: destroyed last, after everything that runs on it.
    async::FakeScheduler scheduler;
    FakeCallingRuntime runtime;
    FakeRtcMediaEngine *media = nullptr;
    FakeIncomingCallRinger *ringer = nullptr;
    FakeVexoCallingDirectory directory;
    std::shared_ptr<RuntimeCallingClient> client;

    std::vector<VexoCallingViewState> states;
    std::vector<VexoCallingIssue> issues;
    std::vector<VexoCallingIntegrationEvent> events;

private:
    CallSignalingEvent next(const CallId &callId, CallSignalingState state);
    void push(CallSignalingEvent event);

    std::unique_ptr<VexoCallingController> controller_;
    async::Lifetime listening_;
    qint64 sequence_ = 0;
    qint64 receivedCount_ = 0;
};

}  // namespace vexo::testing
