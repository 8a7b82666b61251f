#include "client_application/settings/client_settings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

ClientSettings read(const char *text) {
    return ClientSettings::fromJson(Json::parse(text));
}

QString failure(const char *text) {
    return testing::thrownText([&] { read(text); });
}

const Json runtimeDocument = {
    {"schemaVersion", 2},
    {"revision", 9},
    {"server",
     {{"api", "https://api.example.test"},
      {"sip", "wss://sip.example.test"},
      {"domain", "example.test"},
      {"apiKey", "k"}}},
    {"client",
     {{"managerAgent",
       {{"enabled", true},
        {"policyRevision", 4},
        {"nats", {{"url", "nats://nats.example.test"}, {"user", "agent"}, {"password", "pw"}}}}},
      {"tokens", {{{"Auth Token", "t"}, {"name", "a"}}, {{"client-secret", "s"}}, "x"}}}}};

ClientAppliedConfigurationSnapshot snapshotOf(const Json &document, ClientConfigurationSource source) {
    return ClientAppliedConfigurationSnapshot::capture(
        document, ClientRuntimeConfiguration::fromJson(document), std::move(source),
        DateTime::utc(2024, 1, 2, 3, 4, 5, 6, 7));
}

TEST(ClientSettings, AnEmptyObjectIsTheDefaultsAndTheDefaultsRoundTrip) {
    const ClientSettings defaults;
    EXPECT_EQ(read("{}"), defaults);
    ASSERT_NE(defaults.network().source.remote(), nullptr);
    const QUrl address = defaultClientConfigurationUrl();
    EXPECT_EQ(defaults.network().source.remote()->url(), address);
    // The document is fetched from the server's root.
    EXPECT_EQ(address.scheme(), u"https"_s);
    EXPECT_EQ(address.path(), QString());
    EXPECT_EQ(ClientSettings::fromJson(Json::parse(defaults.toJsonText().toStdString())), defaults);
}

TEST(ClientSettings, WritesTheFileFormInItsKeyOrder) {
    const auto settings = ClientSettings().copyWith(
        {.appearance = ClientAppearanceSettings{ClientThemePreference::dark},
         .managerAgent = ClientManagerAgentPreferences{.agentId = u"agent-1"_s, .enabledOverride = false}});
    const auto text = settings.toJsonText();
    EXPECT_TRUE(
        text.startsWith(u"{\n  \"schema_version\": 3,\n  \"network\": {\n    \"source\": {\n"
                        u"      \"kind\": \"remote\",\n      \"url\": \""_s +
                        defaultClientConfigurationUrl().toString() +
                        u"\"\n"
                        u"    },\n    \"debug_mode\": false\n  },\n  \"audio_signals\": {\n"
                        u"    \"incoming_call_path\": \"sounds/incoming_call.mp3\",\n"
                        u"    \"incoming_call_volume\": 1.0,"_s))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(
        u"  \"appearance\": {\n    \"theme\": \"dark\"\n  },\n  \"manager_agent\": {\n"
        u"    \"agent_id\": \"agent-1\",\n    \"enabled_override\": false,\n"
        u"    \"override_policy_revision\": null\n  },\n  \"applied_configuration\": null\n}"_s))
        << text.toStdString();
}

TEST(ClientSettings, RefusesANewerSchemaOnly) {
    EXPECT_EQ(failure(R"({"schema_version": 4})"),
              u"FormatException: Unsupported settings schema version."_s);
    EXPECT_EQ(read(R"({"schema_version": "4"})"), ClientSettings());
    EXPECT_EQ(read(R"({"schema_version": 2})").schemaVersion(), 3);
}

TEST(ClientSettings, ReadsTheOlderFlatLayout) {
    const auto local =
        read(R"({"useLocal": true, "localConfigPath": " C:\\Cfg\\client.json ", "debugMode": true,
                               "theme_mode": "dark", "audioSignals": {"incoming_call_volume": 0.5}})");
    ASSERT_NE(local.network().source.local(), nullptr);
    EXPECT_EQ(local.network().source.local()->path(), u"C:\\Cfg\\client.json"_s);
    EXPECT_EQ(local.network().source.local()->displayName(), u"client.json"_s);
    EXPECT_TRUE(local.network().debugMode);
    EXPECT_EQ(local.appearance().theme, ClientThemePreference::dark);
    EXPECT_EQ(local.audioSignals().incomingCallVolume, 0.5);

    const auto remote = read(R"({"useLocal": false, "localConfigPath": " C:\\Cfg\\client.json "})");
    EXPECT_EQ(remote.network().source, ClientConfigurationSource::defaultRemote());
    EXPECT_EQ(
        read(R"({"urlSetting": " http://127.0.0.1:8080/cfg/ "})").network().source,
        ClientConfigurationSource(ClientRemoteConfigurationSource(QUrl(u"http://127.0.0.1:8080/cfg/"_s))));
}

