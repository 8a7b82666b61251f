#include "testing/process/json_line.h"

#include <QStringList>

namespace vexo::testing {

std::optional<nlohmann::ordered_json> findJsonLine(const QString &log, const QString &event) {
    const std::string wanted = event.toStdString();
    for (const QString &line : log.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(u'{')) continue;
        auto json = nlohmann::ordered_json::parse(trimmed.toStdString(), nullptr, false);
        if (json.is_discarded() || !json.is_object()) continue;
        const auto found = json.find("event");
        if (found != json.end() && found->is_string() && found->get<std::string>() == wanted) return json;
    }
    return std::nullopt;
}

}  // namespace vexo::testing
