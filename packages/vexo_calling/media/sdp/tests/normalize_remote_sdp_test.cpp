#include "vexo_calling/media/sdp/normalize_remote_sdp.h"

#include <gtest/gtest.h>

#include "sdp_fixtures.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using sdp_testing::fixture;
using sdp_testing::sdpLines;

TEST(NormalizeRemoteSdp, MovesTheSessionPacketTimeIntoTheAudioSection) {
    const QString offer = fixture("webrtc_offer_session_ptime.sdp");
    QString expected = offer;
    expected.remove(QStringLiteral("a=ptime:20\r\n"));
    expected += QStringLiteral("a=ptime:20\r\n");
    EXPECT_EQ(normalizeRemoteSdp(offer), expected);
}

TEST(NormalizeRemoteSdp, AnAudioSectionKeepsItsOwnValueAndTheSessionLineGoes) {
    struct Case {
        const char *name;
        QString sdp;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"ptime of its own", sdpLines({"v=0", "a=ptime:20", "m=audio 9 RTP/AVP 0", "a=ptime:30"}),
         sdpLines({"v=0", "m=audio 9 RTP/AVP 0", "a=ptime:30"})},
        {"maxptime moves", sdpLines({"v=0", "a=maxptime:40", "s=-", "m=audio 9 RTP/AVP 0", "a=sendrecv"}),
         sdpLines({"v=0", "s=-", "m=audio 9 RTP/AVP 0", "a=sendrecv", "a=maxptime:40"})},
        {"maxptime of its own", sdpLines({"v=0", "a=maxptime:40", "m=audio 9 RTP/AVP 0", "a=maxptime:120"}),
         sdpLines({"v=0", "m=audio 9 RTP/AVP 0", "a=maxptime:120"})},
        {"both keys, one kept and one moved, ptime first",
         sdpLines({"v=0", "a=maxptime:40", "a=ptime:20", "m=audio 9 RTP/AVP 0", "a=ptime:10"}),
         sdpLines({"v=0", "m=audio 9 RTP/AVP 0", "a=ptime:10", "a=maxptime:40"})},
        {"the last session value counts and every session line goes",
         sdpLines({"v=0", "a=ptime:20", "a=ptime:40", "m=audio 9 RTP/AVP 0"}),
         sdpLines({"v=0", "m=audio 9 RTP/AVP 0", "a=ptime:40"})},
        {"only the first audio section, also when video comes first",
         sdpLines(
             {"v=0", "a=ptime:20", "m=video 9 RTP/AVP 96", "m=audio 9 RTP/AVP 0", "m=audio 10 RTP/AVP 0"}),
         sdpLines(
             {"v=0", "m=video 9 RTP/AVP 96", "m=audio 9 RTP/AVP 0", "a=ptime:20", "m=audio 10 RTP/AVP 0"})},
        {"line feeds only come back with CR LF", sdpLines({"v=0", "a=ptime:20", "m=audio 9 RTP/AVP 0"}, "\n"),
         sdpLines({"v=0", "m=audio 9 RTP/AVP 0", "a=ptime:20"})},
        {"ptime at the very start of a text that does not parse",
         sdpLines({"a=ptime:20", "v=0", "m=audio 9 RTP/AVP 0"}),
         sdpLines({"a=ptime:20", "v=0", "m=audio 9 RTP/AVP 0"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(normalizeRemoteSdp(c.sdp), c.expected);
    }
}

TEST(NormalizeRemoteSdp, LeavesTheTextAsItCameUnlessTheSessionNamesAPacketTime) {
    const std::vector<QString> texts = {
        fixture("sipp_uas_answer.sdp"),
        // Layout that a rewrite would change: LF, no final line break, a blank line.
        QStringLiteral("v=0\nm=audio 9 RTP/AVP 0\n\na=ptime:30"),
        sdpLines({"v=0", "a=ptime", "a=xptime:20", "m=audio 9 RTP/AVP 0", "a=ptime:20"}),
        sdpLines({"v=0", "m=audio 9 RTP/AVP 0", "a=ptime:20", "a=maxptime:40"}),
        QString(),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(normalizeRemoteSdp(text), text);
    }
}

TEST(NormalizeRemoteSdp, ReturnsTextItCannotReadOrWithoutAudioUnchanged) {
    const std::vector<QString> texts = {
        sdpLines({"v=0", "a=ptime:20", "m=video 9 RTP/AVP 96"}),
        sdpLines({"v=0", "a=ptime:20"}),
        sdpLines({"v=0", "a=ptime:20", "", "m=audio 9 RTP/AVP 0"}),
        sdpLines({"v=0", "a=ptime:20", "m=audio 9 RTP/AVP"}),
        sdpLines({"v=0", "a=ptime:20", "garbage", "m=audio 9 RTP/AVP 0"}),
        QStringLiteral("v=0\r\na=ptime:20\r\na=x\ry\r\nm=audio 9 RTP/AVP 0\r\n"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(normalizeRemoteSdp(text), text);
    }
}

TEST(NormalizeRemoteSdp, ChangesNothingInItsOwnResult) {
    for (const QString &text :
         {fixture("webrtc_offer_session_ptime.sdp"),
          sdpLines({"v=0", "a=maxptime:40", "m=audio 9 RTP/AVP 0", "a=ptime:30"}, "\n")}) {
        const QString once = normalizeRemoteSdp(text);
        EXPECT_NE(once, text);
        EXPECT_EQ(normalizeRemoteSdp(once), once);
    }
}

}  // namespace
}  // namespace vexo