TEST(ClientSettings, FailsWholeOnABadSourceOrAValueOfTheWrongKind) {
    struct Case {
        const char *text;
        const char *error;
    };
    for (const Case &c : std::initializer_list<Case>{
             {R"({"network": {"source": {"kind": "local", "path": "  "}}})",
              "FormatException: Local settings path cannot be empty."},
             {R"({"network": {"source": {"kind": "remote", "url": "ftp://example.test/"}}})",
              "FormatException: Remote settings URL must use HTTP(S)."},
             {R"({"network": {"source": {"url": "http://exa mple.test"}}})",
              "FormatException: Invalid remote settings URL."},
             {R"({"network": {"source": {"kind": "remote", "url": 5}}})", "Settings field url must be text."},
             {R"({"network": {"debug_mode": "yes"}})", "Settings field debug_mode must be a boolean."},
             {R"({"urlSetting": false})", "Settings field urlSetting must be text."},
             {R"({"useLocal": true, "localConfigPath": 1})", "Settings field localConfigPath must be text."},
             {R"({"applied_configuration": {"document": {}, "loaded_at": 1704164645000}})",
              "Settings field loaded_at must be text."},
         }) {
        EXPECT_EQ(failure(c.text), QString::fromUtf8(c.error)) << c.text;
    }
}

