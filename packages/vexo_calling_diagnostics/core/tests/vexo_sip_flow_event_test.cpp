#include "vexo_calling_diagnostics/core/vexo_sip_flow_event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vexo {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

const DateTime at = DateTime::utc(2026, 3, 4, 10, 20, 30);

CallingDiagnostic sipRecord(const QString &message) {
    return CallingDiagnostic{.occurredAt = at,
                             .severity = CallingDiagnosticSeverity::trace,
                             .category = CallingDiagnosticCategory::sip,
                             .message = message};
}

// What the runtime reports for a frame: the direction, the first line, a line feed and the frame.
CallingDiagnostic frameRecord(const QString &direction, const QString &frame) {
    return sipRecord(direction + " " + frame.section(QStringLiteral("\r\n"), 0, 0).trimmed() + "\n" + frame);
}

QString sdpInvite(const QString &startLine, const QString &body, bool withContentType = true) {
    return startLine + "\r\nVia: SIP/2.0/WSS x;branch=z9hG4bK1\r\n" +
           (withContentType ? QStringLiteral("Content-Type: application/sdp\r\n") : QString()) + "\r\n" +
           body;
}

const QString audioBody = QStringLiteral(
    "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\na=sendonly\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111 0\r\na=rtpmap:111 opus/48000/2\r\na=rtpmap:0 PCMU/8000\r\n"
    "a=sendrecv\r\na=setup:actpass\r\na=candidate:1 1 udp 1 10.0.0.1 5000 typ host\r\n"
    "a=candidate:2 1 udp 1 10.0.0.2 5002 typ host\r\n");

TEST(SipFlowEvent, OnlyFramesInTheRuntimesFormGiveEvents) {
    EXPECT_EQ(sipFlowEventFromDiagnostic(sipRecord("Incoming SIP MESSAGE received from sip:7001@pbx.")),
              std::nullopt);
    EXPECT_EQ(sipFlowEventFromDiagnostic(sipRecord("outgoing REGISTER sip:pbx SIP/2.0\nREGISTER")),
              std::nullopt);
    EXPECT_EQ(sipFlowEventFromDiagnostic(sipRecord("OUTGOING")), std::nullopt);
    auto record = frameRecord("OUTGOING", "REGISTER sip:pbx SIP/2.0\r\nCSeq: 1 REGISTER\r\n\r\n");
    record.category = CallingDiagnosticCategory::transport;
    EXPECT_EQ(sipFlowEventFromDiagnostic(record), std::nullopt);
}

TEST(SipFlowEvent, SplitsTheStartLineFromTheFrame) {
    const auto lone = sipFlowEventFromDiagnostic(sipRecord("OUTGOING REGISTER sip:pbx SIP/2.0"));
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->direction, VexoSipDirection::outgoing);
    EXPECT_EQ(lone->startLine, "REGISTER sip:pbx SIP/2.0");
    EXPECT_EQ(lone->rawText, "REGISTER sip:pbx SIP/2.0");
    EXPECT_EQ(lone->sdp, std::nullopt);
    EXPECT_EQ(lone->occurredAt, at);

    const auto blank = sipFlowEventFromDiagnostic(sipRecord("INCOMING SIP/2.0 200 OK\n  \r\n\t"));
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->direction, VexoSipDirection::incoming);
    EXPECT_EQ(blank->startLine, "SIP/2.0 200 OK");
    EXPECT_EQ(blank->rawText, "SIP/2.0 200 OK");

    const auto frame = sipFlowEventFromDiagnostic(sipRecord(
        "INCOMING  SIP/2.0 401 Unauthorized \n SIP/2.0 401 Unauthorized\r\nCSeq: 1 REGISTER\r\n\r\n"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->startLine, "SIP/2.0 401 Unauthorized");
    EXPECT_EQ(frame->rawText, "SIP/2.0 401 Unauthorized\r\nCSeq: 1 REGISTER");
}

TEST(SipFlowEvent, SummarisesTheAudioSdpOfAnOfferAndAnAnswer) {
    const auto offer = sipFlowEventFromDiagnostic(
        frameRecord("OUTGOING", sdpInvite("INVITE sip:7001@pbx SIP/2.0", audioBody)));
    ASSERT_TRUE(offer);
    ASSERT_TRUE(offer->sdp);
    EXPECT_EQ(offer->sdp->kind, VexoSdpKind::offer);
    EXPECT_EQ(offer->sdp->direction, VexoSdpDirection::sendrecv);
    EXPECT_THAT(offer->sdp->codecs, ElementsAre("opus/48000/2", "PCMU/8000"));
    EXPECT_THAT(offer->sdp->audioPort, Optional(QString("9")));
    EXPECT_THAT(offer->sdp->setup, Optional(QString("actpass")));
    EXPECT_EQ(offer->sdp->candidateCount, 2);

    const auto answer =
        sipFlowEventFromDiagnostic(frameRecord("INCOMING", sdpInvite("SIP/2.0 200 OK", audioBody)));
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->sdp);
    EXPECT_EQ(answer->sdp->kind, VexoSdpKind::answer);
    EXPECT_EQ(answer->sdp->codecs, offer->sdp->codecs);
}

