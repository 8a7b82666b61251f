#include "platform/engine/platform_exception.h"

namespace vexo::engine {

PlatformException::PlatformException(QString code, std::optional<QString> message, value::Value details)
    : Error(message.value_or(QString())),
      code_(std::move(code)),
      errorMessage_(std::move(message)),
      details_(std::move(details)) {}

QString PlatformException::toString() const {
    return QStringLiteral("PlatformException(%1, %2, %3, null)")
        .arg(code_, errorMessage_.value_or(QStringLiteral("null")), details_.debugText());
}

MissingPluginException::MissingPluginException(Reason reason, const QString &method, const QString &channel)
    : Error(QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel)),
      reason_(reason) {}

QString MissingPluginException::toString() const {
    return QStringLiteral("MissingPluginException(%1)").arg(message());
}

}  // namespace vexo::engine
