#include "vexo_calling/contracts/calling_configuration.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <type_traits>

#include "testing/support/thrown_errors.h"
#include "vexo_calling/contracts/redacted_uri.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::expectArgumentError;
using testing::messageThrownBy;
using value::Value;

const QString password = QStringLiteral("s3cr3t-Passw0rd");
const QString token = QStringLiteral("t0k3n-value-xyz");

CallingConfiguration::Fields validFields() {
    return {
        .signalingUri = QUrl("wss://alice:uripass@pbx.example:8443/ws?x=1#f"),
        .addressOfRecord = QUrl("sip:alice@pbx.example"),
        .authorization = CallingCredentials(" alice ", password, QStringLiteral("pbx")),
        .instanceId = QStringLiteral(" urn:uuid:1 "),
        .userAgent = QStringLiteral(" Vexo/1.0 "),
        .registrationExpires = 300s,
        .signalingReconnectDelay = 1s,
        .signalingReconnectMaxDelay = 20s,
        .signalingReconnectBackoffMultiplier = 2.0,
        .signalingReconnectJitterRatio = 0.2,
        .activeCallSignalingLossPolicy = ActiveCallSignalingLossPolicy::restrictUntilRestart,
        .newOutgoingCallPolicy = NewOutgoingCallPolicy::independent,
        .microphoneControlPolicy = MicrophoneControlPolicy::shared,
        .incomingCallAdmissionPolicy = {true, IncomingCallRejectionReason::busy, 1, false},
        .webSocketHeaders = TextMap{{"Sec-WebSocket-Protocol", "sip"}},
        .registrationHeaders = TextMap{{"X-Tenant", "7"}, {"X-Empty", ""}},
    };
}

struct Rule {
    const char *name;
    const char *message;
    std::function<void(CallingConfiguration::Fields &)> breakIt;
};

// In the order in which the constructor checks them.
const std::vector<Rule> &rules() {
    static const std::vector<Rule> table = {
        {"signalingUri", "Signaling URI must use ws or wss.",
         [](auto &f) { f.signalingUri = QUrl("https://pbx"); }},
        {"addressOfRecord", "Address of record must use sip or sips.",
         [](auto &f) { f.addressOfRecord = QUrl("tel:+100"); }},
        {"instanceId", "Instance ID must not be empty.", [](auto &f) { f.instanceId = " \t"; }},
        {"registrationExpires", "Registration expiry must be positive.",
         [](auto &f) { f.registrationExpires = 0s; }},
        {"signalingConnectTimeout", "Signaling connection timeout must be positive.",
         [](auto &f) { f.signalingConnectTimeout = -1us; }},
        {"signalingReconnectDelay", "Signaling reconnect delay must not be negative.",
         [](auto &f) { f.signalingReconnectDelay = -1us; }},
        {"signalingReconnectMaxDelay", "Maximum reconnect delay must not be shorter than initial delay.",
         [](auto &f) { f.signalingReconnectMaxDelay = -2us; }},
        {"signalingReconnectBackoffMultiplier", "Reconnect backoff multiplier must be finite and at least 1.",
         [](auto &f) { f.signalingReconnectBackoffMultiplier = 0.99; }},
        {"signalingReconnectJitterRatio", "Reconnect jitter ratio must be from 0 to 1.",
         [](auto &f) { f.signalingReconnectJitterRatio = 1.01; }},
        {"signalingKeepAliveInterval", "Signaling keepalive interval must be positive.",
         [](auto &f) { f.signalingKeepAliveInterval = 0s; }},
        {"signalingKeepAliveTimeout", "Signaling keepalive timeout must be positive.",
         [](auto &f) { f.signalingKeepAliveTimeout = 0s; }},
        {"webSocketHeaders", "Header names and values must be non-empty single lines.",
         [](auto &f) { f.webSocketHeaders.insert(" ", "x"); }},
        {"registrationHeaders", "Header names and values must be non-empty single lines.",
         [](auto &f) { f.registrationHeaders.insert("X-Bad", "a\nb"); }},
    };
    return table;
}

