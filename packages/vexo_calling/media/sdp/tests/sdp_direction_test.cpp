#include "vexo_calling/media/sdp/sdp_direction.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "platform/errors/errors.h"

namespace vexo {
namespace {

QString lines(std::initializer_list<const char *> parts, const char *separator = "\r\n") {
    QStringList list;
    for (const char *part : parts) list.append(QString::fromUtf8(part));
    return list.join(QString::fromUtf8(separator));
}

TEST(SdpAudioDirection, FollowsAudioThenSessionThenDefault) {
    struct Case {
        const char *name;
        QString sdp;
        const char *direction;
    };
    const std::vector<Case> cases = {
        {"no direction at all", lines({"v=0", "s=-", "m=audio 9 RTP/AVP 0", "c=IN IP4 0.0.0.0", ""}),
         "sendrecv"},
        {"session level only", lines({"v=0", "a=inactive", "m=audio 9 RTP/AVP 0", ""}), "inactive"},
        {"audio beats video",
         lines({"v=0", "m=audio 9 RTP/AVP 0", "a=sendonly", "m=video 9 RTP/AVP 96", "a=recvonly"}),
         "sendonly"},
        {"audio beats session", lines({"v=0", "a=recvonly", "m=audio 9 RTP/AVP 0", "a=sendonly"}),
         "sendonly"},
        {"last audio line wins across sections",
         lines({"m=audio 9 RTP/AVP 0", "a=sendonly", "a=inactive", "m=audio 10 RTP/AVP 0", "a=recvonly"}),
         "recvonly"},
        {"last session line wins", lines({"v=0", "a=sendonly", "a=inactive", "m=video 9 RTP/AVP 96"}),
         "inactive"},
        {"after a non-audio section nothing counts", lines({"v=0", "m=video 9 RTP/AVP 96", "a=inactive"}),
         "sendrecv"},
        {"m=audio needs its blank", lines({"m=audioX 9 RTP/AVP 0", "a=inactive"}), "sendrecv"},
        {"lf only", lines({"v=0", "m=audio 9 RTP/AVP 0", "a=recvonly", ""}, "\n"), "recvonly"},
        {"case-sensitive and whole line",
         lines({"m=audio 9 RTP/AVP 0", "a=SendOnly", "a=sendonly ", " a=inactive"}), "sendrecv"},
        {"empty text", QString(), "sendrecv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sdpAudioDirection(c.sdp), c.direction);
    }
}

TEST(WithSdpAudioDirection, RewritesEachAudioSectionToOneLine) {
    struct Case {
        const char *name;
        QString sdp;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"two lines keep one at the first place",
         lines({"v=0", "m=audio 9 RTP/AVP 0", "a=sendrecv", "a=rtcp-mux", "a=inactive", ""}),
         lines({"v=0", "m=audio 9 RTP/AVP 0", "a=sendonly", "a=rtcp-mux", ""})},
        {"missing line goes before the next media line",
         lines({"v=0", "m=audio 9 RTP/AVP 0", "a=rtcp-mux", "m=video 9 RTP/AVP 96", "a=recvonly", ""}),
         lines({"v=0", "m=audio 9 RTP/AVP 0", "a=rtcp-mux", "a=sendonly", "m=video 9 RTP/AVP 96",
                "a=recvonly", ""})},
        {"missing line at the end keeps the final separator",
         lines({"v=0", "m=audio 9 RTP/AVP 0", "a=rtcp-mux", ""}),
         lines({"v=0", "m=audio 9 RTP/AVP 0", "a=rtcp-mux", "a=sendonly", ""})},
        {"missing line at the end without a final separator",
         lines({"v=0", "m=audio 9 RTP/AVP 0", "a=rtcp-mux"}),
         lines({"v=0", "m=audio 9 RTP/AVP 0", "a=rtcp-mux", "a=sendonly"})},
        {"session level and video untouched",
         lines({"v=0", "a=inactive", "m=video 9 RTP/AVP 96", "a=inactive", "m=audio 9 RTP/AVP 0",
                "a=recvonly", ""}),
         lines({"v=0", "a=inactive", "m=video 9 RTP/AVP 96", "a=inactive", "m=audio 9 RTP/AVP 0",
                "a=sendonly", ""})},
        {"every audio section", lines({"m=audio 9 RTP/AVP 0", "a=sendrecv", "m=audio 10 RTP/AVP 0", ""}),
         lines({"m=audio 9 RTP/AVP 0", "a=sendonly", "m=audio 10 RTP/AVP 0", "a=sendonly", ""})},
        {"lf only stays lf", lines({"v=0", "m=audio 9 RTP/AVP 0", "a=sendrecv", ""}, "\n"),
         lines({"v=0", "m=audio 9 RTP/AVP 0", "a=sendonly", ""}, "\n")},
        {"one crlf anywhere makes crlf the separator and a lone lf stays inside a line",
         QStringLiteral("v=0\r\nm=audio 9 RTP/AVP 0\r\na=sendrecv\nx=1\r\n"),
         QStringLiteral("v=0\r\nm=audio 9 RTP/AVP 0\r\na=sendrecv\nx=1\r\na=sendonly\r\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString rewritten = withSdpAudioDirection(c.sdp, "sendonly");
        EXPECT_EQ(rewritten, c.expected);
    }
}

TEST(WithSdpAudioDirection, RoundTripsThroughTheReader) {
    const QString sdp = lines({"v=0", "a=recvonly", "m=audio 9 RTP/AVP 0", "a=inactive", ""});
    for (const char *direction : {"sendrecv", "sendonly", "recvonly", "inactive"}) {
        EXPECT_EQ(sdpAudioDirection(withSdpAudioDirection(sdp, direction)), direction);
    }
}

TEST(WithSdpAudioDirection, ChecksTheDirectionOnlyWhenThereIsAudio) {
    const QString video = lines({"v=0", "m=video 9 RTP/AVP 96", "a=sendrecv", ""});
    EXPECT_EQ(withSdpAudioDirection(video, "upwards"), video);
    try {
        withSdpAudioDirection(lines({"v=0", "m=audio 9 RTP/AVP 0", ""}), "SendOnly");
        ADD_FAILURE() << "accepted";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.name(), "direction");
        EXPECT_EQ(error.message(), "Unsupported SDP direction.");
    }
}

TEST(IsCompatibleAnswerDirection, FollowsTheOfferAnswerTable) {
    const char *directions[] = {"sendrecv", "sendonly", "recvonly", "inactive"};
    // Rows are offers, columns answers, in the order above.
    const bool accepted[4][4] = {
        {true, true, true, true},
        {false, false, true, true},
        {false, true, false, true},
        {false, false, false, true},
    };
    for (int offer = 0; offer < 4; ++offer) {
        for (int answer = 0; answer < 4; ++answer) {
            SCOPED_TRACE(std::string(directions[answer]) + " to " + directions[offer]);
            EXPECT_EQ(isCompatibleAnswerDirection(directions[answer], directions[offer]),
                      accepted[offer][answer]);
        }
    }
}

TEST(IsCompatibleAnswerDirection, AnUnknownOfferDirectionAcceptsNothing) {
    for (const char *offer : {"", "SendRecv", "sendrecv ", "upwards"}) {
        for (const char *answer : {"sendrecv", "sendonly", "recvonly", "inactive", ""}) {
            EXPECT_FALSE(isCompatibleAnswerDirection(answer, offer)) << answer << " to " << offer;
        }
    }
    EXPECT_FALSE(isCompatibleAnswerDirection("Inactive", "sendrecv"));
}

}  // namespace
}  // namespace vexo
