#pragma once

// The whole calling state at one moment: registration, signalling connection, the control
// restriction and every call the client knows (ended ones included) in the order in which they
// first appeared. Copies are cheap: the calls are shared, never changed in place.
//
//     CallingSnapshot snapshot;                                   // revision 0, nothing known
//     auto next = snapshot.copyWith({.revision = 1, .calls = snapshot.calls().with(call)});
//     next.singleActiveCallId();                                  // the one active call, if exactly one

#include <memory>
#include <optional>
#include <vector>

#include "vexo_calling/contracts/call_snapshot.h"
#include "vexo_calling/contracts/calling_control_restriction.h"
#include "vexo_calling/contracts/registration_snapshot.h"
#include "vexo_calling/contracts/signaling_connection_snapshot.h"

namespace vexo {

// An immutable, insertion-ordered map from CallId to CallSnapshot.
class CallSnapshotMap {
public:
    CallSnapshotMap();
    // A call given twice keeps its first place and the later snapshot.
    explicit CallSnapshotMap(const std::vector<CallSnapshot> &calls);

    const CallSnapshot *find(const CallId &callId) const;
    bool contains(const CallId &callId) const { return find(callId) != nullptr; }
    std::size_t size() const { return calls_->size(); }
    bool isEmpty() const { return calls_->empty(); }
    std::vector<CallSnapshot>::const_iterator begin() const { return calls_->begin(); }
    std::vector<CallSnapshot>::const_iterator end() const { return calls_->end(); }

    // A new map with the call added at the end, or replaced in its place.
    CallSnapshotMap with(const CallSnapshot &call) const;

private:
    std::shared_ptr<const std::vector<CallSnapshot>> calls_;
};

class CallingSnapshot {
public:
    // `revision` is always given; calls, registration and connection replace the old values when
    // given; clearControlRestriction wins over a given controlRestriction; an absent one keeps it.
    struct Changes {
        qint64 revision;
        std::optional<CallSnapshotMap> calls = {};
        bool clearControlRestriction = false;
        std::optional<CallingControlRestriction> controlRestriction = {};
        std::optional<RegistrationSnapshot> registration = {};
        std::optional<SignalingConnectionSnapshot> signalingConnection = {};
    };

    CallingSnapshot() = default;  // the initial snapshot
    CallingSnapshot(qint64 revision, RegistrationSnapshot registration,
                    SignalingConnectionSnapshot signalingConnection,
                    std::optional<CallingControlRestriction> controlRestriction, CallSnapshotMap calls);

    qint64 revision() const { return revision_; }
    const RegistrationSnapshot &registration() const { return registration_; }
    const SignalingConnectionSnapshot &signalingConnection() const { return signalingConnection_; }
    const std::optional<CallingControlRestriction> &controlRestriction() const { return controlRestriction_; }
    const CallSnapshotMap &calls() const { return calls_; }

    CallingSnapshot copyWith(const Changes &changes) const;

    std::optional<CallSnapshot> callById(const CallId &callId) const;
    std::vector<CallSnapshot> liveCalls() const;
    // Among the live calls, those active and not remotely held: the one's id when there is exactly one.
    std::optional<CallId> singleActiveCallId() const;
    // Among the live calls, exactly one held and exactly one active (remotely held or not).
    bool hasOneHeldAndOneActiveCall() const;

private:
    qint64 revision_ = 0;
    RegistrationSnapshot registration_;
    SignalingConnectionSnapshot signalingConnection_;
    std::optional<CallingControlRestriction> controlRestriction_;
    CallSnapshotMap calls_;
};

}  // namespace vexo
