#include "client_application/navigation/client_application_route.h"

#include <gtest/gtest.h>

#include <QSet>

#include "client_application/navigation/client_application_route_information_parser.h"
#include "client_application/navigation/client_application_route_normalizer.h"
#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {

inline void PrintTo(const ClientApplicationRoute &value, std::ostream *out) {
    *out << value.toString().toStdString();
}

namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

ClientApplicationRoute route(const char *workspace, const char *section, QStringList segments = {}) {
    return {s(workspace), s(section), std::move(segments)};
}

// Supervisor routes are the supervisor workspace's to normalise; these tests leave them as they are.
ClientApplicationRoute unchanged(const ClientApplicationRoute &route) {
    return route;
}

// Expected encodings are what node's encodeURIComponent gives for the same text.
TEST(ClientApplicationRoute, EncodesEachPartAsAURIComponent) {
    struct Case {
        const char *segment;
        const char *encoded;
    };
    for (const auto &[segment, encoded] :
         {Case{"a b/c", "a%20b%2Fc"}, Case{"\u00fc", "%C3%BC"}, Case{"!~*()'-_.", "!~*()'-_."},
          Case{"\u00e9\u20ac\U0001F600", "%C3%A9%E2%82%AC%F0%9F%98%80"}, Case{"%2F", "%252F"},
          Case{"?#&=+,;:@$", "%3F%23%26%3D%2B%2C%3B%3A%40%24"}}) {
        SCOPED_TRACE(segment);
        EXPECT_EQ(route("operator", "contacts", {s(segment)}).toUri(),
                  s("/app/operator/contacts/") + s(encoded));
    }
    EXPECT_EQ(route("supervisor", "tasks", {s("42"), s("edit")}).toUri(), s("/app/supervisor/tasks/42/edit"));
    EXPECT_EQ(ClientApplicationRoute::signIn().toUri(), s("/login"));
}

TEST(ClientApplicationRoute, EqualityAndHashFollowEveryPart) {
    EXPECT_EQ(route("operator", "contacts", {s("x")}), route("operator", "contacts", {s("x")}));
    EXPECT_EQ(qHash(route("operator", "contacts", {s("x")})), qHash(route("operator", "contacts", {s("x")})));
    EXPECT_NE(route("operator", "contacts", {s("x")}), route("operator", "contacts", {s("y")}));
    EXPECT_NE(route("operator", "contacts", {s("x")}), route("operator", "contacts"));
    EXPECT_NE(route("operator", "contacts", {s("a"), s("b")}), route("operator", "contacts", {s("a/b")}));
    const QSet<ClientApplicationRoute> routes{route("operator", "contacts"), route("operator", "contacts"),
                                              ClientApplicationRoute::signIn()};
    EXPECT_EQ(routes.size(), 2);
}

TEST(ClientApplicationRouteInformationParser, ReadsPathsWithoutCheckingThem) {
    struct Case {
        const char *uri;
        ClientApplicationRoute parsed;
    };
    const ClientApplicationRouteInformationParser parser;
    for (const auto &[uri, parsed] : {
             Case{"/login", ClientApplicationRoute::signIn()},
             Case{"/login/", ClientApplicationRoute::signIn()},
             Case{"/app/reports", operatorDefaultRoute()},
             Case{"/", operatorDefaultRoute()},
             Case{"/login/again", operatorDefaultRoute()},
             Case{"/other/operator/sos", operatorDefaultRoute()},
             Case{"/app//operator//sos", route("operator", "sos")},
             Case{"/app/elsewhere/x/1/", route("elsewhere", "x", {s("1")})},
             Case{"/app/operator/contacts/a%20b%2Fc", route("operator", "contacts", {s("a b/c")})},
         }) {
        SCOPED_TRACE(uri);
        EXPECT_EQ(parser.parse(s(uri)), parsed);
    }
    EXPECT_EQ(parser.initialRoute(), route("operator", "favorites"));
}

TEST(ClientApplicationRouteInformationParser, ASegmentWithABlankAndASlashSurvivesTheRoundTrip) {
    const ClientApplicationRouteInformationParser parser;
    const auto original = route("supervisor", "tasks", {s("a b/c"), s("\u00fc%"), s("edit")});
    EXPECT_EQ(parser.parse(parser.restore(original)), original);

    async::FakeScheduler scheduler;
    auto parsed = parser.parseRouteInformation(original.toUri());
    scheduler.flushMicrotasks();
    ASSERT_TRUE(parsed.hasValue());
    EXPECT_EQ(parsed.value(), original);
}

TEST(ClientApplicationRouteNormalizer, ReplacesAliasesAndUnknownPlaces) {
    struct Case {
        const char *uri;
        ClientApplicationRoute normalized;
    };
    const ClientApplicationRouteInformationParser parser;
    const ClientApplicationRouteNormalizer normalizer(unchanged);
    for (const auto &[uri, normalized] : {
             Case{"/app/operator/workplace", route("operator", "favorites")},
             Case{"/app/operator/directory/x", route("operator", "contacts", {s("x")})},
             Case{"/app/operator/inbox/7", route("operator", "favorites")},
             Case{"/app/operator/sos/1", route("operator", "sos", {s("1")})},
             Case{"/app/reports/calls/9", route("reports", "calls", {s("9")})},
             Case{"/app/reports/workplace/9", route("reports", "summary")},
             Case{"/app/elsewhere/x", route("operator", "favorites")},
             Case{"/login", route("operator", "favorites")},
         }) {
        SCOPED_TRACE(uri);
        EXPECT_EQ(normalizer.normalize(parser.parse(s(uri))), normalized);
    }
}

TEST(ClientApplicationRouteNormalizer, HandsSupervisorRoutesToTheInjectedModel) {
    const auto edit = route("supervisor", "tasks", {s("7"), s("edit")});
    const ClientApplicationRouteNormalizer normalizer(
        [](const ClientApplicationRoute &given) { return given; });
    EXPECT_EQ(normalizer.normalize(edit), edit);
    EXPECT_EQ(normalizer.normalize(route("operator", "workplace")), route("operator", "favorites"));
}

TEST(ClientApplicationRouteNormalizer, FallsBackToTheFirstWorkspaceTheUserMayOpen) {
    struct Case {
        const char *name;
        ClientApplicationRoute route;
        ApplicationAccessPolicy policy;
        ClientApplicationRoute shown;
    };
    const ClientApplicationRouteNormalizer normalizer(unchanged);
    for (const auto &[name, given, policy, shown] : {
             Case{"unknown, supervisor only",
                  route("elsewhere", "x"),
                  {false, true, false},
                  route("supervisor", "outbound-campaigns")},
             Case{"reports without reports",
                  route("reports", "calls"),
                  {true, true, false},
                  route("operator", "favorites")},
             Case{"operator for a reporter",
                  route("operator", "sos"),
                  {false, false, true},
                  route("reports", "summary")},
             Case{"allowed",
                  route("reports", "calls", {s("3")}),
                  {false, false, true},
                  route("reports", "calls", {s("3")})},
         }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(normalizer.normalizeForAccess(given, policy), shown);
    }
}

TEST(ClientApplicationRouteNormalizer, AUserWithoutAnyWorkspaceIsAStateError) {
    const ClientApplicationRouteNormalizer normalizer(unchanged);
    try {
        normalizer.normalizeForAccess(route("operator", "favorites"), {false, false, false});
        FAIL() << "no error";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(), s("The authenticated user has no application workspace."));
    }
}

}  // namespace
}  // namespace vexo
