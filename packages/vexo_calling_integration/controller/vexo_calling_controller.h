#pragma once

// Call control over the calling client: it folds the client's events into one view state (with the
// business context and display data of every call), raises issues, answers the calls the telephony
// side asks to be answered after a delay, enriches calls from the directory, and is the one way
// the screens act on calls.
//   - Calling events are handled one at a time in arrival order; each but a microphone level ends
//     in a refresh that publishes the new view state. A level only moves microphoneLevel().
//   - The three streams deliver asynchronously, in order, and drop what nobody listens to.
//     Construction publishes nothing: the first view state is read from viewState().
//   - Enrichments, the automatic answer and the operations are asynchronous; after every wait they
//     check that the controller is still live and read the client's snapshot again.
//   - dispose() (once) stops everything; afterwards nothing changes and nothing is published.
// UI thread only; the client and the directory must outlive it.
//
//     VexoCallingController controller(*client, directory);   // a RuntimeCallingClient
//     controller.viewStates().listen(lifetime, [&](const VexoCallingViewState &s) { show(s); });
//     const CallId id = co_await controller.startOutgoingCall(VexoOutgoingCallIntent::manual("2001"));

#include <QString>
#include <concepts>
#include <deque>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/scheduler.h"
#include "platform/async/serial_chain.h"
#include "platform/async/stream.h"
#include "platform/async/timer.h"
#include "vexo_calling/contracts/calling_client.h"
#include "vexo_calling/contracts/calling_session_limits.h"
#include "vexo_calling_integration/context/vexo_calling_directory.h"
#include "vexo_calling_integration/context/vexo_supervisor_spy_planner.h"
#include "vexo_calling_integration/controller/vexo_calling_controller_events.h"
#include "vexo_calling_integration/controller/vexo_calling_timing_accumulator.h"
#include "vexo_calling_integration/controller/vexo_calling_view_state_model.h"
#include "vexo_calling_integration/messages/vexo_attended_transfer_message_planner.h"
#include "vexo_calling_integration/messages/vexo_call_message_correlator.h"
#include "vexo_calling_integration/messages/vexo_calling_message_codec.h"

namespace vexo {

// The text a call is enriched for: the party's kind, its id (or, without one, its phone and SIP
// id), its customer id and the call's business ids, each trimmed and lower-cased, joined with "|".
// None when nothing but the kind is known: such a call is never looked up.
std::optional<QString> vexoCallEnrichmentKey(const VexoCallContext &context);

// An SOS to a supervisor, about the call of the context when one is given.
struct VexoSosMessageRequest {
    QString body = {};
    std::optional<VexoCallContext> context = {};
    QString messageId = {};
    QString operatorId = {};
    QString recipientId = {};
    QString requestId = {};
    DateTime sentAt = {};
};

class VexoCallingController final : public VexoCallingControllerEvents {
public:
    static inline const QString controlsRestrictedCode =
        QStringLiteral("calling.controls_restricted_after_signaling_loss");
    static inline const QString controlsRestrictedMessage = QStringLiteral(
        "SIP signaling was lost during an active call. Only call termination is available until the "
        "calling client is restarted.");
    static inline const QString directoryFailedCode =
        QStringLiteral("integration.directory_resolution_failed");
    static inline const QString partyDirectoryFailedMessage =
        QStringLiteral("Directory data could not be resolved for a call party.");
    static inline const QString campaignDirectoryFailedMessage =
        QStringLiteral("Directory campaign data could not be resolved.");
    static inline const QString autoAnswerFailedCode = QStringLiteral("integration.crm_auto_answer_failed");
    static inline const QString autoAnswerFailedMessage = QStringLiteral("CRM auto-answer failed.");
    static inline const QString remoteHoldCode = QStringLiteral("call.remote_hold_controlled_by_remote");
    static inline const QString remoteHoldMessage =
        QStringLiteral("A remotely held call can only be resumed by the remote side.");
    // A transfer that the far end refused; the failure's kind, message and details stay the client's.
    static inline const QString transferRejectedCode = QStringLiteral("call.transfer_rejected");

