#include "vexo_client_contracts/directory/directory_load_request.h"

#include <QSet>
#include <algorithm>

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {

DirectoryLoadRequest::DirectoryLoadRequest(DirectoryLoadRequestFields fields)
    : refreshPolicy_(fields.refreshPolicy) {
    if (fields.resources) {
        for (DirectoryResource resource : *fields.resources) {
            if (!resources_.contains(resource)) resources_.append(resource);
        }
    } else {
        for (DirectoryResource resource : allDirectoryResources) resources_.append(resource);
    }
    if (resources_.isEmpty())
        throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("resources"));
    for (auto &[resource, ids] : fields.ids) {
        if (!resources_.contains(resource)) {
            throw ArgumentError(QStringLiteral("Every identifier group must belong to a requested resource."),
                                QStringLiteral("ids"));
        }
        QSet<QString> kept;
        for (const QString &id : ids) {
            QString trimmed = text::trim(id);
            if (!trimmed.isEmpty()) kept.insert(std::move(trimmed));
        }
        if (kept.isEmpty()) continue;
        QStringList sorted(kept.begin(), kept.end());
        std::sort(sorted.begin(), sorted.end());
        ids_.emplace(resource, std::move(sorted));
    }
}

QStringList DirectoryLoadRequest::idsOf(DirectoryResource resource) const {
    const auto found = ids_.find(resource);
    return found == ids_.end() ? QStringList{} : found->second;
}

QString DirectoryLoadRequest::key() const {
    QList<DirectoryResource> ordered = resources_;
    std::sort(ordered.begin(), ordered.end());
    QStringList parts;
    for (DirectoryResource resource : ordered) {
        parts.append(clientEnumName(resource) + u':' + idsOf(resource).join(u','));
    }
    return parts.join(u'|');
}

}  // namespace vexo
