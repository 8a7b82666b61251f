#include "vexo_calling/contracts/testing/sample_calling_configuration.h"

namespace vexo::testing {

using namespace std::chrono_literals;

CallingConfiguration::Fields sampleCallingConfigurationFields() {
    return {
        .signalingUri = QUrl("wss://pbx.example:8443/ws"),
        .addressOfRecord = QUrl("sip:alice@pbx.example"),
        .authorization = CallingCredentials("alice", "secret", QStringLiteral("pbx")),
        .instanceId = QStringLiteral("urn:uuid:1"),
        .userAgent = QStringLiteral("Vexo/1.0"),
        .registrationExpires = 300s,
        .signalingConnectTimeout = 7s,
        .signalingReconnectDelay = 1s,
        .signalingReconnectMaxDelay = 20s,
        .signalingReconnectBackoffMultiplier = 2.0,
        .signalingReconnectJitterRatio = 0.2,
        .activeCallSignalingLossPolicy = ActiveCallSignalingLossPolicy::restrictUntilRestart,
        .newOutgoingCallPolicy = NewOutgoingCallPolicy::independent,
        .microphoneControlPolicy = MicrophoneControlPolicy::shared,
        .incomingCallAdmissionPolicy = {true, IncomingCallRejectionReason::busy, 1, false},
    };
}

CallingConfiguration sampleCallingConfiguration() {
    return CallingConfiguration(sampleCallingConfigurationFields());
}

}  // namespace vexo::testing
