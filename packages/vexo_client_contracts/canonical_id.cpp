#include "vexo_client_contracts/canonical_id.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/text/text.h"

namespace vexo {

QString canonicalId(const QString &id) {
    return text::toLowerCase(text::trim(id));
}

QStringList canonicalIdList(const QStringList &ids) {
    std::vector<std::pair<QString, QString>> kept;  // (canonical form, first spelling)
    kept.reserve(static_cast<std::size_t>(ids.size()));
    QSet<QString> seen;
    for (const QString &id : ids) {
        QString spelling = text::trim(id);
        if (spelling.isEmpty()) continue;
        QString canonical = text::toLowerCase(spelling);
        if (seen.contains(canonical)) continue;
        seen.insert(canonical);
        kept.emplace_back(std::move(canonical), std::move(spelling));
    }
    std::sort(kept.begin(), kept.end(), [](const auto &left, const auto &right) {
        return text::compareCodeUnits(left.first, right.first) < 0;
    });
    QStringList list;
    list.reserve(static_cast<qsizetype>(kept.size()));
    for (auto &[canonical, spelling] : kept) list.append(std::move(spelling));
    return list;
}

}  // namespace vexo