TEST(CallingConfiguration, ChecksEveryRuleInItsOrder) {
    // Breaking a rule and every later one must report that rule: the earlier check fires first.
    for (std::size_t i = 0; i < rules().size(); ++i) {
        SCOPED_TRACE(rules()[i].name);
        CallingConfiguration::Fields fields = validFields();
        for (std::size_t j = i; j < rules().size(); ++j) rules()[j].breakIt(fields);
        expectArgumentError([&] { CallingConfiguration{fields}; }, QString::fromLatin1(rules()[i].name),
                            QString::fromLatin1(rules()[i].message));
    }
}

TEST(CallingConfiguration, AcceptsTheEdgesOfEveryRange) {
    struct Case {
        const char *name;
        std::function<void(CallingConfiguration::Fields &)> change;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case &c : std::initializer_list<Case>{
             {"no reconnect delay at all",
              [](auto &f) {
                  f.signalingReconnectDelay = 0s;
                  f.signalingReconnectMaxDelay = 0s;
              }},
             {"one microsecond is positive",
              [](auto &f) {
                  f.registrationExpires = 1us;
                  f.signalingConnectTimeout = 1us;
                  f.signalingKeepAliveInterval = 1us;
                  f.signalingKeepAliveTimeout = 1us;
              }},
             {"multiplier 1", [](auto &f) { f.signalingReconnectBackoffMultiplier = 1.0; }},
             {"jitter 0", [](auto &f) { f.signalingReconnectJitterRatio = 0.0; }},
             {"jitter 1", [](auto &f) { f.signalingReconnectJitterRatio = 1.0; }},
             {"upper-case schemes",
              [](auto &f) {
                  f.signalingUri = QUrl("WS://pbx");
                  f.addressOfRecord = QUrl("SIPS:alice@pbx");
              }},
         }) {
        SCOPED_TRACE(c.name);
        CallingConfiguration::Fields fields = validFields();
        c.change(fields);
        CallingConfiguration{fields};
    }
    struct Refused {
        const char *name;
        std::function<void(CallingConfiguration::Fields &)> change;
    };
    for (const Refused &c : std::initializer_list<Refused>{
             {"signalingReconnectMaxDelay",
              [](auto &f) {
                  f.signalingReconnectDelay = 2s;
                  f.signalingReconnectMaxDelay = 1s;
              }},
             {"signalingReconnectBackoffMultiplier",
              [inf](auto &f) { f.signalingReconnectBackoffMultiplier = inf; }},
             {"signalingReconnectBackoffMultiplier",
              [](auto &f) { f.signalingReconnectBackoffMultiplier = std::nan(""); }},
             {"signalingReconnectJitterRatio", [](auto &f) { f.signalingReconnectJitterRatio = -0.01; }},
             {"signalingReconnectJitterRatio",
              [](auto &f) { f.signalingReconnectJitterRatio = std::nan(""); }},
             {"registrationHeaders", [](auto &f) { f.registrationHeaders.insert("X-Bad\r", "x"); }},
             {"webSocketHeaders", [](auto &f) { f.webSocketHeaders.insert("X-Bad", "x\r"); }},
         }) {
        SCOPED_TRACE(c.name);
        CallingConfiguration::Fields fields = validFields();
        c.change(fields);
        try {
            CallingConfiguration{fields};
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.name(), QString::fromLatin1(c.name));
        }
    }
}

TEST(CallingConfiguration, UriErrorsCarryOnlyTheRedactedUri) {
    CallingConfiguration::Fields fields = validFields();
    fields.signalingUri = QUrl("https://bob:uripass@pbx.example:8443/path?q=1");
    try {
        CallingConfiguration{fields};
        ADD_FAILURE() << "accepted";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.value(), ArgumentError::quoted("https://pbx.example:8443"));
        EXPECT_FALSE(error.toString().contains("uripass"));
    }
    fields = validFields();
    fields.addressOfRecord = QUrl("mailto:alice@pbx.example");
    try {
        CallingConfiguration{fields};
        ADD_FAILURE() << "accepted";
    } catch (const ArgumentError &error) {
        EXPECT_EQ(error.value(), ArgumentError::quoted("mailto:<redacted>"));
    }
}

