#include "vexo_calling_integration/messages/vexo_call_message_correlator.h"

#include <gtest/gtest.h>

namespace vexo {
namespace {

CallSnapshot liveCall(const QString &id, CallState state = CallState::incoming) {
    return CallSnapshot({.callId = CallId(id),
                         .direction = CallDirection::incoming,
                         .state = state,
                         .target = CallTarget(QStringLiteral("sip:") + id + QStringLiteral("@pbx")),
                         .createdAt = DateTime::utc(2024, 1, 2, 10, 0, 0)});
}

CallingSnapshot snapshotOf(const std::vector<CallSnapshot> &calls) {
    return CallingSnapshot(1, RegistrationSnapshot{.state = RegistrationState::registered},
                           SignalingConnectionSnapshot{.state = SignalingConnectionState::connected},
                           std::nullopt, CallSnapshotMap(calls));
}

IncomingCallingMessage received(SignalingHeaders headers = {},
                                std::optional<SignalingDialogId> dialog = std::nullopt) {
    return IncomingCallingMessage({.id = QStringLiteral("m-1"),
                                   .sender = CallingMessageAddress(QStringLiteral("sip:pbx@pbx")),
                                   .body = QStringLiteral("{}"),
                                   .contentType = QStringLiteral("application/json"),
                                   .receivedAt = DateTime::utc(2024, 1, 2, 10, 0, 0),
                                   .headers = std::move(headers),
                                   .relatedDialog = std::move(dialog)});
}

SignalingHeaders callIdHeader(const char *value) {
    return SignalingHeaders({{QStringLiteral("Call-ID"), QStringList{QString::fromLatin1(value)}}});
}

VexoCallContext::Fields queueCall(const QString &id) {
    return {.callId = CallId(id),
            .purpose = VexoCallPurpose::queue,
            .target = CallTarget(QStringLiteral("sip:") + id + QStringLiteral("@pbx")),
            .awaitingRemoteParty = true};
}

VexoOfferingAgentMessage offering(std::optional<QString> queue = {}, std::optional<QString> phone = {}) {
    return {.envelope = {.action = VexoCallingMessageAction::offeringAgent},
            .agentId = QStringLiteral("agent-1"),
            .queue = std::move(queue),
            .phone = std::move(phone)};
}

std::string describe(const VexoCallCorrelationResult &result) {
    if (const auto *matched = std::get_if<VexoCallCorrelationMatched>(&result))
        return "matched " + matched->context.callId().value().toStdString();
    if (const auto *ambiguous = std::get_if<VexoCallCorrelationAmbiguous>(&result)) {
        std::string text = "ambiguous " + ambiguous->strategy.toStdString();
        for (const CallId &id : ambiguous->callIds) text += " " + id.value().toStdString();
        return text;
    }
    return "not found " + std::get<VexoCallCorrelationNotFound>(result).strategy.toStdString();
}

struct Row {
    const char *name;
    std::vector<VexoCallContext::Fields> contexts;
    VexoCallingMessage message;
    IncomingCallingMessage incoming;
    std::string expected;
};

TEST(VexoCallMessageCorrelator, DecidesByTheFirstStrategyThatApplies) {
    auto withInteraction = [](VexoCallContext::Fields fields, const char *interaction) {
        fields.interactionId = QString::fromLatin1(interaction);
        return fields;
    };
    auto withDialog = [](VexoCallContext::Fields fields, const char *callId) {
        fields.signalingDialog = SignalingDialogId(QString::fromLatin1(callId));
        return fields;
    };
    auto withQueue = [](VexoCallContext::Fields fields, const char *queue) {
        fields.queueId = QString::fromLatin1(queue);
        return fields;
    };
    auto withPhone = [](VexoCallContext::Fields fields, const char *phone) {
        fields.initialParty =
            VexoPartyReference{.kind = VexoPartyKind::external, .phone = QString::fromLatin1(phone)};
        return fields;
    };
    auto transferFrom = [](const char *fromId) {
        return VexoAttendedTransferCallDataMessage{
            .envelope = {.action = VexoCallingMessageAction::attendedTransferCallData},
            .fromId = QString::fromLatin1(fromId)};
    };
    auto withEnvelope = [](VexoOfferingAgentMessage message, VexoCallingMessageEnvelope envelope) {
        envelope.action = VexoCallingMessageAction::offeringAgent;
        message.envelope = std::move(envelope);
        return message;
    };
    const std::vector<Row> rows = {
        {"a related call id naming no live call is not found, whatever the interaction",
         {withInteraction(queueCall("c1"), "i-1")},
         withEnvelope(offering(),
                      {.interactionId = QStringLiteral("I-1"), .relatedCallId = QStringLiteral("gone")}),
         received(),
         "not found related_call_id"},
        {"the related call id, compared lower-cased",
         {queueCall("c1"), queueCall("c2")},
         withEnvelope(offering(), {.relatedCallId = QStringLiteral(" C2 ")}),
         received(),
         "matched c2"},
        {"the interaction id",
         {withInteraction(queueCall("c1"), "i-1"), withInteraction(queueCall("c2"), "i-2")},
         withEnvelope(offering(), {.interactionId = QStringLiteral("i-2")}),
         received(),
         "matched c2"},
        {"the envelope's signalling call id",
         {withDialog(queueCall("c1"), "sip-1"), withDialog(queueCall("c2"), "sip-2")},
         withEnvelope(offering(), {.signalingCallId = QStringLiteral("SIP-1")}),
         received(),
         "matched c1"},
        {"the received dialog's call id",
         {withDialog(queueCall("c1"), "sip-1"), withDialog(queueCall("c2"), "sip-2")},
         offering(),
         received({}, SignalingDialogId(QStringLiteral("sip-2"), QStringLiteral("a"), QStringLiteral("b"))),
         "matched c2"},
        {"a call-id header that names a live call",
         {withDialog(queueCall("c1"), "sip-1"), withDialog(queueCall("c2"), "sip-2")},
         offering(),
         received(callIdHeader("sip-2")),
         "matched c2"},
        {"a call-id header naming no live call falls through to the queue",
         {withQueue(queueCall("c1"), "q1"), withQueue(queueCall("c2"), "q2")},
         offering(QStringLiteral("Q2")),
         received(callIdHeader("elsewhere")),
         "matched c2"},
        {"a call-id header naming no live call falls through to the sender",
         {withPhone(queueCall("c1"), "100"),
          {.callId = CallId(QStringLiteral("c2")),
           .target = CallTarget(QStringLiteral("<sip:Op7@pbx;transport=ws>"))}},
         transferFrom("op7"),
         received(callIdHeader("elsewhere")),
         "matched c2"},
        {"the sender named by the connected party's agent id",
         {queueCall("c1"),
          [] {
              auto fields = queueCall("c2");
              fields.connectedParty =
                  VexoPartyReference{.kind = VexoPartyKind::user, .agentId = QStringLiteral("A-9")};
              return fields;
          }()},
         transferFrom(" a-9 "),
         received(),
         "matched c2"},
        {"a sender nobody names", {queueCall("c1")}, transferFrom("op7"), received(), "not found from_id"},
        {"the queue, also as the target's address",
         {withQueue(queueCall("c1"), "q1"), queueCall("c2")},
         offering(QStringLiteral("sip:c2@pbx")),
         received(),
         "matched c2"},
        {"an unknown queue falls through to the phone",
         {withPhone(queueCall("c1"), "+7 (900) 111"), withPhone(queueCall("c2"), "+7 900 222")},
         offering(QStringLiteral("q9"), QStringLiteral("+7900222")),
         received(),
         "matched c2"},
        {"two awaiting queue calls without queue or phone",
         {queueCall("c1"), queueCall("c2")},
         offering(),
         received(),
         "ambiguous unique_awaiting_queue_call"},
        {"only queue calls that still await their party",
         {queueCall("c1"),
          [] {
              auto fields = queueCall("c2");
              fields.awaitingRemoteParty = false;
              return fields;
          }()},
         offering(),
         received(),
         "matched c1"},
        {"a message about no call at all",
         {queueCall("c1")},
         VexoTalkMessage{.envelope = {.action = VexoCallingMessageAction::talk}},
         received(),
         "not found unsupported_message"},
        {"a call that ended is no candidate",
         {queueCall("ended"), queueCall("c2")},
         offering(),
         received(),
         "matched c2"},
    };
    const CallingSnapshot snapshot =
        snapshotOf({liveCall(QStringLiteral("c1")), liveCall(QStringLiteral("c2")),
                    liveCall(QStringLiteral("ended"), CallState::terminated)});
    const VexoCallMessageCorrelator correlator;
    for (const Row &row : rows) {
        std::vector<VexoCallContext> contexts;
        for (const auto &fields : row.contexts) contexts.emplace_back(fields);
        const auto result = correlator.correlate(contexts, row.message, snapshot, row.incoming);
        std::string text = describe(result);
        if (text.starts_with("ambiguous")) text = text.substr(0, text.find(' ', 10));
        EXPECT_EQ(text, row.expected) << row.name;
    }
}

TEST(VexoCallMessageCorrelator, AmbiguousCallsAreListedInTheOrderOfTheContexts) {
    const std::vector<VexoCallContext> contexts{VexoCallContext(queueCall("c2")),
                                                VexoCallContext(queueCall("c1"))};
    const auto result = VexoCallMessageCorrelator().correlate(
        contexts, offering(), snapshotOf({liveCall(QStringLiteral("c1")), liveCall(QStringLiteral("c2"))}),
        received());
    EXPECT_EQ(describe(result), "ambiguous unique_awaiting_queue_call c2 c1");
}

TEST(VexoCallMessageCorrelator, SipUserPartsAndPhonesAreNormalised) {
    EXPECT_EQ(vexoSipUserPart(QStringLiteral(" \"Op\" <sips:Op7@pbx;transport=ws> ")), QStringLiteral("op7"));
    EXPECT_EQ(vexoSipUserPart(QStringLiteral("op7;user=phone")), QStringLiteral("op7"));
    EXPECT_EQ(vexoSipUserPart(QStringLiteral("<sip:@pbx>")), std::nullopt);
    EXPECT_EQ(vexoNormalizedPhone(QStringLiteral(" +7 (900) 12-34*#_.X ")),
              QStringLiteral("+790012-34*#_.x"));
    EXPECT_EQ(vexoNormalizedPhone(QStringLiteral(" () ")), std::nullopt);
}

}  // namespace
}  // namespace vexo
