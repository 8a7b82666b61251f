#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client_application/settings/basic_sip_credentials.h"
#include "client_application/settings/client_runtime_configuration.h"
#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"
#include "vexo_calling/contracts/calling_configuration.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

ClientRuntimeConfiguration configurationOf(Json server, Json client = Json::object()) {
    server["api"] = "https://api.example.test";
    server["domain"] = "D";
    return ClientRuntimeConfiguration::fromJson(
        Json{{"schemaVersion", 2}, {"server", std::move(server)}, {"client", std::move(client)}});
}

const BasicSipCredentials operator1{u"operator1"_s, u"secret"_s};

TEST(ClientCallingConfiguration, TheDesktopAddressWinsAndTheDomainNamesTheAddressOfRecordAndRealm) {
    async::FakeScheduler scheduler;
    struct Case {
        const char *name;
        Json server;
        const char *signaling;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"win_sip and sip",
              {{"sip", "wss://sip.example.test/ws"},
               {"win_sip", "wss://win.example.test/ws"},
               {"mac_sip", "wss://mac.example.test/ws"}},
              "wss://win.example.test/ws"},
             {"sip only",
              {{"sip", "wss://sip.example.test/ws"}, {"mac_sip", "wss://mac.example.test/ws"}},
              "wss://sip.example.test/ws"}}) {
        SCOPED_TRACE(c.name);
        const auto calling =
            configurationOf(c.server).toCallingConfiguration(operator1, u"WVEXO-ABCDEFGHJK"_s, u"Vexo/1.0"_s);
        EXPECT_EQ(calling.signalingUri().toString(), QString::fromUtf8(c.signaling));
        EXPECT_EQ(calling.addressOfRecord().toString(), u"sip:operator1@D"_s);
        EXPECT_EQ(calling.authorization(),
                  CallingRegistrationAuthorization(CallingCredentials(u"operator1"_s, u"secret"_s, u"D"_s)));
        EXPECT_EQ(calling.instanceId(), u"WVEXO-ABCDEFGHJK"_s);
        EXPECT_EQ(calling.userAgent(), u"Vexo/1.0"_s);
    }
}

TEST(ClientCallingConfiguration, WithoutAnInstanceIdEachGetsOneFromTheClock) {
    async::FakeScheduler scheduler;
    const auto configuration = configurationOf({{"sip", "wss://sip.example.test/ws"}});
    const auto first = configuration.toCallingConfiguration(operator1, std::nullopt, u"Vexo/1.0"_s);
    scheduler.advance(1us);
    const auto second = configuration.toCallingConfiguration(operator1, std::nullopt, u"Vexo/1.0"_s);
    EXPECT_NE(first.instanceId(), second.instanceId());
    EXPECT_EQ(first.instanceId(), u"vexo-%1-operator1"_s.arg(scheduler.now().microsecondsSinceEpoch() - 1));
    EXPECT_EQ(second.instanceId(), u"vexo-%1-operator1"_s.arg(scheduler.now().microsecondsSinceEpoch()));
}

TEST(ClientCallingConfiguration, CarriesTheRecoveryExactlyAndFixesThePolicies) {
    async::FakeScheduler scheduler;
    const auto calling =
        configurationOf({{"sip", "wss://sip.example.test/ws"}}, {{"expires", 120},
                                                                 {"recoveryInitialDelayMs", 500},
                                                                 {"recoveryMaxDelayMs", 8000},
                                                                 {"recoveryBackoffMultiplier", 1.5},
                                                                 {"recoveryJitterRatio", 0}})
            .toCallingConfiguration(operator1, u"id"_s, u"Vexo/1.0"_s);
    EXPECT_EQ(calling.registrationExpires(), 120s);
    EXPECT_EQ(calling.signalingReconnectDelay(), 500ms);
    EXPECT_EQ(calling.signalingReconnectMaxDelay(), 8000ms);
    EXPECT_EQ(calling.signalingReconnectBackoffMultiplier(), 1.5);
    EXPECT_EQ(calling.signalingReconnectJitterRatio(), 0.0);
    EXPECT_EQ(calling.signalingConnectTimeout(), 5s);
    EXPECT_EQ(calling.signalingKeepAliveInterval(), 15s);
    EXPECT_EQ(calling.signalingKeepAliveTimeout(), 10s);
    EXPECT_EQ(calling.activeCallSignalingLossPolicy(), ActiveCallSignalingLossPolicy::allowAfterReconnect);
    EXPECT_EQ(calling.newOutgoingCallPolicy(), NewOutgoingCallPolicy::holdActiveCalls);
    EXPECT_EQ(calling.microphoneControlPolicy(), MicrophoneControlPolicy::shared);
    EXPECT_EQ(
        calling.incomingCallAdmissionPolicy(),
        IncomingCallAdmissionPolicy(true, IncomingCallRejectionReason::temporarilyUnavailable, 1, true));
    // A document that does not allow bad certificates gets them checked.
    EXPECT_FALSE(calling.allowBadCertificate());
    EXPECT_TRUE(calling.webSocketHeaders().isEmpty());
    EXPECT_TRUE(calling.registrationHeaders().isEmpty());
}

TEST(ClientCallingConfiguration, BlanksAroundTheLoginAreNoPartOfIt) {
    async::FakeScheduler scheduler;
    const auto calling = configurationOf({{"sip", "wss://sip.example.test/ws"}})
                             .toCallingConfiguration(BasicSipCredentials{u" alice\t"_s, u" secret "_s},
                                                     std::nullopt, u"Vexo/1.0"_s);
    EXPECT_EQ(calling.addressOfRecord().toString(), u"sip:alice@D"_s);
    const auto *credentials = std::get_if<CallingCredentials>(&calling.authorization());
    ASSERT_NE(credentials, nullptr);
    EXPECT_EQ(credentials->authorizationUser(), u"alice"_s);
    EXPECT_EQ(credentials->password(), u" secret "_s) << "a password is taken as typed";
    EXPECT_TRUE(calling.instanceId().endsWith(u"-alice"_s)) << calling.instanceId().toStdString();
}

TEST(ClientCallingConfiguration, AnEmptyLoginIsRefused) {
    async::FakeScheduler scheduler;
    const auto configuration = configurationOf({{"sip", "wss://sip.example.test/ws"}});
    EXPECT_EQ(
        vexo::testing::thrownText([&] {
            configuration.toCallingConfiguration(BasicSipCredentials{u""_s, u"secret"_s}, u"id"_s, u"Vexo"_s);
        }),
        u"Invalid argument (authorizationUser): Authorization user must not be empty.: \"\""_s);
}

}  // namespace
}  // namespace vexo
