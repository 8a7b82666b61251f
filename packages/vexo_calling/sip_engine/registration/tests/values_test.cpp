#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"
#include "vexo_calling/sip_engine/registration/identity.h"
#include "vexo_calling/sip_engine/registration/settings.h"
#include "vexo_calling/sip_engine/registration/snapshot.h"
#include "vexo_calling/sip_engine/registration/tests/test_support.h"
#include "vexo_calling/sip_engine/transaction/random_branch_generator.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

SipRegistrationIdentity::Fields identityFields() {
    return {.registrarUri = "sip:example.org",
            .addressOfRecord = "sip:alice@example.org",
            .contactUri = "sip:k3j2m9@r4nd0m.invalid;transport=ws",
            .sentBy = "r4nd0m.invalid",
            .callId = "0123456789abcdef0123456789abcdef0123",
            .fromTag = "0123456789abcdef0123",
            .instanceId = "5f7c3a52-3f0e-4c8e-9d65-0d7b8e1f2a3b"};
}

SipRegistrationSettings::Fields settingsFields() {
    return testing::exampleRegistrationSettings();
}

TEST(SipRegistrationIdentity, StoresEveryFieldTrimmed) {
    auto fields = identityFields();
    fields.registrarUri = "  sip:example.org\t";
    fields.instanceId = " 5f7c3a52-3f0e-4c8e-9d65-0d7b8e1f2a3b ";
    const SipRegistrationIdentity identity(fields);
    EXPECT_EQ(identity.registrarUri(), "sip:example.org");
    EXPECT_EQ(identity.instanceId(), "5f7c3a52-3f0e-4c8e-9d65-0d7b8e1f2a3b");
    EXPECT_EQ(identity.fields(), identityFields());
}

TEST(SipRegistrationIdentity, RefusesMultiLineAndEmptyFieldsByName) {
    struct Case {
        QString SipRegistrationIdentity::Fields::*field;
        QString value;
        const char *error;
    };
    using F = SipRegistrationIdentity::Fields;
    for (const Case &c : std::initializer_list<Case>{
             {&F::registrarUri, "sip:a\r\n",
              "Invalid argument(s) (registrarUri): Value must be a single line."},
             {&F::addressOfRecord, " ", "Invalid argument(s) (addressOfRecord): Value must not be empty."},
             {&F::contactUri, "", "Invalid argument(s) (contactUri): Value must not be empty."},
             {&F::sentBy, "a\nb", "Invalid argument(s) (sentBy): Value must be a single line."},
             {&F::callId, "\t", "Invalid argument(s) (callId): Value must not be empty."},
             {&F::fromTag, "x\ry", "Invalid argument(s) (fromTag): Value must be a single line."},
             {&F::instanceId, "", "Invalid argument(s) (instanceId): Value must not be empty."}}) {
        SCOPED_TRACE(c.error);
        auto fields = identityFields();
        fields.*c.field = c.value;
        EXPECT_EQ(testing::thrownText([&] { SipRegistrationIdentity{fields}; }), c.error);
    }
}

TEST(SipRegistrationSettings, KeepsWhatItWasGivenWithTheFixedMarginAndMaxForwards) {
    auto fields = settingsFields();
    fields.transport = " WSS ";
    fields.webSocketHeaders = {{"Sec-WebSocket-Protocol", "sip"}};
    fields.additionalHeaders = {{"X-Tenant", "blue"}, {"P-Preferred-Identity", "<sip:alice@example.org>"}};
    const SipRegistrationSettings settings(fields);
    EXPECT_EQ(settings.transport(), "WSS");
    EXPECT_EQ(settings.refreshMargin(), 10s);
    EXPECT_EQ(settings.maxForwards(), 69);
    EXPECT_EQ(settings.additionalHeaders().entries().front().first, "X-Tenant");
    EXPECT_EQ(settings.webSocketHeaders().value("Sec-WebSocket-Protocol"), "sip");
}

