#include "vexo_calling/contracts/incoming_call_admission_policy.h"

#include "vexo_calling/contracts/runtime_fields.h"

namespace vexo {

int rejectionStatusCode(IncomingCallRejectionReason reason) {
    switch (reason) {
        case IncomingCallRejectionReason::busy:
            return 486;
        case IncomingCallRejectionReason::temporarilyUnavailable:
            return 480;
        case IncomingCallRejectionReason::declined:
            return 603;
    }
    VEXO_ASSERT(false, return 486);
    return 486;
}

QString rejectionReasonPhrase(IncomingCallRejectionReason reason) {
    switch (reason) {
        case IncomingCallRejectionReason::busy:
            return QStringLiteral("Busy Here");
        case IncomingCallRejectionReason::temporarilyUnavailable:
            return QStringLiteral("Temporarily Unavailable");
        case IncomingCallRejectionReason::declined:
            return QStringLiteral("Decline");
    }
    VEXO_ASSERT(false, return QStringLiteral("Busy Here"));
    return QStringLiteral("Busy Here");
}

value::Value encodeIncomingCallAdmissionPolicy(const IncomingCallAdmissionPolicy &policy) {
    return value::Value::map({
        {QStringLiteral("enabled"), policy.enabled},
        {QStringLiteral("disabledReason"), wireName(policy.disabledReason)},
        {QStringLiteral("maxConcurrentIncomingCalls"), policy.maxConcurrentIncomingCalls},
        {QStringLiteral("rejectWhenAnyLiveCallExists"), policy.rejectWhenAnyLiveCallExists},
    });
}

IncomingCallAdmissionPolicy decodeIncomingCallAdmissionPolicy(const value::Value &map) {
    const bool enabled = runtimeFlag(map, QStringLiteral("enabled"));
    const auto disabledReason =
        parseEnum<IncomingCallRejectionReason>(requireRuntimeString(map, QStringLiteral("disabledReason")));
    const qint64 maxConcurrentIncomingCalls =
        requireRuntimeInt(map, QStringLiteral("maxConcurrentIncomingCalls"));
    return IncomingCallAdmissionPolicy(enabled, disabledReason, maxConcurrentIncomingCalls,
                                       runtimeFlag(map, QStringLiteral("rejectWhenAnyLiveCallExists")));
}

}  // namespace vexo