TEST(ClientSettings, ReadsSourcesLeniently) {
    const auto local =
        read(R"({"network": {"source": {"kind": "local", "path": " /etc/vexo/ ", "display_name": " "}}})");
    EXPECT_EQ(local.network().source.local()->displayName(), u"vexo"_s);
    EXPECT_EQ(ClientLocalFileConfigurationSource(u"\\/\\"_s).displayName(), u"Локальный файл"_s);
    EXPECT_EQ(
        read(R"({"network": {"source": {"kind": "Local", "path": "/etc/vexo.json"}}})").network().source,
        ClientConfigurationSource::defaultRemote());
    EXPECT_EQ(read(R"({"network": {"source": "local"}})").network().source,
              ClientConfigurationSource::defaultRemote());

    const auto placeholder = read(R"({"network": {"source": {"url": " https://localhost/config.json "}}})");
    EXPECT_EQ(placeholder.network().source, ClientConfigurationSource::defaultRemote());
    EXPECT_EQ(placeholder.toJson()["network"]["source"]["url"],
              defaultClientConfigurationUrl().toString().toStdString());
    EXPECT_NE(read(R"({"urlSetting": "https://localhost/config.json?x=1"})").network().source,
              ClientConfigurationSource::defaultRemote());
}

TEST(ClientSettings, ReadsTheThemeCaseSensitively) {
    EXPECT_EQ(read(R"({"themeMode": "dark"})").appearance().theme, ClientThemePreference::dark);
    EXPECT_EQ(read(R"({"appearance": {"theme": "Dark"}})").appearance().theme, ClientThemePreference::light);
    EXPECT_EQ(read(R"({"appearance": "dark", "theme_mode": "dark"})").appearance().theme,
              ClientThemePreference::light);
}

TEST(ClientSettings, ReadsTheManagerAgentPreferencesLeniently) {
    struct Case {
        const char *json;
        std::optional<bool> enabled;
        std::optional<qint64> revision;
    };
    for (const Case &c : std::initializer_list<Case>{
             {R"({"enabled_override": "true", "override_policy_revision": -1})", true, std::nullopt},
             {R"({"enabled_override": "yes", "override_policy_revision": "7"})", std::nullopt, 7},
             {R"({"enabled_override": false, "override_policy_revision": 7.9})", false, 7},
             {R"({"enabled_override": 1, "override_policy_revision": "0x10"})", std::nullopt, 16},
         }) {
        const auto root = u"{\"manager_agent\": "_s + QString::fromUtf8(c.json) + u"}"_s;
        const auto agent = ClientSettings::fromJson(Json::parse(root.toStdString())).managerAgent();
        EXPECT_EQ(agent.enabledOverride, c.enabled) << c.json;
        EXPECT_EQ(agent.overridePolicyRevision, c.revision) << c.json;
    }
    EXPECT_EQ(read(R"({"manager_agent": {"agent_id": " id "}})").managerAgent().agentId, u"id"_s);
}

TEST(ClientAppliedConfigurationSnapshot, RedactsSecretKeysAtEveryDepth) {
    const auto snapshot = snapshotOf(runtimeDocument, ClientConfigurationSource::defaultRemote());
    const Json &document = snapshot.document();
    EXPECT_EQ(document["server"]["apiKey"], nullptr);
    EXPECT_EQ(document["client"]["managerAgent"]["nats"]["password"], nullptr);
    EXPECT_EQ(document["client"]["managerAgent"]["nats"]["user"], "agent");
    // "tokens" names a list whose elements are redacted one by one, not a secret itself.
    EXPECT_EQ(document["client"]["tokens"], Json::parse(R"([{"Auth Token": null, "name": "a"},
                                                            {"client-secret": null}, "x"])"));
    EXPECT_EQ(snapshot.schemaVersion(), 2);
    EXPECT_EQ(snapshot.revision(), 9);
    EXPECT_EQ(snapshot.documentText(), QString::fromStdString(document.dump()));

    struct Case {
        const char *key;
        bool secret;
    };
    for (const Case &c : std::initializer_list<Case>{{"password", true},
                                                     {"nats_password", true},
                                                     {"api-key", true},
                                                     {" Authorization ", true},
                                                     {"clientSecret", true},
                                                     {"refresh_token", true},
                                                     {"user", false},
                                                     {"url", false},
                                                     {"authorizationUrl", false},
                                                     {"tokens", false}}) {
        EXPECT_EQ(isSecretConfigurationKey(QString::fromUtf8(c.key)), c.secret) << c.key;
    }
}

TEST(ClientAppliedConfigurationSnapshot, CredentialsInsideOrdinaryValuesDoNotReachTheFile) {
    Json document = runtimeDocument;
    document["server"]["sip"] = "wss://agent:pbx-pass@sip.example.test:8443/ws";
    document["server"]["api"] = "https://api.example.test/?access_token=tok-1";
    document["client"]["managerAgent"]["nats"]["url"] = "nats://agent:nats-pass@nats.example.test:4222";
    document["client"]["headers"] = Json::array({"Bearer eyJhbGciOi.e30.sig", "x-api-key: key-1"});
    const auto snapshot = snapshotOf(document, ClientConfigurationSource::defaultRemote());
    const Json &stored = snapshot.document();
    EXPECT_EQ(stored["server"]["sip"], "wss://agent:<redacted>@sip.example.test:8443/ws");
    EXPECT_EQ(stored["server"]["api"], "https://api.example.test/?access_token=<redacted>");
    EXPECT_EQ(stored["client"]["managerAgent"]["nats"]["url"],
              "nats://agent:<redacted>@nats.example.test:4222");
    EXPECT_EQ(stored["client"]["headers"], Json::array({"<redacted-auth>", "x-api-key=<redacted>"}));
    EXPECT_EQ(stored["server"]["domain"], "example.test");

    const auto text = ClientSettings().copyWith({.appliedConfiguration = snapshot}).toJsonText();
    for (const char *secret : {"pbx-pass", "tok-1", "nats-pass", "eyJhbGciOi", "key-1"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(secret))) << secret;
    // Read back from the file, the values stay redacted.
    const auto reread = ClientSettings::fromJson(Json::parse(text.toStdString()));
    EXPECT_EQ(reread.appliedConfiguration()->document(), stored);
}

TEST(ClientAppliedConfigurationSnapshot, ReadsBackWithTheSecretsEmpty) {
    const auto source =
        ClientConfigurationSource(ClientLocalFileConfigurationSource(u"/etc/vexo.json"_s, u"Ours"_s));
    const auto snapshot = snapshotOf(runtimeDocument, source);
    const auto settings = ClientSettings().copyWith({.appliedConfiguration = snapshot});
    const auto text = settings.toJsonText();
    EXPECT_TRUE(text.contains(u"\"loaded_at\": \"2024-01-02T03:04:05.006007Z\""_s)) << text.toStdString();

    const auto reread = ClientSettings::fromJson(Json::parse(text.toStdString()));
    EXPECT_EQ(reread, settings);
    const auto configuration = reread.appliedConfiguration()->toRuntimeConfiguration();
    EXPECT_EQ(configuration.managerAgent().nats.password, QString());
    EXPECT_EQ(configuration.managerAgent().nats.user, u"agent"_s);
    EXPECT_FALSE(configuration.managerAgent().nats.isComplete());

    EXPECT_TRUE(snapshot.isFromSource(ClientLocalFileConfigurationSource(u" /etc/vexo.json "_s, u"Other"_s)));
    EXPECT_FALSE(snapshot.isFromSource(ClientLocalFileConfigurationSource(u"/etc/other.json"_s)));
    EXPECT_FALSE(snapshot.isFromSource(ClientConfigurationSource::defaultRemote()));
}

TEST(ClientAppliedConfigurationSnapshot, IsDroppedWhenItsInstantOrDocumentIsUnreadable) {
    EXPECT_EQ(read(R"({"applied_configuration": {"document": {}, "loaded_at": "yesterday"}})")
                  .appliedConfiguration(),
              std::nullopt);
    EXPECT_EQ(read(R"({"applied_configuration": {"document": [], "loaded_at": "2024-01-02T03:04:05Z"}})")
                  .appliedConfiguration(),
              std::nullopt);
    const auto kept = read(R"({"applied_configuration": {"document": {"revision": 1},
                                                          "loaded_at": "2024-01-02T06:04:05+03:00",
                                                          "revision": "5"}})")
                          .appliedConfiguration();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->loadedAt(), DateTime::utc(2024, 1, 2, 3, 4, 5));
    EXPECT_EQ(kept->revision(), 5);
    EXPECT_EQ(kept->schemaVersion(), 1);
    EXPECT_EQ(kept->source(), ClientConfigurationSource::defaultRemote());
}

