#pragma once

// What the listen-in controller shows: the phase of the listen-in, the chosen colleague and their
// live calls with the state of the last load, and the listen-in call with its microphone mode.
//
//     auto state = ClientOperatorSpyState::initial();
//     state = state.copyWith({.phase = ClientOperatorSpyPhase::preview, .failure =
//     Field<VexoClientFailure>::clear()}); canChangeMode(state);   // false: no listen-in call is active
//
// copyWith keeps every field it is not given. The fields that may be absent take a Field<T>: left
// out it keeps the value, given a value it sets it, and Field<T>::clear() sets it to none. The
// target is chosen at construction and never changed by copyWith. Immutable values; copies may be
// read from any thread.

#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <string_view>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/call_state.h"
#include "vexo_calling_integration/context/vexo_supervisor_spy_planner.h"
#include "vexo_client_contracts/client_enum_text.h"
#include "vexo_client_contracts/monitoring/client_monitored_call.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

// nothing chosen; a colleague chosen and their calls shown; the listen-in call placed and not yet
// connected; connected; hang-up requested.
enum class ClientOperatorSpyPhase { idle, preview, connecting, active, ending };

template <>
struct ClientEnumNames<ClientOperatorSpyPhase> {
    static constexpr std::string_view type = "ClientOperatorSpyPhase";
    static constexpr std::array<std::string_view, 5> values{"idle", "preview", "connecting", "active",
                                                            "ending"};
};

// no load yet; a load is running; the last load succeeded; the last load failed while older calls
// are shown; the last load failed and nothing was ever loaded.
enum class ClientOperatorSpyRefreshStatus { idle, loading, ready, stale, failed };

template <>
struct ClientEnumNames<ClientOperatorSpyRefreshStatus> {
    static constexpr std::string_view type = "ClientOperatorSpyRefreshStatus";
    static constexpr std::array<std::string_view, 5> values{"idle", "loading", "ready", "stale", "failed"};
};

// One change of a field that may be absent: keep it (the default), set it, or clear it.
template <class T>
class Field {
public:
    Field() = default;
    Field(T value) : kind_(Kind::set), value_(std::move(value)) {}  // NOLINT: a value sets the field
    static Field clear() {
        Field field;
        field.kind_ = Kind::clear;
        return field;
    }

    bool isKept() const { return kind_ == Kind::keep; }
    std::optional<T> applyTo(const std::optional<T> &current) const {
        switch (kind_) {
            case Kind::keep:
                return current;
            case Kind::set:
                return value_;
            case Kind::clear:
                return std::nullopt;
        }
        return current;
    }

private:
    enum class Kind { keep, set, clear };
    Kind kind_ = Kind::keep;
    std::optional<T> value_;
};

// The colleague to listen to. userId and title are trimmed and must not be empty (ArgumentError
// "Must not be empty." named "userId" or "title"); a blank phone (their extension) becomes none.
class ClientOperatorSpyTarget {
public:
    ClientOperatorSpyTarget(const QString &userId, const QString &title,
                            const std::optional<QString> &phone = std::nullopt);

    const QString &userId() const { return userId_; }
    const QString &title() const { return title_; }
    const std::optional<QString> &phone() const { return phone_; }

    friend bool operator==(const ClientOperatorSpyTarget &, const ClientOperatorSpyTarget &) = default;

private:
    QString userId_;
    QString title_;
    std::optional<QString> phone_;
};

struct ClientOperatorSpyStateFields {
    ClientOperatorSpyPhase phase = ClientOperatorSpyPhase::idle;
    ClientOperatorSpyRefreshStatus refreshStatus = ClientOperatorSpyRefreshStatus::idle;
    std::optional<ClientOperatorSpyTarget> target = {};
    QList<ClientMonitoredCall> calls = {};
    std::optional<CallId> callId = {};
    std::optional<CallState> callState = {};
    VexoSupervisorSpyMode mode = VexoSupervisorSpyMode::listenOnly;
    bool modePending = false;
    bool callingReady = false;
    std::optional<VexoClientFailure> failure = {};
    std::optional<DateTime> lastUpdatedAt = {};
    std::optional<DateTime> establishedAt = {};
};

struct ClientOperatorSpyStateChanges {
    std::optional<ClientOperatorSpyPhase> phase = {};
    std::optional<ClientOperatorSpyRefreshStatus> refreshStatus = {};
    std::optional<QList<ClientMonitoredCall>> calls = {};
    Field<CallId> callId = {};
    Field<CallState> callState = {};
    std::optional<VexoSupervisorSpyMode> mode = {};
    std::optional<bool> modePending = {};
    std::optional<bool> callingReady = {};
    Field<VexoClientFailure> failure = {};
    Field<DateTime> lastUpdatedAt = {};
    Field<DateTime> establishedAt = {};
};

class ClientOperatorSpyState {
public:
    explicit ClientOperatorSpyState(ClientOperatorSpyStateFields fields = {});
    // Nothing chosen, nothing loaded, listening only.
    static ClientOperatorSpyState initial() { return ClientOperatorSpyState(); }

    ClientOperatorSpyState copyWith(ClientOperatorSpyStateChanges changes) const;

    ClientOperatorSpyPhase phase() const { return fields_.phase; }
    ClientOperatorSpyRefreshStatus refreshStatus() const { return fields_.refreshStatus; }
    const std::optional<ClientOperatorSpyTarget> &target() const { return fields_.target; }
    const QList<ClientMonitoredCall> &calls() const { return fields_.calls; }
    const std::optional<CallId> &callId() const { return fields_.callId; }
    const std::optional<CallState> &callState() const { return fields_.callState; }
    VexoSupervisorSpyMode mode() const { return fields_.mode; }
    bool modePending() const { return fields_.modePending; }
    bool callingReady() const { return fields_.callingReady; }
    const std::optional<VexoClientFailure> &failure() const { return fields_.failure; }
    const std::optional<DateTime> &lastUpdatedAt() const { return fields_.lastUpdatedAt; }
    const std::optional<DateTime> &establishedAt() const { return fields_.establishedAt; }

private:
    ClientOperatorSpyStateFields fields_;
};

// Whether the microphone mode may be switched now: the listen-in call is connected and active, the
// colleague has a call to be heard in, and no switch is on its way.
bool canChangeMode(const ClientOperatorSpyState &state);

}  // namespace vexo