TEST(RedactedUri, KeepsSchemeHostAndPortOnly) {
    struct Case {
        const char *uri;
        const char *redacted;
    };
    for (const Case &c :
         std::initializer_list<Case>{{"wss://u:p@pbx.example:8443/ws?x=1#f", "wss://pbx.example:8443"},
                                     {"ws://pbx.example/ws", "ws://pbx.example"},
                                     {"wss://[::1]:5/x", "wss://[::1]:5"},
                                     {"sip:alice@pbx.example", "sip:<redacted>"},
                                     {"sips:alice@pbx.example;transport=ws", "sips:<redacted>"},
                                     {"alice", "uri:<redacted>"},
                                     {"ws://:80/x", "ws:<redacted>"}}) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(redactedUri(QUrl(QString::fromUtf8(c.uri))), c.redacted);
    }
}

TEST(CallingConfiguration, TextFormShowsNoSecretHeaderValueOrUriUser) {
    const CallingConfiguration configuration(validFields());
    EXPECT_EQ(
        configuration.toString(),
        "CallingConfiguration(signalingUri: wss://pbx.example:8443, addressOfRecord: sip:<redacted>, "
        "credentials: CallingCredentials(authorizationUser: alice, password: <redacted>, realm: pbx), "
        "instanceId: urn:uuid:1, userAgent: Vexo/1.0, registrationExpires: 0:05:00.000000, "
        "signalingConnectTimeout: 0:00:05.000000, signalingReconnectDelay: 0:00:01.000000, "
        "signalingReconnectMaxDelay: 0:00:20.000000, signalingReconnectBackoffMultiplier: 2.0, "
        "signalingReconnectJitterRatio: 0.2, signalingKeepAliveInterval: 0:00:15.000000, "
        "signalingKeepAliveTimeout: 0:00:10.000000, activeCallSignalingLossPolicy: restrictUntilRestart, "
        "newOutgoingCallPolicy: independent, microphoneControlPolicy: shared, incomingCallAdmissionPolicy: "
        "enabled, allowBadCertificate: false, webSocketHeaders: [Sec-WebSocket-Protocol], "
        "registrationHeaders: [X-Tenant, X-Empty])");
}

TEST(CallingConfiguration, NoTextFormOfAnyCredentialKindContainsTheSecret) {
    const std::vector<CallingRegistrationAuthorization> kinds = {
        CallingCredentials("alice", password),
        CallingTokenCredentials("alice", token, "X-Token", "Bearer"),
        CallingDynamicTokenCredentials("alice"),
    };
    for (const auto &authorization : kinds) {
        CallingConfiguration::Fields fields = validFields();
        fields.authorization = authorization;
        fields.registrationHeaders.insert("Authorization", "Bearer " + token);
        fields.webSocketHeaders.insert("Cookie", password);
        const CallingConfiguration configuration(fields);
        for (const QString &text : {configuration.toString(), toString(authorization)}) {
            SCOPED_TRACE(text.toStdString());
            EXPECT_FALSE(text.contains(password));
            EXPECT_FALSE(text.contains(token));
            EXPECT_FALSE(text.contains("uripass"));
        }
    }
    EXPECT_EQ(CallingCredentials("alice", password).toString(),
              "CallingCredentials(authorizationUser: alice, password: <redacted>, realm: null)");
    EXPECT_EQ(CallingTokenCredentials(" alice ", token, " X-Token ", " Bearer ").toString(),
              "CallingTokenCredentials(authorizationUser: alice, headerName: X-Token, scheme: Bearer, token: "
              "<redacted>)");
    EXPECT_EQ(CallingDynamicTokenCredentials("alice").toString(),
              "CallingDynamicTokenCredentials(authorizationUser: alice)");
}

TEST(CallingCredentials, RealmIsTrimmedButABlankOneStaysPresent) {
    EXPECT_EQ(CallingCredentials("a", "p", QStringLiteral("  ")).realm(), QString(""));
    EXPECT_EQ(CallingCredentials("a", "p", QStringLiteral(" pbx ")).realm(), "pbx");
    EXPECT_EQ(CallingCredentials("a", "p").realm(), std::nullopt);
    EXPECT_EQ(CallingCredentials("a", " p ").password(), " p ");
    expectArgumentError([] { CallingCredentials(" ", "p"); }, "authorizationUser",
                        "Authorization user must not be empty.");
    expectArgumentError([] { CallingDynamicTokenCredentials(""); }, "authorizationUser",
                        "Authorization user must not be empty.");
}

