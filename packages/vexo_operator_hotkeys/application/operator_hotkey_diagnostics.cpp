#include "vexo_operator_hotkeys/application/operator_hotkey_diagnostics.h"

#include "vexo_operator_hotkeys/domain/wire_name_table.h"

namespace vexo {

namespace {

using Event = OperatorHotkeyDiagnosticEvent;
using Reason = OperatorHotkeyDispatchIgnoreReason;

constexpr detail::WireNameTable<Event, 12> events{{
    {Event::registrationStarted, u"hotkey.registration.started"},
    {Event::registrationAttempted, u"hotkey.registration.attempted"},
    {Event::registrationSucceeded, u"hotkey.registration.succeeded"},
    {Event::registrationFailed, u"hotkey.registration.failed"},
    {Event::registrationRetryScheduled, u"hotkey.registration.retry_scheduled"},
    {Event::registrationStopped, u"hotkey.registration.stopped"},
    {Event::nativeRuntimeFailed, u"hotkey.native.runtime_failed"},
    {Event::eventReceived, u"hotkey.event.received"},
    {Event::eventIgnored, u"hotkey.event.ignored"},
    {Event::actionStarted, u"hotkey.action.started"},
    {Event::actionSucceeded, u"hotkey.action.succeeded"},
    {Event::actionFailed, u"hotkey.action.failed"},
}};
constexpr detail::WireNameTable<Reason, 5> reasons{{
    {Reason::inactive, u"inactive"},
    {Reason::runtimeUnavailable, u"runtime_unavailable"},
    {Reason::cooldown, u"cooldown"},
    {Reason::commandInFlight, u"command_in_flight"},
    {Reason::crossSourceDuplicate, u"cross_source_duplicate"},
}};

}  // namespace

QString wireName(OperatorHotkeyDiagnosticEvent event) {
    return detail::wireNameIn(events, event);
}

QString wireName(OperatorHotkeyDispatchIgnoreReason reason) {
    return detail::wireNameIn(reasons, reason);
}

void OperatorHotkeyDiagnosticBuffer::add(OperatorHotkeyDiagnostic record) {
    if (added_.isClosed()) return;
    const auto &current = *value_;
    const std::size_t keep = current.size() < capacity ? current.size() : capacity - 1;
    std::vector<OperatorHotkeyDiagnostic> next(current.end() - static_cast<std::ptrdiff_t>(keep),
                                               current.end());
    next.push_back(record);
    value_ = std::make_shared<const std::vector<OperatorHotkeyDiagnostic>>(std::move(next));
    added_.add(std::move(record));
}

void OperatorHotkeyDiagnosticBuffer::dispose() {
    if (!added_.isClosed()) added_.close().ignore();
}

}  // namespace vexo
