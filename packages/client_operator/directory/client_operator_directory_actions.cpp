#include "client_operator/directory/client_operator_directory_actions.h"

#include <algorithm>

#include "vexo_client_contracts/canonical_id.h"

namespace vexo {

bool canListenIn(const ClientOperatorDirectoryTarget &target, const QSet<QString> &spyDepartmentIds) {
    if (target.kind != ClientOperatorDirectoryTargetKind::user || !target.departmentId) return false;
    const QString department = canonicalId(*target.departmentId);
    if (department.isEmpty()) return false;
    return std::any_of(spyDepartmentIds.cbegin(), spyDepartmentIds.cend(),
                       [&department](const QString &id) { return canonicalId(id) == department; });
}

}  // namespace vexo
