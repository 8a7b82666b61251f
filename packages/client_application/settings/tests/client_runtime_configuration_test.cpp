#include "client_application/settings/client_runtime_configuration.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client_application/settings/client_configuration_readers.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// A layout-2 document that parses, with `client` and the root patched by the test.
Json document(const Json &client = Json::object(), const Json &root = Json::object()) {
    Json json = {{"schemaVersion", 2},
                 {"revision", 3},
                 {"server",
                  {{"api", "https://api.example.test/"},
                   {"sip", "wss://sip.example.test/ws"},
                   {"domain", "example.test"}}},
                 {"client", client}};
    for (const auto &[key, value] : root.items()) json[key] = value;
    return json;
}

ClientRuntimeConfiguration parse(const Json &json) {
    return ClientRuntimeConfiguration::fromJson(json);
}

QString failure(const Json &json) {
    return testing::messageThrownBy<FormatError>([&] { parse(json); });
}

TEST(ClientRuntimeConfiguration, ReadsTheFlatLayoutWithItsDomainKey) {
    const Json flat = {{"api", "http://127.0.0.1:8080"},
                       {"sip", "ws://127.0.0.1:5066"},
                       {"domen", " local "},
                       {"expires", 120}};
    const auto configuration = parse(flat);
    EXPECT_EQ(configuration.apiUri(), QUrl(u"http://127.0.0.1:8080"_s));
    EXPECT_EQ(configuration.domain(), u"local"_s);
    EXPECT_EQ(configuration.registrationExpires(), 120s);
    EXPECT_EQ(configuration.schemaVersion(), 1);

    Json withDomain = flat;
    withDomain.erase("domen");
    withDomain["domain"] = "local";
    EXPECT_EQ(failure(withDomain), u"Missing configuration field: domen."_s);
}

TEST(ClientRuntimeConfiguration, RefusesAddressesOfTheWrongSchemeOrWithoutAHost) {
    struct Case {
        const char *key;
        const char *value;
        const char *message;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"api", "ws://api.example.test", "api must use http/https and contain a host."},
             {"api", "https:relative", "api must use http/https and contain a host."},
             {"api", "  ", "Missing configuration field: api."},
             {"api", "http://exa mple.test", "Invalid URI in configuration field: api."},
             {"sip", "https://sip.example.test", "sip must use ws/wss and contain a host."},
             {"win_sip", "http://sip.example.test", "win_sip must use ws/wss and contain a host."},
             {"mac_sip", "wss://", "mac_sip must use ws/wss and contain a host."},
             {"mac_sip", "wss://a b", "Invalid URI in configuration field: mac_sip."},
             {"domain", " ", "Missing configuration field: domain."},
         }) {
        Json json = document();
        json["server"][c.key] = c.value;
        EXPECT_EQ(failure(json), QString::fromUtf8(c.message)) << c.key << " " << c.value;
    }
}

TEST(ClientRuntimeConfiguration, TakesABlankOrNonTextPlatformAddressAsNone) {
    Json json = document();
    json["server"]["win_sip"] = "  ";
    json["server"]["mac_sip"] = 5;
    const auto configuration = parse(json);
    EXPECT_EQ(configuration.windowsSipUri(), std::nullopt);
    EXPECT_EQ(configuration.macSipUri(), std::nullopt);

    json["server"]["win_sip"] = "wss://win.example.test/ws";
    EXPECT_EQ(parse(json).windowsSipUri(), QUrl(u"wss://win.example.test/ws"_s));
}

TEST(ClientRuntimeConfiguration, ReadsSecondsWithTheirDefaults) {
    struct Case {
        Json value;
        std::chrono::seconds expires;
    };
    for (const Case &c : std::initializer_list<Case>{{0, 600s},
                                                     {"abc", 600s},
                                                     {nullptr, 600s},
                                                     {-5, 600s},
                                                     {"900", 900s},
                                                     {" +0x10 ", 16s},
                                                     {"0X1f", 31s},
                                                     {90.9, 90s},
                                                     {true, 600s},
                                                     {"9 0", 600s},
                                                     {"99999999999999999999", 600s}}) {
        const auto configuration = parse(document({{"expires", c.value}, {"directoryCache", c.value}}));
        EXPECT_EQ(configuration.registrationExpires(), c.expires) << c.value.dump();
        EXPECT_EQ(configuration.directoryCacheTtl(), c.expires == 600s ? 300s : c.expires) << c.value.dump();
    }
}

