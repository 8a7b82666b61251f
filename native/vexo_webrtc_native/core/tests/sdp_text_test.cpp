#include "native/vexo_webrtc_native/core/sdp_text.h"

#include <gtest/gtest.h>

namespace {

using namespace vexo_webrtc_native::core;

const std::string kOffer =
    "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\na=group:BUNDLE audio0\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 109\r\nc=IN IP4 0.0.0.0\r\na=setup:actpass\r\na=mid:audio0\r\n"
    "a=sendonly\r\na=rtpmap:109 opus/48000/2\r\n"
    "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=recvonly\r\n";

TEST(SdpText, DirectionIsTheAudioSectionsAndRewritingTouchesOnlyIt) {
    EXPECT_EQ(audioDirection(kOffer), "sendonly");
    const std::string sendrecv = withAudioDirection(kOffer, "sendrecv");
    EXPECT_EQ(audioDirection(sendrecv), "sendrecv");
    EXPECT_NE(sendrecv.find("m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=recvonly\r\n"), std::string::npos);
    EXPECT_EQ(sendrecv.size(), kOffer.size());
}

TEST(SdpText, AnAudioSectionWithoutDirectionGetsOneAfterItsMediaLine) {
    const std::string bare = "v=0\r\nm=audio 9 RTP/AVP 0\r\nc=IN IP4 1.2.3.4\r\n";
    EXPECT_EQ(audioDirection(bare), "sendrecv");
    EXPECT_EQ(withAudioDirection(bare, "inactive"),
              "v=0\r\nm=audio 9 RTP/AVP 0\r\na=inactive\r\nc=IN IP4 1.2.3.4\r\n");
}

TEST(SdpText, AnswersMirrorTheOfferedDirection) {
    struct Case {
        const char *offered, *answer;
        bool offererSends;
    };
    for (const Case &c : std::initializer_list<Case>{{"sendrecv", "sendrecv", true},
                                                     {"sendonly", "recvonly", true},
                                                     {"recvonly", "sendonly", false},
                                                     {"inactive", "inactive", false}}) {
        SCOPED_TRACE(c.offered);
        EXPECT_EQ(answerDirectionFor(c.offered), c.answer);
        EXPECT_EQ(directionSends(mirroredDirection(c.answer)), c.offererSends);
    }
}

TEST(SdpText, TheSetupRoleIsReadAndWritten) {
    EXPECT_EQ(setupRole(kOffer), "actpass");
    EXPECT_EQ(setupRole(withSetupRole(kOffer, "passive")), "passive");
    EXPECT_EQ(setupRole("v=0\r\n"), "");
    EXPECT_EQ(roleAgainst("active"), "passive");
    EXPECT_EQ(roleAgainst("passive"), "active");
}

TEST(SdpText, TheOpusPayloadTypeIsTheOffersOrTheFallback) {
    EXPECT_EQ(opusPayloadType(kOffer), 109);
    EXPECT_EQ(opusPayloadType("m=audio 9 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n"), 111);
    EXPECT_EQ(opusPayloadType("m=audio 9 RTP/AVP 8\r\na=rtpmap:8 OPUS/48000/2\r\n"), 111);  // not dynamic
    EXPECT_EQ(opusPayloadType("m=audio 9 RTP/AVP 120\r\na=rtpmap:120 OPUS/48000/2\r\n"), 120);
}

TEST(SdpText, CandidatesGoAtTheEndOfTheAudioSectionOnlyWhenItHasNone) {
    const std::string lines = "a=candidate:1 1 UDP 2015363327 127.0.0.1 40000 typ host\r\n";
    const std::string with = withCandidates(kOffer, lines);
    EXPECT_NE(with.find("a=rtpmap:109 opus/48000/2\r\n" + lines + "m=video"), std::string::npos);
    EXPECT_EQ(withCandidates(with, lines), with);
    EXPECT_EQ(withCandidates(kOffer, ""), kOffer);
    const std::string last = "v=0\r\nm=audio 9 RTP/AVP 0\r\na=sendrecv";
    EXPECT_EQ(withCandidates(last, lines), last + "\r\n" + lines);
}

}  // namespace

namespace {

// A far end may hold with a session-level direction before the first media line (RFC 4566); the
// audio section's own line wins when it has one.
TEST(SdpText, ASessionLevelDirectionHoldsWhenTheAudioSectionNamesNone) {
    const std::string held =
        "v=0\r\no=- 1 2 IN IP4 1.2.3.4\r\ns=-\r\na=sendonly\r\nt=0 0\r\n"
        "m=audio 4000 RTP/AVP 111\r\na=rtpmap:111 opus/48000/2\r\n";
    EXPECT_EQ(audioDirection(held), "sendonly");
    EXPECT_EQ(answerDirectionFor(audioDirection(held)), "recvonly");
    const std::string own = withAudioDirection(held, "inactive");
    EXPECT_EQ(audioDirection(own), "inactive");
    EXPECT_EQ(withAudioDirection(held, "sendrecv"),
              "v=0\r\no=- 1 2 IN IP4 1.2.3.4\r\ns=-\r\nt=0 0\r\n"
              "m=audio 4000 RTP/AVP 111\r\na=sendrecv\r\na=rtpmap:111 opus/48000/2\r\n");
    const std::string both = "v=0\r\na=inactive\r\nm=audio 4000 RTP/AVP 111\r\na=recvonly\r\n";
    EXPECT_EQ(audioDirection(both), "recvonly");
    // A direction after another media line is that section's, not the session's.
    EXPECT_EQ(audioDirection("v=0\r\nm=video 9 RTP/AVP 96\r\na=inactive\r\nm=audio 9 RTP/AVP 111\r\n"),
              "sendrecv");
}

// What the engine can carry: Opus in a live audio section.
TEST(SdpText, OnlyALiveAudioSectionWithOpusCarriesACall) {
    const std::string head = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n";
    struct Case {
        const char *name;
        std::string body;
        bool carries;
    };
    const Case cases[] = {
        {"opus", "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=rtpmap:111 OPUS/48000/2\r\n", true},
        {"opus beside pcmu",
         "m=audio 5004 RTP/AVP 0 109\r\na=rtpmap:0 PCMU/8000\r\na=rtpmap:109 opus/48000/2\r\n", true},
        {"video only", "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=rtpmap:96 VP8/90000\r\n", false},
        {"pcmu only", "m=audio 5004 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n", false},
        {"no media section", "", false},
        {"rejected audio", "m=audio 0 UDP/TLS/RTP/SAVPF 111\r\na=rtpmap:111 OPUS/48000/2\r\n", false},
        {"opus mapped, not listed", "m=audio 9 UDP/TLS/RTP/SAVPF 0\r\na=rtpmap:111 OPUS/48000/2\r\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(carriageFault(head + c.body).empty(), c.carries) << carriageFault(head + c.body);
    }
}

TEST(SdpText, TheOriginIsOursAndTrickleIsNotOffered) {
    const std::string theirs =
        "v=0\r\no=- 4611731400430051336 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
        "a=ice-options:trickle\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\n"
        "a=ice-options:trickle renomination\r\n";
    EXPECT_EQ(withoutTrickle(withOrigin(theirs, 77, 3)),
              "v=0\r\no=- 77 3 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
              "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=ice-options:renomination\r\n");
}

}  // namespace
