#include "client_supervisor/departments/ui/client_supervisor_departments_texts.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

namespace {

QString twoDigits(qint64 value) {
    return QString::number(value).rightJustified(2, u'0');
}

qint64 wholeSeconds(Duration elapsed) {
    return std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

}  // namespace

Duration clientSupervisorDepartmentElapsed(const std::optional<DateTime> &start, const DateTime &now) {
    if (!start) return Duration::zero();
    const qint64 micros = now.microsecondsSinceEpoch() - start->microsecondsSinceEpoch();
    return micros > 0 ? Duration(micros) : Duration::zero();
}

QString clientSupervisorDepartmentCounterText(Duration elapsed) {
    const qint64 seconds = wholeSeconds(elapsed);
    return twoDigits(seconds / 60) + u':' + twoDigits(seconds % 60);
}

QString clientSupervisorDepartmentCardText(Duration elapsed) {
    const qint64 seconds = wholeSeconds(elapsed);
    if (seconds < 3600) return clientSupervisorDepartmentCounterText(elapsed);
    return twoDigits(seconds / 3600) + u':' + twoDigits(seconds / 60 % 60) + u':' + twoDigits(seconds % 60);
}

QString clientSupervisorDepartmentOperatorLabel(const ClientSupervisorDepartmentUser &user) {
    const QString name = user.name.trimmed();
    const QString id = user.id.trimmed();
    const QString lowerName = name.toLower();
    const QString lowerId = id.toLower();
    if (lowerName == lowerId || lowerName.contains(u'(' + lowerId + u')')) return name;
    return name + u" ("_s + id + u')';
}

}  // namespace vexo
