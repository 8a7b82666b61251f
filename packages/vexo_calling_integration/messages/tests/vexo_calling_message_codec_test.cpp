#include "vexo_calling_integration/messages/vexo_calling_message_codec.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/messages/tests/written_messages.h"

namespace vexo {
namespace {

const VexoCallingMessageCodec codec;

template <class M>
M decodeAs(const QString &body) {
    const auto message = codec.decode(body);
    if (!std::holds_alternative<M>(message)) {
        ADD_FAILURE() << "decoded as alternative " << message.index() << ": " << body.toStdString();
        return M{};
    }
    return std::get<M>(message);
}

TEST(VexoCallingMessageActionTest, ActionsAreWrittenByTheirTextAndReadByTheirWordInAnyCase) {
    EXPECT_EQ(actionText(VexoCallingMessageAction::sos), "SosMessage");
    EXPECT_EQ(actionText(VexoCallingMessageAction::talk), "talk");
    EXPECT_EQ(parseCallingMessageAction(QStringLiteral(" UpdateStatus ")),
              VexoCallingMessageAction::updateStatus);
    EXPECT_EQ(parseCallingMessageAction(QStringLiteral("ATTENDEDTRANSFERCALLDATA")),
              VexoCallingMessageAction::attendedTransferCallData);
    EXPECT_EQ(parseCallingMessageAction(QStringLiteral("unknown")), VexoCallingMessageAction::unknown);
    EXPECT_EQ(parseCallingMessageAction(std::nullopt), VexoCallingMessageAction::unknown);
    EXPECT_EQ(recognisedWord(VexoCallingMessageAction::unknown), std::nullopt);
}

TEST(VexoCallingMessageCodecTest, ASosWithOnlyItsActionHasEveryFieldAbsent) {
    const auto sos = decodeAs<VexoSosMessage>(R"({"Action":"SOSMessage"})");
    EXPECT_EQ(sos, VexoSosMessage{.envelope = {.action = VexoCallingMessageAction::sos}});
}

TEST(VexoCallingMessageCodecTest, RequiredFieldsThatAreBlankOrNullMakeTheMessageInvalid) {
    const std::pair<const char *, const char *> cases[] = {
        {R"({"action":"updatestatus","body":"null","state":" ","message_id":"m1"})",
         "UpdateStatus requires body/status or state."},
        {R"({"action":"OfferingAgent","body":null,"queue":"q1"})",
         "OfferingAgent requires a non-empty body/agent ID."},
        {R"({"action":"AttendedTransferCallData","fromId":"NULL"})",
         "AttendedTransferCallData requires from_id."},
        {R"({"action":"AnsweredChangeStatus","body":"","result":"  "})",
         "AnsweredChangeStatus requires body/result."},
    };
    for (const auto &[body, reason] : cases) {
        const auto message = decodeAs<VexoInvalidCallingMessage>(QString::fromUtf8(body));
        EXPECT_EQ(message.reason, reason);
        EXPECT_EQ(message.rawBody, body);
        EXPECT_NE(message.envelope.action, VexoCallingMessageAction::unknown) << body;
    }
    EXPECT_EQ(
        decodeAs<VexoInvalidCallingMessage>(R"({"action":"updatestatus","body":"null","message_id":" m1 "})")
            .envelope.messageId,
        "m1");
}

TEST(VexoCallingMessageCodecTest, TheRequestedStatusFollowsTheBodyThenTheState) {
    const std::pair<const char *, VexoRequestedOperatorStatus> cases[] = {
        {R"({"action":"UpdateStatus","state":"On Break"})", VexoRequestedOperatorStatus::onBreak},
        {R"({"action":"UpdateStatus","body":"status_available"})", VexoRequestedOperatorStatus::unknown},
        {R"({"action":"UpdateStatus","status":"STATUS_BLOCKED","state":"available"})",
         VexoRequestedOperatorStatus::blocked},
        {R"({"action":"UpdateStatus","body":"status_on_break","state":"blocked"})",
         VexoRequestedOperatorStatus::blocked},
        {R"({"action":"UpdateStatus","state":" not disturb "})", VexoRequestedOperatorStatus::notDisturb},
        {R"({"action":"UpdateStatus","state":"offline"})", VexoRequestedOperatorStatus::offline},
        {R"({"action":"UpdateStatus","state":"available"})", VexoRequestedOperatorStatus::available},
    };
    for (const auto &[body, expected] : cases) {
        EXPECT_EQ(decodeAs<VexoOperatorStatusMessage>(QString::fromUtf8(body)).requestedStatus(), expected)
            << body;
    }
}

TEST(VexoCallingMessageCodecTest, ValuesThatAreNotTextsReadAsTheirText) {
    EXPECT_EQ(decodeAs<VexoTalkMessage>(R"({"action":"talk","version":"2"})").envelope.version, 2);
    EXPECT_EQ(decodeAs<VexoTalkMessage>(R"({"action":"talk","version":2})").envelope.version, 2);
    EXPECT_EQ(decodeAs<VexoTalkMessage>(R"({"action":"talk","version":"two"})").envelope.version,
              std::nullopt);
    EXPECT_EQ(decodeAs<VexoTalkMessage>(R"({"action":"talk","version":2.5})").envelope.version, std::nullopt);
    const auto offer = decodeAs<VexoOfferingAgentMessage>(
        R"({"action":"offeringagent","body":1001,"phone":79123456789,"queue_id":true})");
    EXPECT_EQ(offer.agentId, "1001");
    EXPECT_EQ(offer.phone, "79123456789");
    EXPECT_EQ(offer.queue, "true");
    EXPECT_EQ(decodeAs<VexoSosMessage>(R"({"action":"sosmessage","phone":2.5})").phone, "2.5");
}

TEST(VexoCallingMessageCodecTest, BodiesThatAreNotObjectsAreInvalid) {
    const auto array = decodeAs<VexoInvalidCallingMessage>("[1,2]");
    EXPECT_EQ(array.reason, "The message payload must be a JSON object.");
    EXPECT_EQ(array.envelope, VexoCallingMessageEnvelope{});
    const auto empty = decodeAs<VexoInvalidCallingMessage>("");
    EXPECT_TRUE(empty.reason.startsWith("Invalid JSON: ")) << empty.reason.toStdString();
    EXPECT_GT(empty.reason.size(), QStringLiteral("Invalid JSON: ").size());
    EXPECT_TRUE(decodeAs<VexoInvalidCallingMessage>("{\"action\":").reason.startsWith("Invalid JSON: "));
    EXPECT_EQ(decodeAs<VexoUnknownCallingMessage>(R"({"action":"ping","message_id":"x"})").envelope.messageId,
              "x");
}

TEST(VexoCallingMessageCodecTest, TheTransferDataIsWrittenWithTheWiresSpellingAndReadWithEither) {
    const VexoAttendedTransferCallDataMessage message{
        .envelope = {.action = VexoCallingMessageAction::attendedTransferCallData},
        .fromId = "u1",
        .campaignId = QStringLiteral("c1"),
        .campaignLid = QStringLiteral("l1")};
    EXPECT_EQ(
        codec.encode(message),
        R"({"action":"AttendedTransferCallData","from_id":"u1","campaing_id":"c1","campaing_lid":"l1"})");
    const auto read = decodeAs<VexoAttendedTransferCallDataMessage>(
        R"({"action":"attendedtransfercalldata","fromId":"u1","campaign_id":"c1","campaignLid":"l1","sipId":"s"})");
    EXPECT_EQ(read.campaignId, "c1");
    EXPECT_EQ(read.campaignLid, "l1");
    EXPECT_EQ(read.toSipId, "s");
}

TEST(VexoCallingMessageCodecTest, AnAcknowledgementAlwaysCarriesItsBody) {
    const VexoOperatorStatusAcknowledgementMessage ack{
        .envelope = {.action = VexoCallingMessageAction::answeredChangeStatus, .version = 1}};
    EXPECT_EQ(codec.encode(ack), R"({"action":"AnsweredChangeStatus","version":1,"body":null})");
}

TEST(VexoCallingMessageCodecTest, SentAtIsWrittenToTheMillisecondAndMicrosecondsOnlyWhenSet) {
    const auto sentAt = [](const DateTime &at) {
        return codec
            .toJson(VexoSosMessage{.envelope = {.action = VexoCallingMessageAction::sos}, .sentAt = at})
            .at("sentAt")
            .get<std::string>();
    };
    EXPECT_EQ(sentAt(DateTime::utc(2026, 1, 2, 3, 4, 5)), "2026-01-02T03:04:05.000Z");
    EXPECT_EQ(sentAt(DateTime::utc(2026, 1, 2, 3, 4, 5, 6, 7)), "2026-01-02T03:04:05.006007Z");
    EXPECT_EQ(sentAt(DateTime::local(2026, 1, 2, 3, 4, 5, 600)), "2026-01-02T03:04:05.600");
    EXPECT_EQ(decodeAs<VexoSosMessage>(R"({"action":"sosmessage","sent_at":"yesterday"})").sentAt,
              std::nullopt);
    EXPECT_EQ(
        decodeAs<VexoSosMessage>(R"({"action":"sosmessage","sentAt":"2026-01-02T03:04:05.000Z"})").sentAt,
        DateTime::utc(2026, 1, 2, 3, 4, 5));
}

TEST(VexoCallingMessageCodecTest, EveryWrittenMessageReadsBackTheSame) {
    for (const auto &message : testing::writtenMessages()) {
        const QString body = codec.encode(message);
        EXPECT_EQ(codec.decode(body), message) << body.toStdString();
        EXPECT_TRUE(
            body.startsWith(QStringLiteral("{\"action\":\"") + actionText(envelopeOf(message).action)));
    }
}

}  // namespace
}  // namespace vexo
