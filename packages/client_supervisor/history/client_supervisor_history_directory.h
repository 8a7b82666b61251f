#pragma once

// The operators of the supervisor's allowed departments as the history filters offer them, built
// once from a directory snapshot:
//   - usersById and allowedUserIds: the operators that may be searched, by identifier key. A user
//     with a blank id, without a department, of a department that is not allowed or not in the
//     snapshot is left out; two users of one key are both left out.
//   - options: the choices of the filter fields "users" and, with `includeCallScopes`, "queues",
//     "inboundCampaigns" and "outboundCampaigns". An operator's choice sits under its department's
//     path (root first, labels joined by " / ") and is found by its extension and, when they
//     differ, the extension's digits ("12-34\n1234"). Every list is sorted by the keys of group
//     label, label and value in code-unit order.
// Department paths follow the departments' parents by key. A ring of parents is broken at its
// department of the smallest key, which becomes a root; a path is never longer than 64 entries
// (the department below starts a path of its own).
//
//     ClientSupervisorHistoryDirectory directory({"sales"}, snapshot);
//     directory.allowedUserIds().contains(canonicalId(userId));
//     directory.options().value(clientSupervisorHistoryUsersField);   // the "users" choices
//
// Immutable, safe from any thread.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include "vexo_client_contracts/directory/directory_models.h"
#include "vexo_client_contracts/directory/directory_snapshot.h"
#include "vexo_client_contracts/filters/client_filter_option.h"

namespace vexo {

inline const QString clientSupervisorHistoryUsersField = QStringLiteral("users");
inline const QString clientSupervisorHistoryQueuesField = QStringLiteral("queues");
inline const QString clientSupervisorHistoryInboundCampaignsField = QStringLiteral("inboundCampaigns");
inline const QString clientSupervisorHistoryOutboundCampaignsField = QStringLiteral("outboundCampaigns");
inline const QString clientSupervisorHistoryIvrField = QStringLiteral("ivr");

struct ClientSupervisorHistoryDirectorySettings {
    bool includeCallScopes = true;
};

class ClientSupervisorHistoryDirectory {
public:
    using Settings = ClientSupervisorHistoryDirectorySettings;

    // `allowedDepartmentIds` are compared by identifier key. ArgumentError (id) "Must not be empty."
    // for a department of a blank id.
    ClientSupervisorHistoryDirectory(const QSet<QString> &allowedDepartmentIds,
                                     const DirectorySnapshot &snapshot, const Settings &settings = {});

    const QHash<QString, DirectoryUser> &usersById() const { return usersById_; }
    const QSet<QString> &allowedUserIds() const { return allowedUserIds_; }
    const QHash<QString, QList<ClientFilterOption>> &options() const { return options_; }

    // The operator's name by the key of `userId`, or `userId` itself for no such operator.
    QString operatorName(const QString &userId) const;

private:
    QHash<QString, DirectoryUser> usersById_;
    QSet<QString> allowedUserIds_;
    QHash<QString, QList<ClientFilterOption>> options_;
};

}  // namespace vexo