TEST(ClientRuntimeConfiguration, ReadsTheRecoveryPolicyWithinItsBounds) {
    const auto defaults = parse(document()).recovery();
    EXPECT_EQ(defaults, ClientRecoveryPolicy{});

    struct Case {
        const char *key;
        Json value;
        const char *message;
    };
    const auto attempts = "client.sipRecoveryMaxAttempts must be an integer from 1 to 100.";
    for (const Case &c : std::initializer_list<Case>{
             {"sipRecoveryMaxAttempts", 0, attempts},
             {"sipRecoveryMaxAttempts", 5.5, attempts},
             {"sipRecoveryMaxAttempts", 101, attempts},
             {"sipRecoveryMaxAttempts", "many", attempts},
             {"sipRecoveryMaxAttempts", true, attempts},
             {"presenceRecoveryMaxAttempts", -1,
              "client.presenceRecoveryMaxAttempts must be an integer from 1 to 100."},
             {"recoveryInitialDelayMs", 99,
              "client.recoveryInitialDelayMs must be an integer from 100 to 300000."},
             {"recoveryMaxDelayMs", 600001,
              "client.recoveryMaxDelayMs must be an integer from 1000 to 600000."},
             {"recoveryBackoffMultiplier", 0.5,
              "client.recoveryBackoffMultiplier must be a number from 1.0 to 10.0."},
             {"recoveryJitterRatio", 1.5, "client.recoveryJitterRatio must be a number from 0.0 to 1.0."},
             {"recoveryJitterRatio", "half", "client.recoveryJitterRatio must be a number from 0.0 to 1.0."},
         }) {
        EXPECT_EQ(failure(document({{c.key, c.value}})), QString::fromUtf8(c.message))
            << c.key << c.value.dump();
    }

    EXPECT_EQ(failure(document({{"recoveryInitialDelayMs", 5000}, {"recoveryMaxDelayMs", 3000}})),
              u"client.recoveryMaxDelayMs must be an integer from 5000 to 600000."_s);

    const auto read = parse(document({{"sipRecoveryMaxAttempts", 5.0},
                                      {"presenceRecoveryMaxAttempts", " 7 "},
                                      {"recoveryInitialDelayMs", 5000},
                                      {"recoveryMaxDelayMs", 5000},
                                      {"recoveryBackoffMultiplier", nullptr},
                                      {"recoveryJitterRatio", "0.5"}}))
                          .recovery();
    EXPECT_EQ(read, (ClientRecoveryPolicy{.sipRecoveryMaxAttempts = 5,
                                          .presenceRecoveryMaxAttempts = 7,
                                          .initialDelay = 5000ms,
                                          .maxDelay = 5000ms,
                                          .backoffMultiplier = 2.0,
                                          .jitterRatio = 0.5}));
}

TEST(ClientRuntimeConfiguration, ReadsInactivityAndItsAction) {
    EXPECT_EQ(parse(document({{"inactivityLogoutSeconds", 9}})).inactivityLogout(), 14400s);
    EXPECT_EQ(parse(document({{"inactivityLogoutSeconds", 10}})).inactivityLogout(), 10s);
    EXPECT_EQ(parse(document()).inactivityLogout(), 14400s);

    struct Case {
        Json value;
        ClientDesktopInactivityAction action;
    };
    for (const Case &c : std::initializer_list<Case>{
             {" Log_Out ", ClientDesktopInactivityAction::logout},
             {"LOGOUT", ClientDesktopInactivityAction::logout},
             {"close_app", ClientDesktopInactivityAction::closeApp},
             {"shutdown", ClientDesktopInactivityAction::closeApp},
             {nullptr, ClientDesktopInactivityAction::closeApp},
         }) {
        EXPECT_EQ(parse(document({{"desktopInactivityAction", c.value}})).desktopInactivityAction(), c.action)
            << c.value.dump();
    }
}

TEST(ClientRuntimeConfiguration, ReadsTheCertificatePolicyFromClientThenServer) {
    EXPECT_TRUE(parse(document({{"allowBadCertificate", " true "}})).allowBadCertificate());
    EXPECT_FALSE(parse(document()).allowBadCertificate());
    EXPECT_FALSE(parse(document({{"allowBadCertificate", "True"}})).allowBadCertificate());
    EXPECT_FALSE(parse(document({{"allowBadCertificate", 1}})).allowBadCertificate());

    Json json = document();
    json["server"]["allowBadCertificate"] = true;
    EXPECT_TRUE(parse(json).allowBadCertificate());
    json["client"]["allowBadCertificate"] = false;
    EXPECT_FALSE(parse(json).allowBadCertificate());
}

