#pragma once

// The values of the supervisor's departments view:
//   - ClientSupervisorDepartmentOption: a department the supervisor may watch that has operators.
//   - ClientSupervisorDepartmentUser: one operator line of a department.
//   - ClientSupervisorDepartmentCall: one live call of an operator with the label of its other
//     party and its details ("101 · Продажи · Весна").
//   - ClientSupervisorDepartmentUserLiveState: what is known live about one operator; every
//     operator starts from the one shared initial state.
//   - ClientSupervisorDepartmentsProjection: one directory snapshot joined with the permitted
//     departments, indexed by canonical id (canonicalId: trimmed, lower-cased) so that every later
//     look-up is one hash access. The maps are keyed by the canonical id; their values keep the
//     ids as the directory gives them.
//   - ClientSupervisorDepartmentsCacheSnapshot: what the page snapshot cache keeps.
//
//     auto projection = ClientSupervisorDepartmentsProjection::build({" D1 "}, directory.snapshot());
//     projection.usersByDepartment().value("d1");          // the operators of D1, directory order
//     projection.toDepartmentCall(call).title;              // "Анна"
//
// Immutable values; a projection shares its maps between copies. Safe to read from any thread.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "vexo_client_contracts/directory/directory_snapshot.h"
#include "vexo_client_contracts/monitoring/client_monitored_call.h"
#include "vexo_client_contracts/monitoring/vexo_presence_value.h"
#include "vexo_client_contracts/operator/operator_work_status.h"
#include "vexo_client_contracts/supervisor/supervisor_user_status.h"

namespace vexo {

inline const QString clientSupervisorUnknownPartyTitle = QStringLiteral("Неизвестный абонент");

struct ClientSupervisorDepartmentOption {
    QString id;
    // Trimmed; the id when that leaves nothing.
    QString title;
    // The title lower-cased: the search and sort key.
    QString normalizedTitle;
    int userCount = 0;

    friend bool operator==(const ClientSupervisorDepartmentOption &,
                           const ClientSupervisorDepartmentOption &) = default;
};

struct ClientSupervisorDepartmentUser {
    QString id;
    // Trimmed; the id when that leaves nothing.
    QString name;
    // Trimmed; none when absent or blank.
    std::optional<QString> extension;

    friend bool operator==(const ClientSupervisorDepartmentUser &,
                           const ClientSupervisorDepartmentUser &) = default;
};

struct ClientSupervisorDepartmentCall {
    ClientMonitoredCall call;
    QString title;
    // The other party is a user of the call centre.
    bool internal = false;
    // The number, queue and campaign joined by " · "; possibly empty.
    QString details;

    friend bool operator==(const ClientSupervisorDepartmentCall &,
                           const ClientSupervisorDepartmentCall &) = default;
};

struct ClientSupervisorDepartmentUserLiveState {
    VexoPresenceValue presence = VexoPresenceValue::unspecified;
    // A presence arrived on the current monitoring stream.
    bool hasPresence = false;
    // In the order the calls were first reported.
    QList<ClientSupervisorDepartmentCall> calls;
    // One more with every state published for the operator.
    qint64 revision = 0;

    // The revision first: two states of one operator differ in it whenever anything changed.
    friend bool operator==(const ClientSupervisorDepartmentUserLiveState &a,
                           const ClientSupervisorDepartmentUserLiveState &b) {
        return a.revision == b.revision && a.presence == b.presence && a.hasPresence == b.hasPresence &&
               a.calls == b.calls;
    }
};

// Presence unspecified, no presence received, no calls, revision 0.
const ClientSupervisorDepartmentUserLiveState &clientSupervisorInitialLiveState();

class ClientSupervisorDepartmentsProjection {
public:
    // Nothing listed, revision 0.
    ClientSupervisorDepartmentsProjection();

    // Never fails. Users keep the snapshot's order within their department; departments without
    // operators or outside the permitted set are left out; the options are sorted by
    // normalizedTitle in code-unit order, ties in the snapshot's order.
    static ClientSupervisorDepartmentsProjection build(const QStringList &permittedDepartmentIds,
                                                       const DirectorySnapshot &snapshot);

    qint64 directoryRevision() const { return data_->directoryRevision; }
    const QList<ClientSupervisorDepartmentOption> &departments() const { return data_->departments; }
    const QHash<QString, ClientSupervisorDepartmentOption> &departmentsById() const {
        return data_->departmentsById;
    }
    const QHash<QString, QList<ClientSupervisorDepartmentUser>> &usersByDepartment() const {
        return data_->usersByDepartment;
    }
    // Every user of the snapshot, permitted or not.
    const QHash<QString, DirectoryUser> &directoryUsers() const { return data_->directoryUsers; }
    const QHash<QString, DirectoryQueue> &queues() const { return data_->queues; }
    const QHash<QString, DirectoryInboundCampaign> &inboundCampaigns() const {
        return data_->inboundCampaigns;
    }
    const QHash<QString, DirectoryOutboundCampaign> &outboundCampaigns() const {
        return data_->outboundCampaigns;
    }
    const QHash<DirectoryCustomerKey, DirectoryCustomer> &customers() const { return data_->customers; }

    // The users, listed departments, queues, campaigns and customers, plus one.
    qint64 estimatedWeight() const;

    // The call as the view shows it, named from this projection's maps.
    ClientSupervisorDepartmentCall toDepartmentCall(const ClientMonitoredCall &call) const;

private:
    struct Data {
        qint64 directoryRevision = 0;
        QList<ClientSupervisorDepartmentOption> departments;
        QHash<QString, ClientSupervisorDepartmentOption> departmentsById;
        QHash<QString, QList<ClientSupervisorDepartmentUser>> usersByDepartment;
        QHash<QString, DirectoryUser> directoryUsers;
        QHash<QString, DirectoryQueue> queues;
        QHash<QString, DirectoryInboundCampaign> inboundCampaigns;
        QHash<QString, DirectoryOutboundCampaign> outboundCampaigns;
        QHash<DirectoryCustomerKey, DirectoryCustomer> customers;
    };
    explicit ClientSupervisorDepartmentsProjection(std::shared_ptr<const Data> data)
        : data_(std::move(data)) {}

    std::shared_ptr<const Data> data_;
};

// The two lists name the same departments once each id is in canonical form and blanks are
// dropped.
bool samePermittedSet(const QStringList &a, const QStringList &b);

struct ClientSupervisorDepartmentsCacheSnapshot {
    // As the server returned them.
    QStringList permittedDepartmentIds;
    ClientSupervisorDepartmentsProjection projection;
};

// The work status a presence is shown as.
OperatorWorkStatus clientSupervisorPresenceWorkStatus(VexoPresenceValue presence);
// The status a supervisor may set that a presence stands for; none for unspecified and busy.
std::optional<SupervisorUserStatus> clientSupervisorPresenceUserStatus(VexoPresenceValue presence);
// The presence the server reports once the status is applied.
VexoPresenceValue clientSupervisorExpectedPresence(SupervisorUserStatus status);
// The work status of the same name.
OperatorWorkStatus clientSupervisorUserStatusWorkStatus(SupervisorUserStatus status);

}  // namespace vexo