TEST(CallingTokenCredentials, ChecksUserTokenHeaderNameAndSchemeInThatOrder) {
    struct Case {
        const char *user;
        const char *token;
        const char *header;
        const char *scheme;
        std::optional<QString> name;
        const char *message;
    };
    for (const Case &c : std::initializer_list<Case>{
             {" ", "", "", "\n", "authorizationUser", "Authorization user must not be empty."},
             {"a", "", "", "\n", std::nullopt, "Token must be a non-empty single-line value."},
             {"a", "t\r", "X", "", std::nullopt, "Token must be a non-empty single-line value."},
             {"a", "t", "  ", "\n", "headerName", "Token header name must be a valid single-line name."},
             {"a", "t", "X:Token", "", "headerName", "Token header name must be a valid single-line name."},
             {"a", "t", "X\nToken", "", "headerName", "Token header name must be a valid single-line name."},
             {"a", "t", "X-Token", "Bearer\n", "scheme", "Token scheme must be a single line."},
         }) {
        SCOPED_TRACE(c.message);
        try {
            CallingTokenCredentials(c.user, c.token, c.header, c.scheme);
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.name(), c.name);
            EXPECT_EQ(error.message(), c.message);
            if (!c.name) {
                EXPECT_EQ(error.value(), std::nullopt);  // the token is never carried
            }
        }
    }
    EXPECT_EQ(CallingTokenCredentials("a", "t", "X-Token", "").scheme(), "");
}

TEST(CallingConfigurationMap, RoundTripsEveryCredentialKind) {
    const std::vector<CallingRegistrationAuthorization> kinds = {
        CallingCredentials("alice", password, QStringLiteral("pbx")),
        CallingCredentials("alice", password),
        CallingTokenCredentials("alice", token, "X-Token", "Bearer"),
        CallingDynamicTokenCredentials("alice"),
    };
    for (const auto &authorization : kinds) {
        SCOPED_TRACE(toString(authorization).toStdString());
        CallingConfiguration::Fields fields = validFields();
        fields.authorization = authorization;
        fields.allowBadCertificate = true;
        const CallingConfiguration configuration(fields);
        const Value map = encodeCallingConfiguration(configuration);
        EXPECT_EQ(decodeCallingConfiguration(map), configuration);
        EXPECT_EQ(encodeCallingConfiguration(decodeCallingConfiguration(map)), map);
    }
}

TEST(CallingConfigurationMap, EncodesTheKeysInOrderWithSecretsInClear) {
    const Value map = encodeCallingConfiguration(CallingConfiguration(validFields()));
    QStringList keys;
    for (const auto &entry : map.asMap()) keys.append(entry.first);
    EXPECT_EQ(keys, (QStringList{"signalingUri",
                                 "addressOfRecord",
                                 "authorization",
                                 "instanceId",
                                 "userAgent",
                                 "registrationExpiresMicros",
                                 "signalingConnectTimeoutMicros",
                                 "signalingReconnectDelayMicros",
                                 "signalingReconnectMaxDelayMicros",
                                 "signalingReconnectBackoffMultiplier",
                                 "signalingReconnectJitterRatio",
                                 "signalingKeepAliveIntervalMicros",
                                 "signalingKeepAliveTimeoutMicros",
                                 "activeCallSignalingLossPolicy",
                                 "newOutgoingCallPolicy",
                                 "microphoneControlPolicy",
                                 "incomingCallAdmissionPolicy",
                                 "allowBadCertificate",
                                 "webSocketHeaders",
                                 "registrationHeaders"}));
    EXPECT_EQ(
        *map.find("authorization"),
        Value::map(
            {{"type", "digest"}, {"authorizationUser", "alice"}, {"password", password}, {"realm", "pbx"}}));
    EXPECT_EQ(*map.find("registrationExpiresMicros"), Value(qint64{300'000'000}));
    EXPECT_EQ(*map.find("incomingCallAdmissionPolicy"), Value::map({{"enabled", true},
                                                                    {"disabledReason", "busy"},
                                                                    {"maxConcurrentIncomingCalls", 1},
                                                                    {"rejectWhenAnyLiveCallExists", false}}));
    EXPECT_EQ(*map.find("webSocketHeaders"), Value::map({{"Sec-WebSocket-Protocol", "sip"}}));
}

