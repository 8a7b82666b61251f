#include "platform/os/desktop_toast_service.h"

#include <utility>

namespace vexo::os {

QString wireName(DesktopToastResponseKind kind) {
    switch (kind) {
        case DesktopToastResponseKind::activated:
            return QStringLiteral("activated");
        case DesktopToastResponseKind::button:
            return QStringLiteral("button");
        case DesktopToastResponseKind::dismissed:
            return QStringLiteral("dismissed");
    }
    return QStringLiteral("activated");
}

QString DesktopToastResponse::toString() const {
    QString text = wireName(kind);
    if (!actionId.isEmpty()) text += QLatin1Char(' ') + actionId;
    return text + QStringLiteral(" {") + payload + QLatin1Char('}');
}

DesktopToastException::DesktopToastException(QString name, QString message)
    : Error(std::move(message)), name_(std::move(name)) {}

QString DesktopToastException::toString() const {
    return QStringLiteral("DesktopToastException(") + name_ + QStringLiteral("): ") + message();
}

}  // namespace vexo::os