TEST(ClientSettings, CopiesKeepWhatIsLeftOutAndClearingTheSnapshotWins) {
    const auto snapshot = snapshotOf(runtimeDocument, ClientConfigurationSource::defaultRemote());
    const auto settings = ClientSettings().copyWith({.appliedConfiguration = snapshot});
    const auto dark =
        settings.copyWith({.appearance = ClientAppearanceSettings{ClientThemePreference::dark}});
    EXPECT_EQ(dark.appliedConfiguration(), snapshot);
    EXPECT_EQ(dark.copyWith({.appliedConfiguration = snapshot, .clearAppliedConfiguration = true})
                  .appliedConfiguration(),
              std::nullopt);
    const auto debug = settings.network().copyWith({.debugMode = true});
    EXPECT_TRUE(debug.debugMode);
    EXPECT_EQ(debug.source, settings.network().source);
}

TEST(ClientManagerAgentPreferences, CopyTellsAnOmittedFieldFromAnExplicitNone) {
    const ClientManagerAgentPreferences preferences{
        .agentId = u"a"_s, .enabledOverride = true, .overridePolicyRevision = 3};
    EXPECT_EQ(preferences.copyWith({}), preferences);
    EXPECT_EQ(preferences.copyWith({.enabledOverride = std::nullopt}),
              (ClientManagerAgentPreferences{.agentId = u"a"_s, .overridePolicyRevision = 3}));
    EXPECT_EQ(preferences.copyWith({.agentId = u"b"_s, .overridePolicyRevision = std::nullopt}),
              (ClientManagerAgentPreferences{.agentId = u"b"_s, .enabledOverride = true}));
}

TEST(ClientManagerAgentConfiguration, ResolvesThePolicyWithTheLocalOverride) {
    struct Case {
        bool allowOverride;
        std::optional<bool> override_;
        std::optional<qint64> overrideRevision;
        bool enabled;
        std::optional<bool> keptOverride;
    };
    // The policy is enabled at revision 4.
    for (const Case &c : std::initializer_list<Case>{
             {true, false, 4, false, false},                   // a current override wins
             {true, false, 3, true, std::nullopt},             // a stale one is dropped
             {true, false, std::nullopt, true, std::nullopt},  // so is one without its revision
             {false, false, 4, true, std::nullopt},            // a locked policy drops every override
             {true, std::nullopt, std::nullopt, true, std::nullopt},
         }) {
        const ClientManagerAgentServerPolicy policy{.enabled = true,
                                                    .allowLocalOverride = c.allowOverride,
                                                    .policyRevision = 4,
                                                    .nats = {.user = u"agent"_s}};
        const ClientManagerAgentPreferences preferences{
            .agentId = u"id"_s, .enabledOverride = c.override_, .overridePolicyRevision = c.overrideRevision};
        const auto resolved = ClientManagerAgentConfiguration::resolve(policy, preferences);
        EXPECT_EQ(resolved, (ClientManagerAgentConfiguration{.enabled = c.enabled,
                                                             .agentId = u"id"_s,
                                                             .policyRevision = 4,
                                                             .locked = !c.allowOverride,
                                                             .nats = policy.nats}));
        const auto reconciled = preferences.applyServerPolicy(policy);
        EXPECT_EQ(reconciled.enabledOverride, c.keptOverride);
        EXPECT_EQ(reconciled.overridePolicyRevision, 4);
    }

    const auto document = runtimeDocument;
    const auto configuration = ClientRuntimeConfiguration::fromJson(document);
    const auto settings =
        ClientSettings().copyWith({.managerAgent = ClientManagerAgentPreferences{
                                       .enabledOverride = false, .overridePolicyRevision = 4}});
    const auto applied = settings.withAppliedConfiguration(
        configuration, snapshotOf(document, ClientConfigurationSource::defaultRemote()));
    EXPECT_EQ(applied.managerAgent(), (ClientManagerAgentPreferences{.overridePolicyRevision = 4}));
    EXPECT_TRUE(applied.appliedConfiguration().has_value());
}

}  // namespace
}  // namespace vexo
