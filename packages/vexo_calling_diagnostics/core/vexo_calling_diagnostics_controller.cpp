#include "vexo_calling_diagnostics/core/vexo_calling_diagnostics_controller.h"

#include <utility>

namespace vexo {
namespace {

template <class T>
void appendBounded(std::deque<T> &queue, T element, std::size_t limit) {
    queue.push_back(std::move(element));
    while (queue.size() > limit) queue.pop_front();
}

}  // namespace

VexoCallingRuntimeDiagnosticsSnapshot VexoCallingRuntimeDiagnosticsSnapshot::copyWith(
    std::optional<CallingRuntimeState> state, std::optional<bool> usesDedicatedIsolate,
    std::optional<CallingRuntimePing> lastPing, std::optional<bool> commandInProgress) const {
    return VexoCallingRuntimeDiagnosticsSnapshot{
        .state = state.value_or(this->state),
        .usesDedicatedIsolate = usesDedicatedIsolate.value_or(this->usesDedicatedIsolate),
        .lastPing = lastPing ? std::move(lastPing) : this->lastPing,
        .commandInProgress = commandInProgress.value_or(this->commandInProgress)};
}

VexoCallingDiagnosticsController::VexoCallingDiagnosticsController(async::Scheduler &scheduler)
    : scheduler_(scheduler), value_(snapshot()) {}

VexoCallingDiagnosticsController::~VexoCallingDiagnosticsController() {
    dispose();
}

void VexoCallingDiagnosticsController::add(const CallingDiagnostic &diagnostic) {
    if (disposed_) return;
    appendBounded(diagnostics_, diagnostic, diagnosticsLimit);
    if (diagnostic.runtimeState || diagnostic.ping) {
        runtime_ = runtime_.copyWith(diagnostic.runtimeState, {}, diagnostic.ping);
    }
    if (auto event = sipFlowEventFromDiagnostic(diagnostic)) {
        appendBounded(sipFlow_, *event, sipFlowLimit);
        appendBounded(sipFlowHistory_, std::move(*event), sipFlowHistoryLimit);
    }
    if (!coalescing_.isActive()) coalescing_ = scheduler_.schedule(coalescingDelay, [this] { publish(); });
}

void VexoCallingDiagnosticsController::updateRuntimeState(CallingRuntimeState state,
                                                          std::optional<bool> commandInProgress) {
    if (disposed_) return;
    runtime_ = runtime_.copyWith(state, true, {}, commandInProgress);
    publish();
}

void VexoCallingDiagnosticsController::recordRuntimePing(const CallingRuntimePing &ping) {
    if (disposed_) return;
    runtime_ = runtime_.copyWith({}, {}, ping);
    publish();
}

void VexoCallingDiagnosticsController::clear() {
    if (disposed_) return;
    if (diagnostics_.empty() && sipFlow_.empty() && sipFlowHistory_.empty()) return;
    diagnostics_.clear();
    sipFlow_.clear();
    sipFlowHistory_.clear();
    publish();
}

void VexoCallingDiagnosticsController::dispose() {
    if (disposed_) return;
    disposed_ = true;
    coalescing_.cancel();
    snapshots_.close().ignore();
}

void VexoCallingDiagnosticsController::publish() {
    coalescing_.cancel();
    if (disposed_) return;
    value_ = snapshot();
    snapshots_.add(value_);
}

VexoCallingDiagnosticsSnapshot VexoCallingDiagnosticsController::snapshot() const {
    return VexoCallingDiagnosticsSnapshot{.diagnostics = {diagnostics_.begin(), diagnostics_.end()},
                                          .sipFlow = {sipFlow_.begin(), sipFlow_.end()},
                                          .sipFlowHistory = {sipFlowHistory_.begin(), sipFlowHistory_.end()},
                                          .runtime = runtime_,
                                          .managerAgent = managerAgent_};
}

}  // namespace vexo
