#pragma once

// OperatorProfile: who the signed-in user is, as the operator service's profile answer says: ids,
// name, extension, supervisor, the default post-processing time, the departments the user may
// listen in on (in the server's order), the two access flags that open the supervisor and reports
// workspaces, and the idle time-out when the server sets one. Texts are kept as given (the reader
// trims them); there are no absent texts and no fetch time. A profile compares by identity: it
// has no value equality.
//
//     const OperatorProfile profile({.userId = "u1", .name = "Анна", .postProcessing = 30s});
//     if (profile.idleTimeout()) startIdleWatch(*profile.idleTimeout());
//
// Values are immutable and may be copied to any thread.

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/time/date_time.h"

namespace vexo {

struct OperatorProfileFields {
    QString userId = {};
    QString name = {};
    QString extension = {};
    QString departmentId = {};
    QString managerId = {};
    Duration postProcessing = Duration::zero();
    QStringList spyDepartmentIds = {};
    bool queueAdmin = false;
    bool reporter = false;
    std::optional<Duration> idleTimeout = {};
};

class OperatorProfile {
public:
    explicit OperatorProfile(OperatorProfileFields fields) : fields_(std::move(fields)) {}

    const QString &userId() const { return fields_.userId; }
    const QString &name() const { return fields_.name; }
    const QString &extension() const { return fields_.extension; }
    const QString &departmentId() const { return fields_.departmentId; }
    const QString &managerId() const { return fields_.managerId; }
    Duration postProcessing() const { return fields_.postProcessing; }
    const QStringList &spyDepartmentIds() const { return fields_.spyDepartmentIds; }
    bool queueAdmin() const { return fields_.queueAdmin; }
    bool reporter() const { return fields_.reporter; }
    const std::optional<Duration> &idleTimeout() const { return fields_.idleTimeout; }

private:
    OperatorProfileFields fields_;
};

}  // namespace vexo
