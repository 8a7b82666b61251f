#include "client_supervisor/session/client_supervisor_page_memento.h"

#include <cmath>

namespace vexo {

QString clientSupervisorSortText(const QString &name, bool ascending) {
    return name + (ascending ? QStringLiteral(":asc") : QStringLiteral(":desc"));
}

double clientSupervisorScrollOffset(double offset) {
    return std::isfinite(offset) && offset >= 0 ? offset : 0;
}

QStringList clientSupervisorSortTextParts(const std::optional<QString> &text) {
    if (!text) return {};
    return text->split(QLatin1Char(':'));
}

}  // namespace vexo
