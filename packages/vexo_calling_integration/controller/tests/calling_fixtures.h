#pragma once

// Small snapshots for the view-state and timing tests.

#include <vector>

#include "vexo_calling/contracts/calling_snapshot.h"

namespace vexo::testing {

inline DateTime at(int hour, int minute, int second) {
    return DateTime::utc(2024, 1, 2, hour, minute, second);
}

inline CallSnapshot call(const QString &id, CallState state, DateTime createdAt = at(10, 0, 0),
                         CallDirection direction = CallDirection::outgoing) {
    return CallSnapshot({.callId = CallId(id),
                         .direction = direction,
                         .state = state,
                         .target = CallTarget(QStringLiteral("sip:") + id + QStringLiteral("@pbx")),
                         .createdAt = createdAt});
}

inline CallingSnapshot calling(const std::vector<CallSnapshot> &calls, qint64 revision = 1,
                               RegistrationState registration = RegistrationState::registered,
                               std::optional<CallingControlRestriction> restriction = std::nullopt) {
    return CallingSnapshot(revision, RegistrationSnapshot{.state = registration},
                           SignalingConnectionSnapshot{.state = SignalingConnectionState::connected},
                           std::move(restriction), CallSnapshotMap(calls));
}

}  // namespace vexo::testing