Value withEntry(const Value &map, const QString &key, std::optional<Value> replacement) {
    std::vector<std::pair<QString, Value>> entries;
    for (const auto &entry : map.asMap()) {
        if (entry.first != key) {
            entries.push_back(entry);
        } else if (replacement) {
            entries.emplace_back(key, *replacement);
        }
    }
    return Value::map(std::move(entries));
}

TEST(CallingConfigurationMap, OptionalKeysTakeTheirDefaults) {
    Value map = encodeCallingConfiguration(CallingConfiguration(validFields()));
    map = withEntry(map, "signalingReconnectMaxDelayMicros", std::nullopt);
    map = withEntry(map, "signalingReconnectBackoffMultiplier", Value());
    map = withEntry(map, "signalingReconnectJitterRatio", std::nullopt);
    map = withEntry(map, "allowBadCertificate", std::nullopt);
    map = withEntry(map, "webSocketHeaders", Value());
    map = withEntry(map, "registrationHeaders", std::nullopt);
    const CallingConfiguration decoded = decodeCallingConfiguration(map);
    EXPECT_EQ(decoded.signalingReconnectMaxDelay(), decoded.signalingReconnectDelay());
    EXPECT_EQ(decoded.signalingReconnectBackoffMultiplier(), 1.0);
    EXPECT_EQ(decoded.signalingReconnectJitterRatio(), 0.0);
    EXPECT_FALSE(decoded.allowBadCertificate());
    EXPECT_TRUE(decoded.webSocketHeaders().isEmpty());
    EXPECT_TRUE(decoded.registrationHeaders().isEmpty());

    const CallingConfiguration integral =
        decodeCallingConfiguration(withEntry(map, "signalingReconnectBackoffMultiplier", Value(3)));
    EXPECT_EQ(integral.signalingReconnectBackoffMultiplier(), 3.0);
    EXPECT_FALSE(decodeCallingConfiguration(withEntry(map, "allowBadCertificate", Value("true")))
                     .allowBadCertificate());
}

TEST(CallingConfigurationMap, DecodingNamesTheFieldThatIsMissingOrMistyped) {
    const Value valid = encodeCallingConfiguration(CallingConfiguration(validFields()));
    const Value digest = *valid.find("authorization");
    struct Case {
        const char *key;
        std::optional<Value> replacement;
        const char *message;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"authorization", std::nullopt, "Runtime field authorization must be a map."},
             {"authorization", Value("digest"), "Runtime field authorization must be a map."},
             {"authorization", withEntry(digest, "type", Value("basic")),
              "Unknown registration authorization type."},
             {"authorization", withEntry(digest, "type", std::nullopt),
              "Runtime field type must be a string."},
             {"authorization", withEntry(digest, "password", Value(1)),
              "Runtime field password must be a string."},
             {"signalingUri", std::nullopt, "Runtime field signalingUri must be a string."},
             {"addressOfRecord", Value(5), "Runtime field addressOfRecord must be a string."},
             {"instanceId", Value(), "Runtime field instanceId must be a string."},
             {"userAgent", std::nullopt, "Runtime field userAgent must be a string."},
             {"registrationExpiresMicros", Value(1.5),
              "Runtime field registrationExpiresMicros must be an integer."},
             {"signalingConnectTimeoutMicros", std::nullopt,
              "Runtime field signalingConnectTimeoutMicros must be an integer."},
             {"signalingReconnectDelayMicros", Value("1"),
              "Runtime field signalingReconnectDelayMicros must be an integer."},
             {"signalingReconnectMaxDelayMicros", Value(2.0),
              "Runtime field signalingReconnectMaxDelayMicros must be an integer."},
             {"signalingReconnectBackoffMultiplier", Value("2"),
              "Runtime field signalingReconnectBackoffMultiplier must be a number."},
             {"signalingKeepAliveIntervalMicros", std::nullopt,
              "Runtime field signalingKeepAliveIntervalMicros must be an integer."},
             {"activeCallSignalingLossPolicy", std::nullopt,
              "Runtime field activeCallSignalingLossPolicy must be a string."},
             {"incomingCallAdmissionPolicy", Value(true),
              "Runtime field incomingCallAdmissionPolicy must be a map."},
             {"incomingCallAdmissionPolicy", Value::map({{"enabled", true}}),
              "Runtime field disabledReason must be a string."},
             {"webSocketHeaders", Value::list({}), "Runtime field headers must be a map."},
             {"registrationHeaders", Value::map({{"X-A", 1}}),
              "Runtime field header value must be a string."},
         }) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(messageThrownBy<FormatError>(
                      [&] { decodeCallingConfiguration(withEntry(valid, c.key, c.replacement)); }),
                  c.message);
    }
}

