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

namespace {

// A browser's offer of audio, video and a data channel, bundled; `first` is the section whose mid
// leads the group.
std::string browserOffer(bool videoFirst) {
    const std::string transport =
        "c=IN IP4 127.0.0.1\r\na=ice-ufrag:far\r\na=ice-pwd:farpassword\r\n"
        "a=fingerprint:sha-256 AA:BB\r\na=setup:actpass\r\n";
    const std::string audio = "m=audio 9 UDP/TLS/RTP/SAVPF 111 0\r\n" + transport +
                              "a=mid:a\r\na=sendrecv\r\na=rtcp-mux\r\na=rtpmap:111 opus/48000/2\r\n"
                              "a=rtpmap:0 PCMU/8000\r\n";
    const std::string video = "m=video 9 UDP/TLS/RTP/SAVPF 96 97\r\n" + transport +
                              "a=mid:v\r\na=sendrecv\r\na=rtcp-mux\r\na=rtpmap:96 VP8/90000\r\n"
                              "a=rtcp-fb:96 nack\r\na=rtpmap:97 rtx/90000\r\na=fmtp:97 apt=96\r\n";
    const std::string data = "m=application 9 UDP/DTLS/SCTP webrtc-datachannel\r\n" + transport +
                             "a=mid:d\r\na=sctp-port:5000\r\n";
    return "v=0\r\no=- 7 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n" +
           std::string(videoFirst ? "a=group:BUNDLE v a d\r\n" : "a=group:BUNDLE a v d\r\n") +
           "a=msid-semantic: WMS\r\n" + (videoFirst ? video + audio : audio + video) + data;
}

// What webrtcbin answers to the audio section alone.
std::string audioAnswer() {
    return "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\na=group:BUNDLE a\r\n"
           "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\na=ice-ufrag:near\r\n"
           "a=ice-pwd:nearpassword\r\na=mid:a\r\na=rtcp-mux\r\na=setup:active\r\n"
           "a=rtpmap:111 OPUS/48000/2\r\na=sendrecv\r\na=fingerprint:sha-256 CC:DD\r\n"
           "a=candidate:1 1 UDP 2015363327 127.0.0.1 50000 typ host\r\n";
}

// webrtcbin is given the audio section alone, and our answer has every offered section in its
// place: the others rejected with port 0 (RFC 3264 section 6), but for the first of the BUNDLE group
// when that is not the audio, which stays in the group on our transport, inactive (RFC 8843).
TEST(SdpText, AnAnswerTakesTheAudioAndRejectsEveryOtherSectionInItsPlace) {
    const std::string transport =
        "c=IN IP4 0.0.0.0\r\na=ice-ufrag:near\r\na=ice-pwd:nearpassword\r\na=rtcp-mux\r\na=setup:active\r\n"
        "a=fingerprint:sha-256 CC:DD\r\na=candidate:1 1 UDP 2015363327 127.0.0.1 50000 typ host\r\n";
    const std::string head = "v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n";
    const std::string audio = audioAnswer().substr(audioAnswer().find("m=audio"));
    const std::string rejectedData =
        "m=application 0 UDP/DTLS/SCTP webrtc-datachannel\r\nc=IN IP4 0.0.0.0\r\na=mid:d\r\n";
    struct Case {
        const char *name;
        bool videoFirst;
        std::string answer;
    };
    const Case cases[] = {
        {"audio first", false,
         head + "a=group:BUNDLE a\r\n" + audio +
             "m=video 0 UDP/TLS/RTP/SAVPF 96 97\r\nc=IN IP4 0.0.0.0\r\na=mid:v\r\n" + rejectedData},
        {"video first", true,
         head + "a=group:BUNDLE v a\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\n" + transport +
             "a=rtpmap:96 VP8/90000\r\na=inactive\r\na=mid:v\r\n" + audio + rejectedData},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string offer = browserOffer(c.videoFirst);
        const std::string carried = carriedAudioOnly(offer);
        EXPECT_EQ(carried.find("m=video"), std::string::npos);
        EXPECT_EQ(carried.find("m=application"), std::string::npos);
        EXPECT_NE(
            carried.find("a=group:BUNDLE a\r\na=msid-semantic: WMS\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111 0\r\n"),
            std::string::npos)
            << carried;
        EXPECT_EQ(carriageFault(carried), "");
        const MediaLayout layout = mediaLayout(offer);
        EXPECT_EQ(layout.audioAt, c.videoFirst ? 1u : 0u);
        EXPECT_EQ(withRejectedSections(audioAnswer(), layout), c.answer);
        // Our later offers keep the same sections, and the far end's answer to them is cut again.
        EXPECT_EQ(carriedAudioOnly(c.answer), audioAnswer());
    }
}

// A bundled audio section that leaves its transport to the group's first section (RFC 8843
// section 8) takes that section's transport lines with it: webrtcbin sees only the audio.
TEST(SdpText, TheCarriedAudioTakesTheTransportItLeftToTheGroupsFirstSection) {
    const std::string offer =
        "v=0\r\ns=-\r\nt=0 0\r\na=group:BUNDLE v a\r\n"
        "m=video 5000 UDP/TLS/RTP/SAVPF 96\r\nc=IN IP4 127.0.0.1\r\na=mid:v\r\na=ice-ufrag:far\r\n"
        "a=ice-pwd:farpassword\r\na=fingerprint:sha-256 AA:BB\r\na=setup:actpass\r\na=rtcp-mux\r\n"
        "a=candidate:1 1 UDP 2015363327 127.0.0.1 5000 typ host\r\na=rtpmap:96 VP8/90000\r\n"
        "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:a\r\na=setup:actpass\r\n"
        "a=rtpmap:111 opus/48000/2\r\n";
    EXPECT_EQ(carriedAudioOnly(offer),
              "v=0\r\ns=-\r\nt=0 0\r\na=group:BUNDLE a\r\n"
              "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:a\r\na=setup:actpass\r\n"
              "a=rtpmap:111 opus/48000/2\r\na=ice-ufrag:far\r\na=ice-pwd:farpassword\r\n"
              "a=fingerprint:sha-256 AA:BB\r\na=candidate:1 1 UDP 2015363327 127.0.0.1 5000 typ host\r\n"
              "a=rtcp-mux\r\n");
}

TEST(SdpText, AnOfferOfAudioAloneIsLeftAsItIs) {
    const std::string offer =
        "v=0\r\ns=-\r\na=group:BUNDLE 0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:0\r\n"
        "a=rtpmap:111 opus/48000/2\r\n";
    EXPECT_EQ(carriedAudioOnly(offer), offer);
    EXPECT_TRUE(mediaLayout(offer).others.empty());
    EXPECT_EQ(withRejectedSections(offer, mediaLayout(offer)), offer);
    // A second audio section, unbundled, is not carried either.
    const std::string two =
        "v=0\r\nc=IN IP4 1.2.3.4\r\nm=audio 4000 RTP/AVP 111\r\na=rtpmap:111 opus/48000/2\r\n"
        "m=audio 4002 RTP/AVP 0\r\n";
    EXPECT_EQ(carriedAudioOnly(two),
              "v=0\r\nc=IN IP4 1.2.3.4\r\nm=audio 4000 RTP/AVP 111\r\na=rtpmap:111 opus/48000/2\r\n");
    EXPECT_EQ(withRejectedSections(carriedAudioOnly(two), mediaLayout(two)),
              carriedAudioOnly(two) + "m=audio 0 RTP/AVP 0\r\nc=IN IP4 0.0.0.0\r\n");
}

}  // namespace
