#include "client_supervisor/history/client_supervisor_history_directory.h"

#include <QQueue>
#include <algorithm>
#include <optional>

#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {
namespace {

// A path holds at most this many departments; the department below one this long starts afresh.
constexpr qsizetype maximumPathLength = 64;

struct Department {
    const DirectoryDepartment *entry = nullptr;
    std::optional<QString> parent = {};  // the parent's key, when the snapshot holds it
};

// The departments by key, in the order each key first occurs; a later department of a key
// replaces the earlier one in its place.
class Departments {
public:
    explicit Departments(const DirectorySnapshot &snapshot) {
        for (const DirectoryDepartment &department : snapshot.departments().values()) {
            const QString key = canonicalId(department.id);
            if (!byKey_.contains(key)) order_.append(key);
            byKey_.insert(key, Department{.entry = &department});
        }
        for (Department &department : byKey_) {
            const QString parent = canonicalId(department.entry->parentId.value_or(QString()));
            if (byKey_.contains(parent)) department.parent = parent;
        }
        breakRings();
        buildPaths();
    }

    bool contains(const QString &key) const { return byKey_.contains(key); }
    QList<ClientFilterOptionGroup> path(const QString &key) const { return paths_.value(key); }
    QString pathText(const QString &key) const { return pathTexts_.value(key); }

private:
    void breakRings() {
        QSet<QString> visited;
        for (const QString &start : order_) {
            if (visited.contains(start)) continue;
            QStringList chain;
            QHash<QString, qsizetype> positions;
            std::optional<QString> current = start;
            while (current && !visited.contains(*current)) {
                if (const auto repeated = positions.constFind(*current); repeated != positions.cend()) {
                    QString smallest = chain[*repeated];
                    for (qsizetype i = *repeated + 1; i < chain.size(); ++i)
                        if (text::compareCodeUnits(chain[i], smallest) < 0) smallest = chain[i];
                    byKey_[smallest].parent.reset();
                    break;
                }
                positions.insert(*current, chain.size());
                chain.append(*current);
                current = byKey_[*current].parent;
            }
            for (const QString &key : chain) visited.insert(key);
        }
    }

    void buildPaths() {
        QHash<QString, QStringList> children;
        QQueue<QString> queue;
        for (const QString &key : order_) {
            if (const auto &parent = byKey_[key].parent)
                children[*parent].append(key);
            else
                queue.enqueue(key);
        }
        while (!queue.isEmpty()) {
            const QString key = queue.dequeue();
            const DirectoryDepartment &entry = *byKey_[key].entry;
            QList<ClientFilterOptionGroup> path;
            if (const auto &parent = byKey_[key].parent; parent && paths_[*parent].size() < maximumPathLength)
                path = paths_[*parent];
            const QString id = text::trim(entry.id);
            const QString title = text::trim(entry.title);
            path.append(ClientFilterOptionGroup(id, title.isEmpty() ? id : title));
            QStringList labels;
            for (const ClientFilterOptionGroup &group : path) labels.append(group.label());
            pathTexts_.insert(key, labels.join(QStringLiteral(" / ")));
            paths_.insert(key, std::move(path));
            for (const QString &child : children.value(key)) queue.enqueue(child);
        }
    }

    QStringList order_;
    QHash<QString, Department> byKey_;
    QHash<QString, QList<ClientFilterOptionGroup>> paths_;
    QHash<QString, QString> pathTexts_;
};

struct Option {
    QString value;
    QString label;
    QString groupLabel = {};
    QString searchText = {};
    QList<ClientFilterOptionGroup> groupPath = {};
};

// The extension, and on a line of its own its digits when they say something else.
QString searchTextOf(const std::optional<QString> &extension) {
    const QString trimmed = text::trim(extension.value_or(QString()));
    if (trimmed.isEmpty()) return {};
    QString digits;
    for (const QChar c : trimmed)
        if (c >= u'0' && c <= u'9') digits.append(c);
    if (digits.isEmpty() || digits == trimmed) return trimmed;
    return trimmed + u'\n' + digits;
}

QList<ClientFilterOption> sorted(QList<Option> options) {
    struct Keyed {
        QString group, label, value;
        Option option;
    };
    QList<Keyed> keyed;
    keyed.reserve(options.size());
    for (Option &option : options)
        keyed.append({canonicalId(option.groupLabel), canonicalId(option.label), canonicalId(option.value),
                      std::move(option)});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (const int c = text::compareCodeUnits(a.group, b.group); c != 0) return c < 0;
        if (const int c = text::compareCodeUnits(a.label, b.label); c != 0) return c < 0;
        return text::compareCodeUnits(a.value, b.value) < 0;
    });
    QList<ClientFilterOption> result;
    result.reserve(keyed.size());
    for (const Keyed &entry : keyed)
        result.append(ClientFilterOption(entry.option.label, entry.option.value,
                                         {.groupLabel = entry.option.groupLabel,
                                          .groupPath = entry.option.groupPath,
                                          .searchText = entry.option.searchText}));
    return result;
}

template <class T>
QList<ClientFilterOption> sourceOptions(const QList<T> &entries) {
    QList<Option> options;
    for (const T &entry : entries) options.append({.value = entry.id, .label = entry.title});
    return sorted(std::move(options));
}

}  // namespace

ClientSupervisorHistoryDirectory::ClientSupervisorHistoryDirectory(const QSet<QString> &allowedDepartmentIds,
                                                                   const DirectorySnapshot &snapshot,
                                                                   const Settings &settings) {
    QSet<QString> allowedDepartments;
    for (const QString &id : allowedDepartmentIds) allowedDepartments.insert(canonicalId(id));
    const Departments departments(snapshot);

    QList<const DirectoryUser *> candidates;
    QHash<QString, int> usersOfKey;
    for (const DirectoryUser &user : snapshot.users().values()) {
        const QString key = canonicalId(user.id);
        const QString department = canonicalId(user.departmentId.value_or(QString()));
        if (key.isEmpty() || !allowedDepartments.contains(department) || !departments.contains(department))
            continue;
        candidates.append(&user);
        ++usersOfKey[key];
    }

    QList<Option> operators;
    for (const DirectoryUser *user : candidates) {
        const QString key = canonicalId(user->id);
        if (usersOfKey.value(key) > 1) continue;
        const QString department = canonicalId(user->departmentId.value_or(QString()));
        usersById_.insert(key, *user);
        allowedUserIds_.insert(key);
        operators.append({.value = user->id,
                          .label = user->name,
                          .groupLabel = departments.pathText(department),
                          .searchText = searchTextOf(user->extension),
                          .groupPath = departments.path(department)});
    }
    options_.insert(clientSupervisorHistoryUsersField, sorted(std::move(operators)));
    if (settings.includeCallScopes) {
        options_.insert(clientSupervisorHistoryQueuesField, sourceOptions(snapshot.queues().values()));
        options_.insert(clientSupervisorHistoryInboundCampaignsField,
                        sourceOptions(snapshot.inboundCampaigns().values()));
        options_.insert(clientSupervisorHistoryOutboundCampaignsField,
                        sourceOptions(snapshot.outboundCampaigns().values()));
    }
}

QString ClientSupervisorHistoryDirectory::operatorName(const QString &userId) const {
    const auto found = usersById_.constFind(canonicalId(userId));
    return found == usersById_.cend() ? userId : found->name;
}

}  // namespace vexo