    static inline const QString messageInvalidCode = QStringLiteral("integration.message_invalid");
    static inline const QString messageStreamFailedCode = QStringLiteral("integration.message_stream_failed");
    static inline const QString messageStreamFailedMessage =
        QStringLiteral("The VEXO application message stream failed.");
    static inline const QString messageProcessingFailedCode =
        QStringLiteral("integration.message_processing_failed");
    static inline const QString messageProcessingFailedMessage =
        QStringLiteral("An VEXO application message could not be processed.");
    static inline const QString pendingRetryFailedCode =
        QStringLiteral("integration.pending_message_retry_failed");
    static inline const QString pendingRetryFailedMessage =
        QStringLiteral("Pending VEXO messages could not be retried.");
    static inline const QString transferFollowUpFailedCode =
        QStringLiteral("integration.transfer_follow_up_failed");
    static inline const QString transferFollowUpFailedMessage =
        QStringLiteral("The call was transferred, but participant data was not sent.");
    static inline const QString statusAckMissingCorrelationCode =
        QStringLiteral("integration.status_ack_missing_correlation");
    static inline const QString applicationMessageContentType =
        QStringLiteral("application/json; charset=utf-8");
    // Keys of messages already seen, and messages waiting for their call.
    static constexpr std::size_t seenMessageKeyLimit = 256;
    static constexpr std::size_t pendingMessageLimit = 64;
    static constexpr std::chrono::seconds pendingMessageLife{30};

    VexoCallingController(CallingClient &client, const CallingSessionLimitsSource &limits,
                          VexoCallingDirectory &directory);
    // Over a client that publishes its own limits (the runtime calling client).
    template <class Client>
    requires std::derived_from<Client, CallingClient> && std::derived_from<Client, CallingSessionLimitsSource>
    VexoCallingController(Client &client, VexoCallingDirectory &directory)
        : VexoCallingController(static_cast<CallingClient &>(client),
                                static_cast<const CallingSessionLimitsSource &>(client), directory) {}
    ~VexoCallingController() override;
    VexoCallingController(const VexoCallingController &) = delete;
    VexoCallingController &operator=(const VexoCallingController &) = delete;

    const VexoCallingViewState &viewState() const override { return state_; }
    async::Stream<VexoCallingViewState> viewStates() const override { return states_.stream(); }
    async::Stream<VexoCallingIssue> issues() const override { return issues_.stream(); }
    async::Stream<VexoCallingIntegrationEvent> integrationEvents() const override {
        return integrationEvents_.stream();
    }

    // The meter position, 0..1, and its changes (synchronous, only moves of more than 0.0001).
    double microphoneLevel() const { return model_.microphoneLevel(); }
    async::Stream<double> microphoneLevels() const { return model_.microphoneLevels(); }

    // The client the controller runs over, for what it does not wrap (its message channel).
    CallingClient &client() const { return client_; }
    // A copy, taken now.
    VexoCallContextMap callContexts() const { return contexts_; }
    const QString &accountLabel() const { return accountLabel_; }
    // Trimmed; empty becomes "-". A change refreshes.
    void setAccountLabel(const QString &label);

    // --- Operations: a refusal of the client reaches the caller as its CallingException ---

    async::Future<CallId> startOutgoingCall(VexoOutgoingCallIntent intent);
    // The listen-in call of the plan.
    async::Future<CallId> startSupervisorSpy(VexoSupervisorSpyPlan plan);
    // Selects the call once it is answered.
    async::Future<void> answerIncomingCall(CallId callId);
    // Declines the call.
    async::Future<void> rejectIncomingCall(CallId callId);
    async::Future<void> hangupCall(CallId callId);
    // Ends the only call that is active and not remotely held; nothing when there is not exactly one.
    async::Future<void> hangupActiveCall();
    // Holds an active call or resumes a held one; ignored while another toggle runs.
    async::Future<void> toggleHold(CallId callId);
    // The held call is transferred to the active one when there is exactly one of each.
    async::Future<void> transferHeldAndActiveCalls();
    async::Future<void> toggleMicrophoneMuted();
    async::Future<void> sendDtmf(CallId callId, QString tones);
    async::Future<void> sendDtmfToSelectedCall(QString tones);
    async::Future<void> setIncomingCallsBlocked(bool blocked);
    void selectCall(const CallId &callId);

    // --- Application messages to others ---

    // Answers a received status command to its manager. Fails with CallingException
    // "integration.status_ack_missing_correlation" when the command lacks a manager or request id;
    // the channel's failures pass through.
    async::Future<CallingMessageReceipt> sendStatusAcknowledgement(VexoOperatorStatusMessage command,
                                                                   QString operatorId);
    // Fails with ArgumentError "Must not be empty." naming the first blank of recipientId,
    // operatorId, body, messageId and requestId; the channel's failures pass through.
    async::Future<CallingMessageReceipt> sendSosMessage(VexoSosMessageRequest request);

    async::Future<void> dispose();

private:
    // A message that matched no single call yet, kept until its call appears or it expires.
    struct PendingMessage {
        VexoCallingMessage message;
        IncomingCallingMessage received;
        DateTime expiresAt;
    };
    void handleCallingEvent(const CallingEvent &event);
    void refresh();
    void emitIssue(VexoCallingIssue issue);
    void emitIntegrationIssue(const QString &code, const QString &message, const std::exception_ptr &error,
                              const std::optional<CallId> &callId);
    void emitIntegrationEvent(VexoCallingIntegrationEvent event);