TEST(ClientRuntimeConfiguration, ReadsRevisionNeverNegative) {
    EXPECT_EQ(parse(document()).revision(), 3);
    EXPECT_EQ(parse(document({}, {{"revision", -4}})).revision(), 0);
    EXPECT_EQ(parse(document({}, {{"revision", "0x10"}})).revision(), 16);
}

TEST(ClientRuntimeConfiguration, ReadsTheManagerAgentPolicyUnderEitherKey) {
    const Json agent = {{"enabled", "true"},
                        {"allow_local_override", true},
                        {"policy_revision", "7"},
                        {"nats",
                         {{"url", " nats://nats.example.test:4222 "},
                          {"namespace", " ns "},
                          {"user", " agent "},
                          {"password", " secret "}}}};
    const auto policy = parse(document({{"manager_agent", agent}})).managerAgent();
    EXPECT_EQ(policy,
              (ClientManagerAgentServerPolicy{.enabled = true,
                                              .allowLocalOverride = true,
                                              .policyRevision = 7,
                                              .nats = {.namespace_ = u"ns"_s,
                                                       .url = QUrl(u"nats://nats.example.test:4222"_s),
                                                       .user = u"agent"_s,
                                                       .password = u" secret "_s}}));
    EXPECT_TRUE(policy.nats.isComplete());

    // The camel-case key wins; a null one falls back to the other.
    EXPECT_FALSE(parse(document({{"managerAgent", {{"enabled", false}}}, {"manager_agent", agent}}))
                     .managerAgent()
                     .enabled);
    EXPECT_TRUE(
        parse(document({{"managerAgent", nullptr}, {"manager_agent", agent}})).managerAgent().enabled);
    EXPECT_EQ(parse(document({{"managerAgent", {{"policyRevision", -2}}}})).managerAgent().policyRevision, 0);
    EXPECT_EQ(parse(document({{"managerAgent", "on"}})).managerAgent(), ClientManagerAgentServerPolicy{});

    for (const char *url : {"tls://nats.example.test:4222", "nats://", "nats:relative"}) {
        EXPECT_EQ(failure(document({{"managerAgent", {{"nats", {{"url", url}}}}}})),
                  u"Manager Agent NATS URL must use nats:// and contain a host."_s)
            << url;
    }
    EXPECT_EQ(parse(document({{"managerAgent", {{"nats", {{"url", "  "}}}}}})).managerAgent().nats.url,
              std::nullopt);
}

TEST(ClientManagerAgentNatsConfiguration, IsCompleteWithAnAddressAUserAndAPassword) {
    const ClientManagerAgentNatsConfiguration complete{
        .url = QUrl(u"nats://nats.example.test"_s), .user = u"u"_s, .password = u"p"_s};
    EXPECT_TRUE(complete.isComplete());
    auto noPassword = complete;
    noPassword.password.clear();
    EXPECT_FALSE(noPassword.isComplete());
    auto noUser = complete;
    noUser.user.clear();
    EXPECT_FALSE(noUser.isComplete());
    auto noUrl = complete;
    noUrl.url.reset();
    EXPECT_FALSE(noUrl.isComplete());
}

TEST(ClientRuntimeConfiguration, ModesWithAPolicyKeyAreOnePolicyForAll) {
    const Json modes = {{"forceUpdate", true},
                        {"blockedVersions", {" 1.2.0 ", "", 7, "1.3.0"}},
                        {"minSupportedVersion", " 1.1.0 "},
                        {"releaseNotes", "  "},
                        {"operator", {{"allowDowngrade", true}}}};
    const auto update = parse(document({}, {{"modes", modes}})).update();
    const ClientWorkspaceUpdatePolicy expected{
        .forceUpdate = true, .blockedVersions = {u"1.2.0"_s, u"1.3.0"_s}, .minSupportedVersion = u"1.1.0"_s};
    EXPECT_EQ(update.allWorkspaces, expected);
    EXPECT_TRUE(update.workspaces.empty());
    EXPECT_EQ(update.policyFor(ClientUpdateWorkspace::operator_), expected);
    EXPECT_EQ(update.policyFor(ClientUpdateWorkspace::reports), expected);
}