struct SdpRow {
    const char *name;
    QString message;
    std::optional<VexoSdpSummary> expected;
    friend void PrintTo(const SdpRow &row, std::ostream *os) { *os << row.name; }
};

VexoSdpSummary summary(VexoSdpDirection direction, QStringList codecs, std::optional<QString> port,
                       std::optional<QString> setup = {}, int candidates = 0,
                       VexoSdpKind kind = VexoSdpKind::offer) {
    return VexoSdpSummary{kind, direction, std::move(codecs), std::move(port), std::move(setup), candidates};
}

const QString invite = QStringLiteral("INVITE sip:7001@pbx SIP/2.0");

class SdpRules : public ::testing::TestWithParam<SdpRow> {};

TEST_P(SdpRules, GiveTheSummaryTheViewsShow) {
    EXPECT_EQ(summarizeSdp(invite, GetParam().message), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SdpRules,
    ::testing::Values(
        SdpRow{"noSdp", invite + "\r\nContent-Type: text/plain\r\n\r\nm=audio 9 RTP/AVP 0", std::nullopt},
        // The header test is a plain substring: a second blank or the compact form is no SDP.
        SdpRow{"twoBlanks", invite + "\r\nContent-Type:  application/sdp\r\n\r\nm=audio 9 RTP/AVP 0",
               std::nullopt},
        SdpRow{"compactHeader", invite + "\r\nc: application/sdp\r\n\r\nm=audio 9 RTP/AVP 0", std::nullopt},
        SdpRow{"headerCaseIgnored", invite + "\r\nCONTENT-TYPE: Application/SDP\r\n\r\nm=audio 4 RTP/AVP 0",
               summary(VexoSdpDirection::unknown, {}, "4")},
        // Without a body starting "v=0" the whole message is scanned, headers included.
        SdpRow{"scannedWhole",
               invite +
                   "\r\nContent-Type: application/sdp\r\na=sendonly\r\n\r\ns=-\r\nm=audio 7 RTP/AVP 0\r\n"
                   "a=rtpmap:0 PCMU/8000",
               summary(VexoSdpDirection::sendonly, {"PCMU/8000"}, "7")},
        SdpRow{"bodyWithoutContentType", sdpInvite(invite, "v=0\r\nm=audio 5 RTP/AVP 0\r\n", false),
               summary(VexoSdpDirection::unknown, {}, "5")},
        SdpRow{"videoOnly", sdpInvite(invite, "v=0\r\nm=video 9 RTP/AVP 96\r\na=rtpmap:96 VP8/90000\r\n"),
               std::nullopt},
        SdpRow{"audioNotAtLineStart", sdpInvite(invite, "v=0\r\nx=m=audio 9 RTP/AVP 0\r\n"), std::nullopt},
        SdpRow{"portZero", sdpInvite(invite, "v=0\r\nm=audio 0 RTP/AVP 0\r\n"),
               summary(VexoSdpDirection::unknown, {}, "0")},
        SdpRow{"loneInactive", sdpInvite(invite, "v=0\r\nm=audio 9 RTP/AVP 0\r\na=inactive\r\n"),
               summary(VexoSdpDirection::inactive, {}, "9")},
        SdpRow{"preferenceNotOrder",
               sdpInvite(invite, "v=0\r\na=inactive\r\nm=audio 9 RTP/AVP 0\r\na=recvonly\r\na=sendonly\r\n"),
               summary(VexoSdpDirection::sendonly, {}, "9")},
        SdpRow{"rtpmapWithoutBlank",
               sdpInvite(invite, "v=0\r\nm=audio 9 RTP/AVP 0 8\r\na=rtpmap:0\r\na=rtpmap:8 PCMA/8000\r\n"),
               summary(VexoSdpDirection::unknown, {"PCMA/8000"}, "9")},
        SdpRow{"twoAudioSections",
               sdpInvite(invite,
                         "v=0\r\nm=audio 9 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=setup:active\r\n"
                         "m=audio 11 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\na=setup:passive\r\n"),
               summary(VexoSdpDirection::unknown, {"PCMU/8000", "PCMA/8000"}, "9", "active")},
        SdpRow{"emptySetupIsPresent", sdpInvite(invite, "v=0\r\nm=audio 9 RTP/AVP 0\r\na=setup:\r\n"),
               summary(VexoSdpDirection::unknown, {}, "9", "")},
        SdpRow{"lineFeedsOnly", invite + "\nContent-Type: application/sdp\n\nv=0\nm=audio 3 RTP/AVP 0\n",
               summary(VexoSdpDirection::unknown, {}, "3")},
        SdpRow{"empty", QString(), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vexo
