#include "client_application/workspace/application_access_policy.h"

namespace vexo {

ApplicationAccessDeniedException::ApplicationAccessDeniedException()
    : Error(QStringLiteral("no_available_workspace")) {}

QString ApplicationAccessDeniedException::toString() const {
    return QStringLiteral("ApplicationAccessDeniedException(%1)").arg(message());
}

ApplicationAccessPolicy ApplicationAccessPolicy::fromProfile(const OperatorProfile &profile) {
    const ApplicationAccessPolicy policy(!profile.extension().isEmpty(), profile.queueAdmin(),
                                         profile.reporter());
    if (policy.workspaces().isEmpty()) throw ApplicationAccessDeniedException();
    return policy;
}

QStringList ApplicationAccessPolicy::workspaces() const {
    QStringList allowed;
    if (operator__) allowed.append(QString::fromLatin1(operatorWorkspaceId));
    if (supervisor_) allowed.append(QString::fromLatin1(supervisorWorkspaceId));
    if (reports_) allowed.append(QString::fromLatin1(reportsWorkspaceId));
    return allowed;
}

QString ApplicationAccessPolicy::defaultWorkspace() const {
    const QStringList allowed = workspaces();
    if (allowed.isEmpty())
        throw StateError(QStringLiteral("The authenticated user has no application workspace."));
    return allowed.first();
}

}  // namespace vexo
