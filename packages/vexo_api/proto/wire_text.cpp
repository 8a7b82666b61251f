#include "vexo_api/proto/wire_text.h"

#include "platform/text/text.h"

namespace vexo::api {

QString fromWire(const std::string &text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toWire(const QString &text) {
    return text.toStdString();
}

std::optional<QString> emptyToNull(const QString &text) {
    QString trimmed = text::trim(text);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

std::optional<QString> emptyToNull(const std::string &wireText) {
    return emptyToNull(fromWire(wireText));
}

}  // namespace vexo::api
