#pragma once

// Everything the calling runtime needs to register and run calls. The constructor checks every
// rule in a fixed order and raises the first failure, so a configuration that exists is valid; the
// SIP worker rebuilds it from the map form with the same checks. The text form hides the password,
// the token, header values and everything of a URI but scheme, host and port; the map form carries
// the secrets in clear and crosses only between the two sides of the application.
//
//     CallingConfiguration configuration({.signalingUri = QUrl("wss://pbx:8443/ws"), ...,
//                                         .incomingCallAdmissionPolicy = {true, busy, 1, false}});
//     configuration.toString();   // never shows a secret
//     decodeCallingConfiguration(encodeCallingConfiguration(configuration)) == configuration;

#include <QString>
#include <QUrl>
#include <chrono>

#include "platform/time/date_time.h"
#include "platform/value/value.h"
#include "vexo_calling/contracts/calling_credentials.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/contracts/incoming_call_admission_policy.h"
#include "vexo_calling/contracts/text_map.h"

namespace vexo {

// What the client does when the signalling connection is lost while calls are live.
enum class ActiveCallSignalingLossPolicy { restrictUntilRestart, allowAfterReconnect };
// Stored only; no behaviour depends on it.
enum class NewOutgoingCallPolicy { independent, holdActiveCalls };
// Call media works only under `shared`.
enum class MicrophoneControlPolicy { shared, perCall };

template <>
struct EnumNames<ActiveCallSignalingLossPolicy> {
    static constexpr std::string_view type = "ActiveCallSignalingLossPolicy";
    static constexpr std::array<std::string_view, 2> values{"restrictUntilRestart", "allowAfterReconnect"};
};

template <>
struct EnumNames<NewOutgoingCallPolicy> {
    static constexpr std::string_view type = "NewOutgoingCallPolicy";
    static constexpr std::array<std::string_view, 2> values{"independent", "holdActiveCalls"};
};

template <>
struct EnumNames<MicrophoneControlPolicy> {
    static constexpr std::string_view type = "MicrophoneControlPolicy";
    static constexpr std::array<std::string_view, 2> values{"shared", "perCall"};
};

class CallingConfiguration {
public:
    // In declaration order; the five with a default may be left out. The admission policy cannot:
    // it has no default, so a configuration that leaves it out does not compile.
    struct Fields {
        QUrl signalingUri;
        QUrl addressOfRecord;
        CallingRegistrationAuthorization authorization;
        QString instanceId;
        QString userAgent;
        Duration registrationExpires;
        Duration signalingConnectTimeout = std::chrono::seconds(5);
        Duration signalingReconnectDelay;
        Duration signalingReconnectMaxDelay;
        double signalingReconnectBackoffMultiplier;
        double signalingReconnectJitterRatio;
        Duration signalingKeepAliveInterval = std::chrono::seconds(15);
        Duration signalingKeepAliveTimeout = std::chrono::seconds(10);
        ActiveCallSignalingLossPolicy activeCallSignalingLossPolicy;
        NewOutgoingCallPolicy newOutgoingCallPolicy;
        MicrophoneControlPolicy microphoneControlPolicy;
        IncomingCallAdmissionPolicy incomingCallAdmissionPolicy;
        bool allowBadCertificate = false;
        TextMap webSocketHeaders = {};
        TextMap registrationHeaders = {};

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    // Throws ArgumentError for the first rule broken (instanceId and userAgent are stored trimmed).
    explicit CallingConfiguration(Fields fields);

    const QUrl &signalingUri() const { return f_.signalingUri; }
    const QUrl &addressOfRecord() const { return f_.addressOfRecord; }
    const CallingRegistrationAuthorization &authorization() const { return f_.authorization; }
    const QString &instanceId() const { return f_.instanceId; }
    const QString &userAgent() const { return f_.userAgent; }
    Duration registrationExpires() const { return f_.registrationExpires; }
    Duration signalingConnectTimeout() const { return f_.signalingConnectTimeout; }
    Duration signalingReconnectDelay() const { return f_.signalingReconnectDelay; }
    Duration signalingReconnectMaxDelay() const { return f_.signalingReconnectMaxDelay; }
    double signalingReconnectBackoffMultiplier() const { return f_.signalingReconnectBackoffMultiplier; }
    double signalingReconnectJitterRatio() const { return f_.signalingReconnectJitterRatio; }
    Duration signalingKeepAliveInterval() const { return f_.signalingKeepAliveInterval; }
    Duration signalingKeepAliveTimeout() const { return f_.signalingKeepAliveTimeout; }
    ActiveCallSignalingLossPolicy activeCallSignalingLossPolicy() const {
        return f_.activeCallSignalingLossPolicy;
    }
    NewOutgoingCallPolicy newOutgoingCallPolicy() const { return f_.newOutgoingCallPolicy; }
    MicrophoneControlPolicy microphoneControlPolicy() const { return f_.microphoneControlPolicy; }
    const IncomingCallAdmissionPolicy &incomingCallAdmissionPolicy() const {
        return f_.incomingCallAdmissionPolicy;
    }
    bool allowBadCertificate() const { return f_.allowBadCertificate; }
    const TextMap &webSocketHeaders() const { return f_.webSocketHeaders; }
    const TextMap &registrationHeaders() const { return f_.registrationHeaders; }
    const Fields &fields() const { return f_; }

    // Redacted: see the file comment.
    QString toString() const;

    friend bool operator==(const CallingConfiguration &, const CallingConfiguration &) = default;

private:
    Fields f_;
};

// The map form, with the keys in a fixed order; it carries the password or token in clear.
value::Value encodeCallingConfiguration(const CallingConfiguration &configuration);
// Reads the keys in order, then builds through the constructor. FormatError "Runtime field <key>
// must be a string." (an integer, a number, a map) for a missing or mistyped field,
// "Unknown registration authorization type." for an unknown kind of credentials.
CallingConfiguration decodeCallingConfiguration(const value::Value &map);

}  // namespace vexo