TEST(CallingConfigurationMap, UnknownNamesAndBadValuesFailAsArgumentsAfterDecoding) {
    const Value valid = encodeCallingConfiguration(CallingConfiguration(validFields()));
    for (const char *key :
         {"activeCallSignalingLossPolicy", "newOutgoingCallPolicy", "microphoneControlPolicy"}) {
        SCOPED_TRACE(key);
        expectArgumentError([&] { decodeCallingConfiguration(withEntry(valid, key, Value("Shared"))); },
                            "name", "No enum value with that name");
    }
    const Value policy = *valid.find("incomingCallAdmissionPolicy");
    expectArgumentError(
        [&] {
            decodeCallingConfiguration(withEntry(valid, "incomingCallAdmissionPolicy",
                                                 withEntry(policy, "disabledReason", Value("rude"))));
        },
        "name", "No enum value with that name");
    expectArgumentError(
        [&] { decodeCallingConfiguration(withEntry(valid, "signalingUri", Value("https://pbx"))); },
        "signalingUri", "Signaling URI must use ws or wss.");
    expectArgumentError(
        [&] { decodeCallingConfiguration(withEntry(valid, "registrationExpiresMicros", Value(0))); },
        "registrationExpires", "Registration expiry must be positive.");

    const Value digest = *valid.find("authorization");
    EXPECT_FALSE(messageThrownBy<TypeError>([&] {
                     decodeCallingConfiguration(
                         withEntry(valid, "authorization", withEntry(digest, "realm", Value(3))));
                 }).isEmpty());
    EXPECT_FALSE(messageThrownBy<FormatError>([&] {
                     decodeCallingConfiguration(
                         withEntry(valid, "signalingUri", Value("wss://u:pw@exa mple")));
                 }).contains("pw"));
}

// Every field must be given: a configuration that left the policy out would otherwise get a
// value-initialised one that silently refuses every INVITE.
static_assert(!std::is_default_constructible_v<IncomingCallAdmissionPolicy>);

TEST(IncomingCallAdmissionPolicy, FlagsAreTrueOnlyWhenExactlyTrue) {
    const IncomingCallAdmissionPolicy policy =
        decodeIncomingCallAdmissionPolicy(Value::map({{"enabled", "true"},
                                                      {"disabledReason", "declined"},
                                                      {"maxConcurrentIncomingCalls", 2},
                                                      {"rejectWhenAnyLiveCallExists", 1}}));
    EXPECT_FALSE(policy.enabled);
    EXPECT_EQ(policy.disabledReason, IncomingCallRejectionReason::declined);
    EXPECT_EQ(policy.maxConcurrentIncomingCalls, 2);
    EXPECT_FALSE(policy.rejectWhenAnyLiveCallExists);
    const IncomingCallAdmissionPolicy roundTrip{true, IncomingCallRejectionReason::temporarilyUnavailable, 3,
                                                true};
    EXPECT_EQ(decodeIncomingCallAdmissionPolicy(encodeIncomingCallAdmissionPolicy(roundTrip)), roundTrip);
    EXPECT_EQ(messageThrownBy<FormatError>([] {
                  decodeIncomingCallAdmissionPolicy(Value::map({{"disabledReason", "busy"}}));
              }),
              "Runtime field maxConcurrentIncomingCalls must be an integer.");
    EXPECT_EQ(rejectionStatusCode(IncomingCallRejectionReason::temporarilyUnavailable), 480);
    EXPECT_EQ(rejectionReasonPhrase(IncomingCallRejectionReason::declined), "Decline");
}

}  // namespace
}  // namespace vexo