TEST(SipRegistrationSettings, RefusesBrokenRulesInTheirOrder) {
    using F = SipRegistrationSettings::Fields;
    struct Case {
        std::function<void(F &)> change;
        const char *error;
    };
    const char *durations = "Invalid argument(s): Registration durations are invalid.";
    const char *owned =
        "Invalid argument(s) (additionalHeaders): Registration header is owned by the SIP engine.";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case &c : std::initializer_list<Case>{
             {[](F &f) { f.registrationExpires = 0s; }, durations},
             {[](F &f) { f.connectTimeout = -1s; }, durations},
             {[](F &f) { f.reconnectDelay = -1ms; }, durations},
             {[](F &f) { f.reconnectMaxDelay = 999ms; }, durations},
             {[](F &f) { f.keepAliveInterval = 0s; }, durations},
             {[](F &f) { f.keepAliveTimeout = 0s; }, durations},
             // Durations come before everything else.
             {[](F &f) {
                  f.keepAliveTimeout = 0s;
                  f.transport = "W S";
              },
              durations},
             {[](F &f) { f.reconnectBackoffMultiplier = 0.5; },
              "Invalid argument (reconnectBackoffMultiplier): 0.5"},
             {[nan](F &f) {
                  f.reconnectBackoffMultiplier = nan;
                  f.reconnectJitterRatio = 2;
              },
              "Invalid argument (reconnectBackoffMultiplier): NaN"},
             {[](F &f) { f.reconnectJitterRatio = 1.5; }, "Invalid argument (reconnectJitterRatio): 1.5"},
             {[](F &f) { f.reconnectJitterRatio = -0.1; },
              "Invalid argument (reconnectJitterRatio): -0.10000000000000001"},
             {[](F &f) { f.transport = "W/S"; },
              "Invalid argument (transport): Value must be a SIP token.: \"W/S\""},
             {[](F &f) { f.transport = "W\nS"; },
              "Invalid argument (transport): Value must be a SIP token.: \"W\\nS\""},
             {[](F &f) { f.transport = " "; },
              "Invalid argument (transport): Value must be a SIP token.: \" \""},
             {[](F &f) { f.userAgent = "Vexo\r\n1.0"; },
              "Invalid argument(s) (userAgent): Value must be a single line."},
             {[](F &f) {
                  f.webSocketHeaders = {{"Sec\nX", "sip"}};
              },
              "Invalid argument(s) (WebSocket header name): Value must be a single line."},
             {[](F &f) {
                  f.webSocketHeaders = {{"  ", "sip"}};
              },
              "Invalid argument(s) (WebSocket header name): Value must not be empty."},
             {[](F &f) {
                  f.webSocketHeaders = {{"Sec WebSocket", "sip"}};
              },
              "Invalid argument(s) (webSocketHeaders): WebSocket header name is invalid."},
             {[](F &f) {
                  f.webSocketHeaders = {{"Sec:Protocol", "sip"}};
              },
              "Invalid argument(s) (webSocketHeaders): WebSocket header name is invalid."},
             {[](F &f) {
                  f.webSocketHeaders = {{"Sec-WebSocket-Protocol", "sip\r\n"}};
              },
              "Invalid argument(s) (WebSocket header value): Value must be a single line."},
             {[](F &f) {
                  f.additionalHeaders = {{"Contact", "<sip:x@y>"}};
              },
              owned},
             {[](F &f) {
                  f.additionalHeaders = {{" i ", "abc"}};
              },
              owned},
             {[](F &f) {
                  f.additionalHeaders = {{"X-FORCE", "0"}};
              },
              owned},
             {[](F &f) {
                  f.additionalHeaders = {{"l", "0"}};
              },
              owned},
             {[](F &f) {
                  f.additionalHeaders = {{"Proxy-Authorization", "x"}};
              },
              owned},
             {[](F &f) {
                  f.additionalHeaders = {{"X-A\r\nVia", "x"}};
              },
              "Invalid argument(s) (header name): Value must be a single line."},
             {[](F &f) {
                  f.additionalHeaders = {{"", "x"}};
              },
              "Invalid argument(s) (header name): Value must not be empty."},
             {[](F &f) {
                  f.additionalHeaders = {{"X-Tenant", "blue\nVia: x"}};
              },
              "Invalid argument(s) (header value): Value must be a single line."},
             {[](F &f) {
                  f.additionalHeaders = {{"X Tenant", "blue"}};
              },
              "Invalid argument (name): Value must be one token.: \"X Tenant\""}}) {
        SCOPED_TRACE(c.error);
        auto fields = settingsFields();
        c.change(fields);
        EXPECT_EQ(testing::thrownText([&] { SipRegistrationSettings{fields}; }), c.error);
    }
}

TEST(RandomBranchGenerator, GivesTheMagicCookieAndTwelveFreshBytesInHex) {
    RandomBranchGenerator branches;
    const QRegularExpression form(QStringLiteral("^z9hG4bK[0-9a-f]{24}$"));
    const QString first = branches.next();
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(branches.next(), first);
}

TEST(SipRegistrationException, NamesItsKindInTheTextForm) {
    const SipRegistrationException exception(SipRegistrationFailureKind::rejected,
                                             QStringLiteral("SIP registrar rejected REGISTER with 404."),
                                             404);
    EXPECT_EQ(exception.toString(),
              "SipRegistrationException(SipRegistrationFailureKind.rejected): SIP registrar rejected "
              "REGISTER with 404.");
    EXPECT_EQ(exception.statusCode(), 404);
    EXPECT_EQ(enumText(SipRegistrationSessionState::recovering), "SipRegistrationSessionState.recovering");
}

}  // namespace
}  // namespace vexo
