#pragma once

// What a supervisor may set an operator to (SupervisorUserStatus, with its wire number of
// vexo.v1alpha6.OperatorStatus and its text form from one table), the one request to do it
// (SupervisorUserStatusCommand, made only by its factory), and the one shape in which the
// status-change steps of the workspace report their outcomes.
//
//     auto command = SupervisorUserStatusCommand::create(" u1 ", SupervisorUserStatus::offline);
//     command.userId();                                         // "u1"
//     supervisorUserStatusWire(SupervisorUserStatus::offline);  // 6
//     supervisorStatusChangeFailure("send_failed", "Не удалось…", true, "r-1");
//
// Values are immutable and may be copied to any thread.

#include <QMap>
#include <QString>
#include <array>
#include <optional>
#include <string_view>

#include "vexo_client_contracts/client_enum_text.h"
#include "vexo_client_contracts/vexo_client_failure.h"

namespace vexo {

enum class SupervisorUserStatus { available, onBreak, notDisturb, blocked, offline };

template <>
struct ClientEnumNames<SupervisorUserStatus> {
    static constexpr std::string_view type = "SupervisorUserStatus";
    static constexpr std::array<std::string_view, 5> values{"available", "onBreak", "notDisturb", "blocked",
                                                            "offline"};
};

// vexo.v1alpha6.OperatorStatus numbers, in declaration order.
inline constexpr std::array<int, 5> supervisorUserStatusWireNumbers{1, 3, 4, 5, 6};

int supervisorUserStatusWire(SupervisorUserStatus status);

class SupervisorUserStatusCommand {
public:
    // Trims the id; ArgumentError("Must not be empty.", "userId") on a blank one. Whether the id
    // is one the server takes is the repository's check, not this one's.
    static SupervisorUserStatusCommand create(const QString &userId, SupervisorUserStatus status);

    const QString &userId() const { return userId_; }
    SupervisorUserStatus status() const { return status_; }
    const std::optional<QString> &comment() const { return comment_; }
    const QMap<QString, QString> &meta() const { return meta_; }

private:
    SupervisorUserStatusCommand(QString userId, SupervisorUserStatus status);

    QString userId_;
    SupervisorUserStatus status_;
    std::optional<QString> comment_;
    QMap<QString, QString> meta_;
};

// code "supervisor.status_<codeWord>", the message as given, operation
// "supervisor.departments.change_user_status", source "supervisor_departments", the one detail
// "backendApplied", the request id as correlation id when there is one; never retryable.
VexoClientFailure supervisorStatusChangeFailure(const QString &codeWord, const QString &message,
                                                bool backendApplied = false,
                                                std::optional<QString> requestId = std::nullopt);

}  // namespace vexo
