#pragma once

// VexoCallingDiagnosticsController: what the diagnostics panel shows about the calling runtime of
// one calling session, kept in memory: the newest diagnostics (400), the newest SIP flow events
// (400 for the flow tab, 2,000 for copying the SIP flow) and the runtime's last reported state.
//   - add() records a diagnostic and publishes at most once per 50 ms while records stream in,
//     50 ms after the first of a burst; updateRuntimeState(), recordRuntimePing() and clear()
//     publish at once and so also carry the records that were waiting.
//   - Every publication is a new snapshot whose lists are copies: later records never show
//     through a snapshot already handed out. snapshots() tells its listeners synchronously.
//   - After dispose() every operation is ignored and nothing is told; value() stays readable.
// Use it on its scheduler's thread; nothing here writes to disk.
//
//     VexoCallingDiagnosticsController diagnostics(scheduler);
//     diagnostics.updateRuntimeState(runtime.state());
//     auto subscription = diagnostics.snapshots().listen([](const auto &snapshot) { redraw(snapshot); });
//     diagnostics.add(diagnostic);

#include <QString>
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <vector>

#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "platform/async/timer.h"
#include "vexo_calling/contracts/calling_diagnostic.h"
#include "vexo_calling/contracts/calling_runtime_state.h"
#include "vexo_calling_diagnostics/core/vexo_sip_flow_event.h"

namespace vexo {

struct VexoCallingRuntimeDiagnosticsSnapshot {
    CallingRuntimeState state = CallingRuntimeState::stopped;
    bool usesDedicatedIsolate = false;  // the runtime runs in a worker of its own
    std::optional<CallingRuntimePing> lastPing = {};
    bool commandInProgress = false;  // a runtime check started from the panel is running

    // A value not given keeps the current one, so lastPing never returns to none this way.
    VexoCallingRuntimeDiagnosticsSnapshot copyWith(std::optional<CallingRuntimeState> state = {},
                                                   std::optional<bool> usesDedicatedIsolate = {},
                                                   std::optional<CallingRuntimePing> lastPing = {},
                                                   std::optional<bool> commandInProgress = {}) const;

    friend bool operator==(const VexoCallingRuntimeDiagnosticsSnapshot &,
                           const VexoCallingRuntimeDiagnosticsSnapshot &) = default;
};

// Carried unchanged in every snapshot; nothing reads it yet.
struct VexoManagerAgentDiagnosticsSnapshot {
    bool enabled = false;
    QString status = QStringLiteral("-");

    friend bool operator==(const VexoManagerAgentDiagnosticsSnapshot &,
                           const VexoManagerAgentDiagnosticsSnapshot &) = default;
};

// The lists run oldest first.
struct VexoCallingDiagnosticsSnapshot {
    std::vector<CallingDiagnostic> diagnostics;
    std::vector<VexoSipFlowEvent> sipFlow;
    std::vector<VexoSipFlowEvent> sipFlowHistory;
    VexoCallingRuntimeDiagnosticsSnapshot runtime;
    VexoManagerAgentDiagnosticsSnapshot managerAgent;

    friend bool operator==(const VexoCallingDiagnosticsSnapshot &,
                           const VexoCallingDiagnosticsSnapshot &) = default;
};

class VexoCallingDiagnosticsController {
public:
    static constexpr std::size_t diagnosticsLimit = 400;
    static constexpr std::size_t sipFlowLimit = 400;
    static constexpr std::size_t sipFlowHistoryLimit = 2000;
    static constexpr std::chrono::milliseconds coalescingDelay{50};

    explicit VexoCallingDiagnosticsController(async::Scheduler &scheduler = async::Scheduler::current());
    VexoCallingDiagnosticsController(const VexoCallingDiagnosticsController &) = delete;
    VexoCallingDiagnosticsController &operator=(const VexoCallingDiagnosticsController &) = delete;
    ~VexoCallingDiagnosticsController();

    const VexoCallingDiagnosticsSnapshot &value() const { return value_; }
    async::Stream<VexoCallingDiagnosticsSnapshot> snapshots() const { return snapshots_.stream(); }

    void add(const CallingDiagnostic &diagnostic);
    void updateRuntimeState(CallingRuntimeState state, std::optional<bool> commandInProgress = {});
    void recordRuntimePing(const CallingRuntimePing &ping);
    void clear();
    void dispose();

private:
    void publish();
    VexoCallingDiagnosticsSnapshot snapshot() const;

    async::Scheduler &scheduler_;
    std::deque<CallingDiagnostic> diagnostics_;
    std::deque<VexoSipFlowEvent> sipFlow_;
    std::deque<VexoSipFlowEvent> sipFlowHistory_;
    VexoCallingRuntimeDiagnosticsSnapshot runtime_;
    const VexoManagerAgentDiagnosticsSnapshot managerAgent_;
    VexoCallingDiagnosticsSnapshot value_;
    async::Timer coalescing_;
    bool disposed_ = false;
    async::StreamController<VexoCallingDiagnosticsSnapshot> snapshots_{async::Delivery::synchronous};
};

}  // namespace vexo