TEST(ClientRuntimeConfiguration, ModesWithoutAPolicyKeyHoldOnePolicyPerWorkspace) {
    const Json modes = {{"operator", {{"forceUpdate", "true"}, {"allowDowngrade", true}}},
                        {"report", nullptr},
                        {"reports", {{"forceUpdate", true}}}};
    const auto update = parse(document({}, {{"modes", modes}})).update();
    EXPECT_EQ(update.allWorkspaces, std::nullopt);
    EXPECT_EQ(update.policyFor(ClientUpdateWorkspace::operator_),
              ClientWorkspaceUpdatePolicy{.allowDowngrade = true});
    EXPECT_EQ(update.policyFor(ClientUpdateWorkspace::reports), ClientWorkspaceUpdatePolicy{});
    EXPECT_EQ(update.policyFor(ClientUpdateWorkspace::supervisor), std::nullopt);
}

TEST(ClientRuntimeConfiguration, TakesOnlyPlainHttpsUpdateLinks) {
    struct Case {
        const char *url;
        bool taken;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"https://updates.example.test/client/Vexo.AppInstaller", true},
             {"https://updates.example.test/client/vexo.appinstaller?channel=beta", true},
             {"https://updates.example.test/client/Vexo.AppInstaller#top", false},
             {"https://user@updates.example.test/client/Vexo.AppInstaller", false},
             {"http://updates.example.test/client/Vexo.AppInstaller", false},
             {"https://updates.example.test/client/Vexo.msix", false},
         }) {
        const auto information =
            parse(document({}, {{"update", {{"windowsAppInstallerUrl", c.url}}}})).update().information;
        EXPECT_EQ(information.windowsAppInstallerUrl.has_value(), c.taken) << c.url;
    }

    const auto information =
        parse(document({}, {{"update",
                             {{"downloadUrl", " https://updates.example.test/setup.exe "},
                              {"releaseNotes", " Fixes. "}}}}))
            .update()
            .information;
    EXPECT_EQ(information.downloadUrl, QUrl(u"https://updates.example.test/setup.exe"_s));
    EXPECT_EQ(information.releaseNotes, u"Fixes."_s);
    EXPECT_EQ(parse(document({}, {{"update", {{"downloadUrl", "http://updates.example.test/setup.exe"}}}}))
                  .update()
                  .information.downloadUrl,
              std::nullopt);
}

TEST(ClientRuntimeConfiguration, IgnoresModesAndUpdateInTheFlatLayout) {
    const Json flat = {{"api", "https://api.example.test"},
                       {"sip", "wss://sip.example.test"},
                       {"domen", "example.test"},
                       {"modes", {{"forceUpdate", true}}},
                       {"update", {{"downloadUrl", "https://updates.example.test/setup.exe"}}}};
    EXPECT_EQ(parse(flat).update(), ClientUpdateConfiguration{});
}

TEST(ClientRuntimeConfiguration, ChecksItsInvariantsOnConstruction) {
    const ClientRuntimeConfiguration::Fields valid{.apiUri = QUrl(u"https://api.example.test"_s),
                                                   .sipUri = QUrl(u"wss://sip.example.test"_s),
                                                   .domain = u"example.test"_s};
    EXPECT_NO_THROW(ClientRuntimeConfiguration{valid});
    struct Case {
        ClientRuntimeConfiguration::Fields fields;
        const char *message;
    };
    auto with = [&](auto change) {
        auto fields = valid;
        change(fields);
        return fields;
    };
    for (const Case &c : std::initializer_list<Case>{
             {with([](auto &f) { f.domain = u" "_s; }), "SIP domain must not be empty."},
             {with([](auto &f) { f.registrationExpires = 0s; }), "SIP registration expiry must be positive."},
             {with([](auto &f) { f.directoryCacheTtl = -1s; }), "Directory cache TTL must be positive."},
             {with([](auto &f) { f.inactivityLogout = 9s; }),
              "Inactivity timeout must be at least 10 seconds."},
         }) {
        EXPECT_EQ(testing::messageThrownBy<FormatError>([&] { ClientRuntimeConfiguration{c.fields}; }),
                  QString::fromUtf8(c.message));
    }
}

}  // namespace
}  // namespace vexo
