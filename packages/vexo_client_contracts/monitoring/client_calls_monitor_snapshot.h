#pragma once

// ClientCallsMonitorSnapshot: the health of a client calls lease at one moment. connecting: a
// stream is being opened or a retry is pending; live: the current stream has delivered headers
// or data; interrupted: the stream broke since it was last live, so events may have been missed;
// revision: one higher on every publication of the lease; streamEpoch: grows with every new
// stream and every selection change, so a consumer reloads when it grows; failure: what broke the
// stream last, while the snapshot reports it.
//
//     ClientCallsMonitorSnapshot initial;   // empty selection, all flags false, revision and epoch 0
//
// Immutable; copies may be read from any thread.

#include <QtGlobal>
#include <optional>

#include "vexo_client_contracts/monitoring/client_calls_watch_selection.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

struct ClientCallsMonitorSnapshotFields {
    ClientCallsWatchSelection selection = {};
    bool connecting = false;
    bool live = false;
    bool interrupted = false;
    qint64 revision = 0;
    qint64 streamEpoch = 0;
    std::optional<VexoClientFailure> failure = {};
};

class ClientCallsMonitorSnapshot {
public:
    // The initial snapshot.
    ClientCallsMonitorSnapshot() : ClientCallsMonitorSnapshot(ClientCallsMonitorSnapshotFields{}) {}
    explicit ClientCallsMonitorSnapshot(ClientCallsMonitorSnapshotFields fields)
        : selection_(std::move(fields.selection)),
          connecting_(fields.connecting),
          live_(fields.live),
          interrupted_(fields.interrupted),
          revision_(fields.revision),
          streamEpoch_(fields.streamEpoch),
          failure_(std::move(fields.failure)) {}

    const ClientCallsWatchSelection &selection() const { return selection_; }
    bool connecting() const { return connecting_; }
    bool live() const { return live_; }
    bool interrupted() const { return interrupted_; }
    qint64 revision() const { return revision_; }
    qint64 streamEpoch() const { return streamEpoch_; }
    const std::optional<VexoClientFailure> &failure() const { return failure_; }

private:
    ClientCallsWatchSelection selection_;
    bool connecting_;
    bool live_;
    bool interrupted_;
    qint64 revision_;
    qint64 streamEpoch_;
    std::optional<VexoClientFailure> failure_;
};

}  // namespace vexo
