#include "client_application/settings/basic_sip_credentials.h"
#include "client_application/settings/client_runtime_configuration.h"
#include "platform/async/scheduler.h"
#include "platform/errors/errors.h"
#include "vexo_calling/contracts/calling_configuration.h"

namespace vexo {

using namespace Qt::StringLiterals;

CallingConfiguration ClientRuntimeConfiguration::toCallingConfiguration(
    const BasicSipCredentials &credentials, const std::optional<QString> &instanceId,
    const QString &userAgent) const {
    // Blanks around the login are no part of it: " alice " registers as alice.
    const QString login = credentials.login.trimmed();
    const QUrl addressOfRecord(u"sip:"_s + login + u"@"_s + domain(), QUrl::StrictMode);
    if (!addressOfRecord.isValid())
        throw FormatError(u"Invalid address of record: "_s + addressOfRecord.errorString());
    const QString instance =
        instanceId
            ? *instanceId
            : u"vexo-%1-%2"_s.arg(async::Scheduler::current().now().microsecondsSinceEpoch()).arg(login);
    const auto &backOff = recovery();
    return CallingConfiguration({
        .signalingUri = windowsSipUri().value_or(sipUri()),
        .addressOfRecord = addressOfRecord,
        .authorization = CallingCredentials(login, credentials.password, domain()),
        .instanceId = instance,
        .userAgent = userAgent,
        .registrationExpires = registrationExpires(),
        .signalingReconnectDelay = backOff.initialDelay,
        .signalingReconnectMaxDelay = backOff.maxDelay,
        .signalingReconnectBackoffMultiplier = backOff.backoffMultiplier,
        .signalingReconnectJitterRatio = backOff.jitterRatio,
        .activeCallSignalingLossPolicy = ActiveCallSignalingLossPolicy::allowAfterReconnect,
        .newOutgoingCallPolicy = NewOutgoingCallPolicy::holdActiveCalls,
        .microphoneControlPolicy = MicrophoneControlPolicy::shared,
        .incomingCallAdmissionPolicy =
            IncomingCallAdmissionPolicy(true, IncomingCallRejectionReason::temporarilyUnavailable, 1, true),
        .allowBadCertificate = allowBadCertificate(),
    });
}

}  // namespace vexo
