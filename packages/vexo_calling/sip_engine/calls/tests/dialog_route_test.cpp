#include "vexo_calling/sip_engine/calls/dialog_route.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"
#include "vexo_calling/sip_engine/message/header_values.h"

namespace vexo {
namespace {

TEST(SipDialogRoute, FollowsTheFirstRouteEntry) {
    struct Case {
        const char *name;
        QStringList routeSet;
        SipDialogRoute expected;
    };
    const QString target = QStringLiteral("sip:bob@10.0.0.2:5070");
    for (const Case &c : std::initializer_list<Case>{
             {"no route set", {}, {target, {}}},
             {"loose router by URI parameter",
              {"<sip:b.example.org;lr>", "<sip:a.example.org;lr>"},
              {target, {"<sip:b.example.org;lr>", "<sip:a.example.org;lr>"}}},
             {"loose router written in capitals",
              {"<sip:b.example.org;LR>"},
              {target, {"<sip:b.example.org;LR>"}}},
             {"loose router as header parameter",
              {"<sip:b.example.org>;lr"},
              {target, {"<sip:b.example.org>;lr"}}},
             {"strict router",
              {"<sip:b.example.org>", "<sip:a.example.org;lr>"},
              {"sip:b.example.org", {"<sip:a.example.org;lr>", "<" + target + ">"}}},
             {"strict router alone", {"sip:b.example.org"}, {"sip:b.example.org", {"<" + target + ">"}}},
         }) {
        SCOPED_TRACE(c.name);
        const SipDialogRoute route = resolveDialogRoute(target, c.routeSet);
        EXPECT_EQ(route.requestUri, c.expected.requestUri);
        EXPECT_EQ(route.routes, c.expected.routes);
    }
}

TEST(SipDialogRoute, TheRouteSetTakesEveryRecordRouteValueLastFirst) {
    struct Case {
        const char *name;
        QList<SipHeader> headers;
        QStringList expected;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"none", {}, {}},
             {"one line each",
              {SipHeader("Record-Route", "<sip:a;lr>"), SipHeader("Record-Route", "<sip:b;lr>")},
              {"<sip:b;lr>", "<sip:a;lr>"}},
             {"joined with commas",
              {SipHeader("Record-Route", "<sip:a;lr>,<sip:b;lr>;x=1 , <sip:c;lr>"),
               SipHeader("Record-Route", "<sip:d;lr>")},
              {"<sip:d;lr>", "<sip:c;lr>", "<sip:b;lr>;x=1", "<sip:a;lr>"}},
             {"commas inside quotes and brackets stay",
              {SipHeader("Record-Route", "\"Proxy, one\" <sip:a;lr;p=x,y>, <sip:b;lr>")},
              {"<sip:b;lr>", "\"Proxy, one\" <sip:a;lr;p=x,y>"}},
             {"empty pieces are dropped",
              {SipHeader("rr-ignored", "x"), SipHeader("Record-Route", "<sip:a;lr>, ,")},
              {"<sip:a;lr>"}},
         }) {
        SCOPED_TRACE(c.name);
        QList<SipHeader> headers{SipHeader("Call-ID", "x")};
        headers += c.headers;
        EXPECT_EQ(recordRouteSet(SipMessage(SipStatusLine(200, "OK"), headers)), c.expected);
    }
}

TEST(SipDialogRoute, AFirstEntryThatIsNoAddressIsRefused) {
    EXPECT_NE(testing::thrownBy<SipHeaderValueParseException>([] {
                  resolveDialogRoute(QStringLiteral("sip:bob@example.org"), {QStringLiteral("<sip:a")});
              }),
              std::nullopt);
}

}  // namespace
}  // namespace vexo
