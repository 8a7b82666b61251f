#include "vexo_calling/media/sdp/sdp_document.h"

#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "sdp_fixtures.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using sdp_testing::fixture;
using sdp_testing::sdpLines;

TEST(SdpDocument, ReadsSessionLinesAndMediaSectionsInOrder) {
    const SdpDocument document = parseSdp(fixture("sipp_uas_answer.sdp"));
    EXPECT_EQ(document.session.lines, (QList<SdpLine>{{u'v', "0"},
                                                      {u'o', "user1 53655765 2353687637 IN IP4 127.0.0.1"},
                                                      {u's', "-"},
                                                      {u'c', "IN IP4 127.0.0.1"},
                                                      {u't', "0 0"}}));
    ASSERT_EQ(document.media.size(), 1);
    EXPECT_EQ(document.media[0].type(), "audio");
    EXPECT_EQ(document.media[0].lines,
              (QList<SdpLine>{{u'm', "audio 6000 RTP/AVP 0"}, {u'a', "rtpmap:0 PCMU/8000"}}));
}

TEST(SdpDocument, WritesRealBodiesBackByteForByte) {
    for (const char *name : {"sipp_uas_answer.sdp", "webrtc_offer_session_ptime.sdp"}) {
        SCOPED_TRACE(name);
        const QString text = fixture(name);
        EXPECT_EQ(writeSdp(parseSdp(text)), text);
    }
}

TEST(SdpDocument, WritesEveryLineWithCrLf) {
    const QString lf = QStringLiteral("v=0\ns=-\nm=audio 9 RTP/AVP 0\r\na=sendonly");
    EXPECT_EQ(writeSdp(parseSdp(lf)), sdpLines({"v=0", "s=-", "m=audio 9 RTP/AVP 0", "a=sendonly"}));
    EXPECT_EQ(writeSdp(parseSdp(QStringLiteral("v=0\r\n\r\n\n"))), "v=0\r\n");
}

TEST(SdpDocument, SplitsMediaSectionsByTheirType) {
    const SdpDocument document =
        parseSdp(sdpLines({"v=0", "m=video 9 RTP/AVP 96", "a=recvonly", "m=audio 9 RTP/AVP 0",
                           "m=audio 10 RTP/AVP 8", "a=ptime:20"}));
    ASSERT_EQ(document.media.size(), 3);
    EXPECT_EQ(document.media[0].type(), "video");
    EXPECT_EQ(document.media[1].lines.size(), 1);
    EXPECT_EQ(document.media[2].attribute(u"ptime"), "20");
    SdpDocument copy = document;
    EXPECT_EQ(copy.firstMedia(u"audio"), &copy.media[1]);
    EXPECT_EQ(copy.firstMedia(u"application"), nullptr);
}

TEST(SdpDocument, RefusesWhatIsNotSdp) {
    struct Case {
        const char *name;
        QString text;
        qint64 offset;
    };
    const std::vector<Case> cases = {
        {"empty", QString(), 0},
        {"only line breaks", QStringLiteral("\r\n\n"), 0},
        {"no leading version", sdpLines({"s=-", "v=0"}), 0},
        {"empty line in the middle", sdpLines({"v=0", "", "s=-"}), 5},
        {"no equals sign", sdpLines({"v=0", "s-"}), 5},
        {"upper-case type", sdpLines({"v=0", "S=-"}), 5},
        {"two letters", sdpLines({"v=0", "ss=-"}), 5},
        {"leading blank", sdpLines({"v=0", " a=sendonly"}), 5},
        {"carriage return inside a line", QStringLiteral("v=0\r\na=sendonly\ra=ptime:20\r\n"), 5},
        {"media line without formats", sdpLines({"v=0", "m=audio 9 RTP/AVP"}), 5},
        {"media line with an empty word", sdpLines({"v=0", "m=audio  9 RTP/AVP 0"}), 5},
        {"media line without a type", sdpLines({"v=0", "m= 9 RTP/AVP 0"}), 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            parseSdp(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError &error) {
            EXPECT_EQ(error.offset(), c.offset);
        }
    }
}

TEST(SdpDocument, RefusesToWriteWhatCouldNotHaveBeenRead) {
    const SdpDocument valid = parseSdp(sdpLines({"v=0", "m=audio 9 RTP/AVP 0", "a=sendonly"}));
    struct Case {
        const char *name;
        std::function<void(SdpDocument &)> spoil;
    };
    const std::vector<Case> cases = {
        {"no session", [](SdpDocument &d) { d.session.lines.clear(); }},
        {"session not led by the version", [](SdpDocument &d) { d.session.lines.front().type = u's'; }},
        {"line break in a value", [](SdpDocument &d) { d.media[0].addAttribute(u"ptime", "20\r\na=x"); }},
        {"type that is not a letter",
         [](SdpDocument &d) {
             d.media[0].lines.append({u'=', "x"});
         }},
        {"media line in the session",
         [](SdpDocument &d) {
             d.session.lines.append({u'm', "audio 9 RTP/AVP 0"});
         }},
        {"second media line in a section",
         [](SdpDocument &d) {
             d.media[0].lines.append({u'm', "audio 9 RTP/AVP 0"});
         }},
        {"section without its media line", [](SdpDocument &d) { d.media[0].lines.removeFirst(); }},
        {"empty section", [](SdpDocument &d) { d.media.append(SdpMediaSection{}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SdpDocument document = valid;
        c.spoil(document);
        EXPECT_THROW(writeSdp(document), ArgumentError);
    }
}

TEST(SdpSection, AttributesAreNamedLinesWithAValue) {
    SdpSection section{{{u'a', "ptime"},
                        {u'a', "ptime:20"},
                        {u'a', "ptimes:40"},
                        {u'b', "ptime:50"},
                        {u'a', "maxptime:60"},
                        {u'a', "ptime:30"}}};
    EXPECT_EQ(section.attribute(u"ptime"), "30");
    EXPECT_EQ(section.attribute(u"time"), std::nullopt);
    EXPECT_EQ(section.takeAttribute(u"ptime"), "30");
    EXPECT_EQ(
        section.lines,
        (QList<SdpLine>{{u'a', "ptime"}, {u'a', "ptimes:40"}, {u'b', "ptime:50"}, {u'a', "maxptime:60"}}));
    EXPECT_EQ(section.takeAttribute(u"ptime"), std::nullopt);
    section.addAttribute(u"ptime", "");
    EXPECT_EQ(section.attribute(u"ptime"), "");
    EXPECT_EQ(section.lines.back(), (SdpLine{u'a', "ptime:"}));
}

}  // namespace
}  // namespace vexo