    // Contexts, display information, answer-after timers and enrichments follow the snapshot.
    void synchronizeContexts(const CallingSnapshot &snapshot);
    void synchronizeAnswerAfter(const CallSnapshot &call, const VexoCallContext &context);
    void answerAfterFired(const CallId &callId);
    async::Future<void> answerAutomatically(CallId callId);

    void startEnrichmentIfDue(const CallId &callId);
    async::Future<void> enrich(CallId callId, QString key);
    async::Future<void> runEnrichment(CallId callId);
    // The party as the directory knows it, and whether the directory answered.
    async::Future<std::pair<VexoPartyReference, bool>> resolveParty(CallId callId, VexoPartyReference party);
    async::Future<std::optional<VexoResolvedCampaign>> resolveCampaign(VexoCallContext context);
    // False once disposed, or when the call has no context any more.
    bool stillEnriching(const CallId &callId) const;

    async::Future<void> runHoldToggle(CallId callId);
    async::Future<void> transfer(CallId primaryCallId, CallId consultationCallId);

    // Where application messages about calls join in: a message that waited for its call is tried
    // again once the calls changed, and a finished attended transfer tells the parties about it.
    void retryPendingMessages();
    async::Future<void> sendTransferFollowUp(std::optional<VexoCallContext> consultationContext,
                                             CallId primaryCallId,
                                             std::optional<VexoCallContext> primaryContext);

    // Received application messages, one piece of work at a time on the message chain.
    void enqueueIncomingMessage(const IncomingCallingMessage &received);
    void handleMessageStreamError(const async::AsyncError &error);
    async::Future<void> processChained(IncomingCallingMessage received);
    async::Future<void> processMessage(IncomingCallingMessage received);
    async::Future<void> retryChained();
    // Whether the message was applied to its call.
    async::Future<bool> correlateAndApply(VexoCallingMessage message, IncomingCallingMessage received,
                                          bool queue, bool report);
    async::Future<void> applyMessage(VexoCallContext matched, VexoCallingMessage message,
                                     IncomingCallingMessage received);
    async::Future<VexoCallContext> applyOfferingAgent(CallId callId, VexoCallContext current,
                                                      VexoOfferingAgentMessage message);
    async::Future<VexoCallContext> applyTransferData(CallId callId, VexoCallContext current,
                                                     VexoAttendedTransferCallDataMessage message);
    void queueMessage(const VexoCallingMessage &message, const IncomingCallingMessage &received);
    void dropExpiredMessages();
    void emitDisposition(const DateTime &at);

    async::Future<void> runDispose();

    CallingClient &client_;
    const CallingSessionLimitsSource &limits_;
    VexoCallingDirectory &directory_;
    async::Scheduler &scheduler_;
    QString accountLabel_ = QStringLiteral("-");

    async::StreamController<VexoCallingViewState> states_{async::Delivery::asynchronous};
    async::StreamController<VexoCallingIssue> issues_{async::Delivery::asynchronous};
    async::StreamController<VexoCallingIntegrationEvent> integrationEvents_{async::Delivery::asynchronous};

    VexoCallingViewStateModel model_;
    VexoCallContextMap contexts_;
    // The signalling metadata each context was last refreshed from.
    std::unordered_map<CallId, std::optional<CallSignalingMetadata>> appliedMetadata_;
    VexoCallDisplayInfoMap displayInfo_;
    std::unordered_map<CallId, async::Timer> answerAfterTimers_;
    std::unordered_set<CallId> answerAfterArmed_;
    std::unordered_map<CallId, QString> enrichmentKeys_;
    std::unordered_set<CallId> enrichmentsInFlight_;
    VexoCallingTimingAccumulator timing_;
    bool holdToggleInProgress_ = false;
    bool disposed_ = false;
    VexoCallingViewState state_;
    std::optional<async::Future<void>> disposal_;
    async::StreamSubscription eventsSubscription_;

    const VexoCallingMessageCodec codec_{};
    const VexoCallMessageCorrelator correlator_{};
    VexoAttendedTransferMessagePlanner planner_{[this] { return accountLabel_; },
                                                [this] { return scheduler_.now(); }};
    std::unordered_set<QString> seenMessageKeys_;
    std::deque<QString> seenMessageOrder_;
    std::deque<PendingMessage> pendingMessages_;
    async::SerialChain messageChain_;
    async::StreamSubscription messagesSubscription_;
    async::Alive alive_;
};

}  // namespace vexo
