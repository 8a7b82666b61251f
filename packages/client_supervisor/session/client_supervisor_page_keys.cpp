#include "client_supervisor/session/client_supervisor_page_keys.h"

#include "vexo_client_contracts/canonical_id.h"

namespace vexo {

ClientPageStateNamespace clientSupervisorPageStateNamespace(const QString &section,
                                                            const std::optional<QString> &entityId) {
    if (!entityId) return ClientPageStateNamespace(clientSupervisorWorkspace, section);
    return ClientPageStateNamespace(clientSupervisorWorkspace, section, canonicalId(*entityId));
}

QString clientSupervisorSnapshotPage(const QString &section, const std::optional<QString> &entityId) {
    if (!entityId) return section;
    return section + QLatin1Char('/') + canonicalId(*entityId);
}

ClientPageSnapshotKey clientSupervisorSnapshotKey(const QString &section,
                                                  const std::optional<QString> &entityId,
                                                  const QString &queryKey, qint64 sessionGeneration) {
    return ClientPageSnapshotKey(clientSupervisorWorkspace, clientSupervisorSnapshotPage(section, entityId),
                                 queryKey, static_cast<int>(sessionGeneration));
}

}  // namespace vexo
