#include "vexo_calling/contracts/call_snapshot.h"

namespace vexo {

int rejectStatusCode(CallRejectReason reason) {
    switch (reason) {
        case CallRejectReason::declined:
            return 603;
        case CallRejectReason::busy:
            return 486;
        case CallRejectReason::unavailable:
            return 480;
        case CallRejectReason::notAcceptable:
            return 488;
    }
    VEXO_ASSERT(false, return 603);
    return 603;
}

QString rejectReasonPhrase(CallRejectReason reason) {
    switch (reason) {
        case CallRejectReason::declined:
            return QStringLiteral("Decline");
        case CallRejectReason::busy:
            return QStringLiteral("Busy Here");
        case CallRejectReason::unavailable:
            return QStringLiteral("Temporarily Unavailable");
        case CallRejectReason::notAcceptable:
            return QStringLiteral("Not Acceptable Here");
    }
    VEXO_ASSERT(false, return QStringLiteral("Decline"));
    return QStringLiteral("Decline");
}

namespace {

template <class T>
void replaceIfGiven(T &field, const std::optional<T> &given) {
    if (given) field = *given;
}

template <class T>
void replaceIfGiven(std::optional<T> &field, const std::optional<T> &given) {
    if (given) field = given;
}

}  // namespace

CallSnapshot CallSnapshot::copyWith(const Changes &changes) const {
    Fields next = f_;
    replaceIfGiven(next.state, changes.state);
    replaceIfGiven(next.connectedAt, changes.connectedAt);
    replaceIfGiven(next.endedAt, changes.endedAt);
    replaceIfGiven(next.endReason, changes.endReason);
    replaceIfGiven(next.failure, changes.failure);
    replaceIfGiven(next.muted, changes.muted);
    replaceIfGiven(next.remotelyHeld, changes.remotelyHeld);
    replaceIfGiven(next.responseCode, changes.responseCode);
    replaceIfGiven(next.responseReason, changes.responseReason);
    replaceIfGiven(next.signalingMetadata, changes.signalingMetadata);
    return CallSnapshot(std::move(next));
}

}  // namespace vexo
