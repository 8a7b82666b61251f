#include "client_operator/directory/client_operator_directory_index.h"

#include <algorithm>
#include <functional>

#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {

namespace client_operator_directory_text {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Every run of ASCII digits of a normalised text left-padded with "0" to 16. Written through the
// buffer: a build pads every entry's text, and appending character by character costs most of it.
QString padDigits(const QString &normalized) {
    constexpr qsizetype width = 16;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < normalized.size();) {
        if (!isAsciiDigit(normalized[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < normalized.size() && isAsciiDigit(normalized[end])) ++end;
        padding += std::max<qsizetype>(0, width - (end - i));
        i = end;
    }
    if (padding == 0) return normalized;
    QString result(normalized.size() + padding, Qt::Uninitialized);
    QChar *out = result.data();
    for (qsizetype i = 0; i < normalized.size();) {
        if (!isAsciiDigit(normalized[i])) {
            *out++ = normalized[i++];
            continue;
        }
        qsizetype end = i;
        while (end < normalized.size() && isAsciiDigit(normalized[end])) ++end;
        for (qsizetype pad = width - (end - i); pad > 0; --pad) *out++ = QLatin1Char('0');
        while (i < end) *out++ = normalized[i++];
    }
    return result;
}

}  // namespace

QString normalizeText(const QString &text) {
    // Qt's own lower-casing: per code point like the ids' canonical form, several times faster, and
    // the two differ only on letters the directory does not hold (the oracle table shows none).
    const QString lowered = text::trim(text).toLower();
    QString result(lowered.size(), Qt::Uninitialized);
    QChar *out = result.data();
    QChar *const begin = out;
    bool inSpace = false;
    for (const QChar c : lowered) {
        if (c.isSpace()) {
            inSpace = true;
            continue;
        }
        if (inSpace && out != begin) *out++ = QLatin1Char(' ');
        inSpace = false;
        *out++ = c;
    }
    result.truncate(out - begin);
    return result;
}

QString naturalSortKey(const QString &text) {
    return padDigits(normalizeText(text));
}

}  // namespace client_operator_directory_text

namespace {

using namespace client_operator_directory_text;

const QString unknownUserTitle = QStringLiteral("Неизвестный пользователь");
const QString unknownGroupNumberTitle = QStringLiteral("Неизвестный групповой номер");
const QString unassignedTitle = QStringLiteral("Без подразделения");

QString titleOr(const QString &preferred, const QString &fallback) {
    const QString trimmed = text::trim(preferred);
    return trimmed.isEmpty() ? text::trim(fallback) : trimmed;
}

std::optional<QString> nullableTrim(const std::optional<QString> &value) {
    if (!value) return std::nullopt;
    QString trimmed = text::trim(*value);
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

QString joined(std::initializer_list<QString> parts) {
    QString result;
    qsizetype length = static_cast<qsizetype>(parts.size());
    for (const QString &part : parts) length += part.size();
    result.reserve(length);
    for (const QString &part : parts) {
        if (&part != parts.begin()) result.append(QLatin1Char(' '));
        result.append(part);
    }
    return result;
}

bool entryBefore(const ClientOperatorDirectoryEntryPointer &left,
                 const ClientOperatorDirectoryEntryPointer &right) {
    const int order = text::compareCodeUnits(left->sortKey, right->sortKey);
    if (order != 0) return order < 0;
    return text::compareCodeUnits(canonicalId(left->id), canonicalId(right->id)) < 0;
}

ClientOperatorDirectoryEntryPointer placeholder(ClientOperatorDirectoryTargetKind kind, const QString &id) {
    const QString trimmed = text::trim(id);
    return std::make_shared<const ClientOperatorDirectoryEntry>(ClientOperatorDirectoryEntry{
        .kind = kind,
        .id = trimmed,
        .title = kind == ClientOperatorDirectoryTargetKind::user ? unknownUserTitle : unknownGroupNumberTitle,
        .blocked = true,
        .placeholder = true,
        .sortKey = naturalSortKey(trimmed),
        .searchText = normalizeText(trimmed),
    });
}

}  // namespace

struct ClientOperatorDirectoryIndex::Data {
    qint64 revision = 0;
    ClientOperatorDirectoryEntries users;
    ClientOperatorDirectoryEntries groupNumbers;
    // In the order of users and groupNumbers: what a query is matched against.
    QStringList userSearchTexts;
    QStringList groupNumberSearchTexts;
    QHash<QString, ClientOperatorDirectoryEntryPointer> usersById;
    QHash<QString, ClientOperatorDirectoryEntryPointer> groupNumbersById;
    QHash<QString, DirectoryDepartment> departmentsById;
    QHash<QString, QString> parentDepartmentIds;
    QHash<QString, QString> departmentSortKeys;
    QStringList rootDepartmentIds;
    QHash<QString, QStringList> childDepartmentIds;
    QHash<QString, ClientOperatorDirectoryEntries> usersByDepartment;
    QHash<QString, int> userCounts;
    QSet<QString> nonEmptyDepartmentIds;

    int compareDepartments(const QString &left, const QString &right) const {
        const int order = text::compareCodeUnits(departmentSortKeys.value(left, naturalSortKey(left)),
                                                 departmentSortKeys.value(right, naturalSortKey(right)));
        return order != 0 ? order : text::compareCodeUnits(left, right);
    }
};

ClientOperatorDirectoryIndex::ClientOperatorDirectoryIndex() : data_(std::make_shared<const Data>()) {}

ClientOperatorDirectoryIndex ClientOperatorDirectoryIndex::fromSnapshot(const DirectorySnapshot &snapshot,
                                                                        const QString &ownUserId) {
    auto data = std::make_shared<Data>();
    data->revision = snapshot.revision();
    const QString own = canonicalId(ownUserId);

    QStringList departmentKeys;  // first position of each canonical id
    for (const DirectoryDepartment &department : snapshot.departments().values()) {
        const QString key = canonicalId(department.id);
        if (!data->departmentsById.contains(key)) departmentKeys.append(key);
        data->departmentsById.insert(key, department);
    }
    for (const QString &key : departmentKeys) {
        const DirectoryDepartment &department = data->departmentsById[key];
        data->departmentSortKeys.insert(key, naturalSortKey(titleOr(department.title, department.id)));
        const QString parent = canonicalId(department.parentId.value_or(QString()));
        const bool linked = !parent.isEmpty() && parent != key && data->departmentsById.contains(parent);
        data->parentDepartmentIds.insert(key, linked ? parent : QString());
    }

    // Every walk starts at its own key and cuts that key's link when it comes round again, so the
    // key that sorts first among those leading into a cycle is the one that becomes a root.
    QStringList sortedKeys = departmentKeys;
    std::sort(sortedKeys.begin(), sortedKeys.end(),
              [](const QString &a, const QString &b) { return text::compareCodeUnits(a, b) < 0; });
    for (const QString &key : sortedKeys) {
        QSet<QString> met{key};
        QString current = key;
        while (true) {
            const QString parent = data->parentDepartmentIds.value(current);
            if (parent.isEmpty()) break;
            if (met.contains(parent)) {
                data->parentDepartmentIds[key] = QString();
                break;
            }
            met.insert(parent);
            current = parent;
        }
    }

    for (const QString &key : departmentKeys) {
        const QString parent = data->parentDepartmentIds.value(key);
        if (parent.isEmpty())
            data->rootDepartmentIds.append(key);
        else
            data->childDepartmentIds[parent].append(key);
    }

    QHash<QString, QString> paths;
    const std::function<QString(const QString &)> pathFor = [&](const QString &key) -> QString {
        const auto known = paths.constFind(key);
        if (known != paths.constEnd()) return *known;
        QStringList titles;
        for (QString current = key; !current.isEmpty(); current = data->parentDepartmentIds.value(current)) {
            const DirectoryDepartment &department = data->departmentsById[current];
            titles.prepend(titleOr(department.title, department.id));
        }
        QString path = titles.join(QStringLiteral(" / "));
        paths.insert(key, path);
        return path;
    };

    ClientOperatorDirectoryEntries unassigned;
    for (const DirectoryUser &user : snapshot.users().values()) {
        const QString key = canonicalId(user.id);
        if (key == own) continue;
        const std::optional<QString> departmentId = nullableTrim(user.departmentId);
        const QString department = canonicalId(departmentId.value_or(QString()));
        const bool known = data->departmentsById.contains(department);
        const std::optional<QString> path =
            known ? std::optional<QString>(pathFor(department)) : std::nullopt;
        const QString id = text::trim(user.id);
        const QString title = titleOr(user.name, user.id);
        const std::optional<QString> number = nullableTrim(user.extension);
        // An empty path adds nothing but a blank that normalising folds away.
        const QString normalized = normalizeText(joined({title, number.value_or(QString()), id}));
        auto entry = std::make_shared<const ClientOperatorDirectoryEntry>(ClientOperatorDirectoryEntry{
            .kind = ClientOperatorDirectoryTargetKind::user,
            .id = id,
            .title = title,
            .number = number,
            .departmentId = departmentId,
            .departmentPath = path,
            .blocked = user.blocked,
            .sortKey = naturalSortKey(joined({title, number.value_or(QString()), id})),
            .searchText =
                normalizeText(joined({title, number.value_or(QString()), id, path.value_or(QString())})),
        });
        if (known)
            data->usersByDepartment[department].append(entry);
        else
            unassigned.append(entry);
        data->usersById.insert(key, std::move(entry));
    }

    for (const DirectoryQueue &queue : snapshot.queues().values()) {
        const QString id = text::trim(queue.id);
        const QString title = titleOr(queue.title, queue.id);
        const std::optional<QString> number = nullableTrim(queue.extension);
        const QString normalized = normalizeText(joined({title, number.value_or(QString()), id}));
        data->groupNumbersById.insert(
            canonicalId(queue.id),
            std::make_shared<const ClientOperatorDirectoryEntry>(ClientOperatorDirectoryEntry{
                .kind = ClientOperatorDirectoryTargetKind::groupNumber,
                .id = id,
                .title = title,
                .number = number,
                .blocked = queue.blocked,
                .sortKey = padDigits(normalized),
                .searchText = normalized,
            }));
    }

    const Data &built = *data;
    const auto departmentBefore = [&built](const QString &a, const QString &b) {
        return built.compareDepartments(a, b) < 0;
    };
    std::sort(data->rootDepartmentIds.begin(), data->rootDepartmentIds.end(), departmentBefore);
    for (QStringList &children : data->childDepartmentIds)
        std::sort(children.begin(), children.end(), departmentBefore);
    for (ClientOperatorDirectoryEntries &entries : data->usersByDepartment)
        std::sort(entries.begin(), entries.end(), entryBefore);
    std::sort(unassigned.begin(), unassigned.end(), entryBefore);
    if (!unassigned.isEmpty()) {
        data->rootDepartmentIds.append(unassignedDepartmentId);
        data->usersByDepartment.insert(unassignedDepartmentId, unassigned);
    }

    // Each department's own users count for it and for everyone above it; chains end after cycle
    // breaking, so every walk stops.
    for (const QString &key : departmentKeys) data->userCounts.insert(key, 0);
    for (const QString &key : departmentKeys) {
        const qsizetype direct = data->usersByDepartment.value(key).size();
        if (direct == 0) continue;
        for (QString current = key; !current.isEmpty(); current = data->parentDepartmentIds.value(current))
            data->userCounts[current] += static_cast<int>(direct);
    }
    if (!unassigned.isEmpty())
        data->userCounts.insert(unassignedDepartmentId, static_cast<int>(unassigned.size()));
    for (auto it = data->userCounts.cbegin(); it != data->userCounts.cend(); ++it)
        if (it.value() > 0) data->nonEmptyDepartmentIds.insert(it.key());
    const auto empty = [&built](const QString &key) { return !built.nonEmptyDepartmentIds.contains(key); };
    data->rootDepartmentIds.removeIf(empty);
    for (QStringList &children : data->childDepartmentIds) children.removeIf(empty);

    data->users = data->usersById.values();
    std::sort(data->users.begin(), data->users.end(), entryBefore);
    for (const auto &entry : std::as_const(data->groupNumbersById))
        if (entry->number) data->groupNumbers.append(entry);
    std::sort(data->groupNumbers.begin(), data->groupNumbers.end(), entryBefore);
    data->userSearchTexts.reserve(data->users.size());
    for (const auto &entry : std::as_const(data->users)) data->userSearchTexts.append(entry->searchText);
    data->groupNumberSearchTexts.reserve(data->groupNumbers.size());
    for (const auto &entry : std::as_const(data->groupNumbers))
        data->groupNumberSearchTexts.append(entry->searchText);
    return ClientOperatorDirectoryIndex(std::move(data));
}

qint64 ClientOperatorDirectoryIndex::revision() const {
    return data_->revision;
}
const ClientOperatorDirectoryEntries &ClientOperatorDirectoryIndex::users() const {
    return data_->users;
}
const ClientOperatorDirectoryEntries &ClientOperatorDirectoryIndex::groupNumbers() const {
    return data_->groupNumbers;
}
const QHash<QString, ClientOperatorDirectoryEntryPointer> &ClientOperatorDirectoryIndex::usersById() const {
    return data_->usersById;
}
const QHash<QString, ClientOperatorDirectoryEntryPointer> &ClientOperatorDirectoryIndex::groupNumbersById()
    const {
    return data_->groupNumbersById;
}
const QHash<QString, DirectoryDepartment> &ClientOperatorDirectoryIndex::departmentsById() const {
    return data_->departmentsById;
}
const QHash<QString, QString> &ClientOperatorDirectoryIndex::parentDepartmentIds() const {
    return data_->parentDepartmentIds;
}
const QStringList &ClientOperatorDirectoryIndex::rootDepartmentIds() const {
    return data_->rootDepartmentIds;
}
const QHash<QString, QStringList> &ClientOperatorDirectoryIndex::childDepartmentIds() const {
    return data_->childDepartmentIds;
}
const QHash<QString, ClientOperatorDirectoryEntries> &ClientOperatorDirectoryIndex::usersByDepartment()
    const {
    return data_->usersByDepartment;
}
const QHash<QString, int> &ClientOperatorDirectoryIndex::userCounts() const {
    return data_->userCounts;
}
const QSet<QString> &ClientOperatorDirectoryIndex::nonEmptyDepartmentIds() const {
    return data_->nonEmptyDepartmentIds;
}

namespace {

ClientOperatorDirectoryEntries filterEntries(const ClientOperatorDirectoryEntries &entries,
                                             const QStringList &searchTexts, const QString &query) {
    const QString normalized = normalizeText(query);
    if (normalized.isEmpty()) return entries;
    const QList<QStringView> tokens = QStringView(normalized).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ClientOperatorDirectoryEntries result;
    for (qsizetype i = 0; i < searchTexts.size(); ++i) {
        const QStringView text(searchTexts[i]);
        if (std::all_of(tokens.begin(), tokens.end(),
                        [text](QStringView token) { return text.contains(token); }))
            result.append(entries[i]);
    }
    return result;
}

}  // namespace

ClientOperatorDirectoryEntries ClientOperatorDirectoryIndex::searchUsers(const QString &query) const {
    return filterEntries(data_->users, data_->userSearchTexts, query);
}

ClientOperatorDirectoryEntries ClientOperatorDirectoryIndex::searchGroupNumbers(const QString &query) const {
    return filterEntries(data_->groupNumbers, data_->groupNumberSearchTexts, query);
}

ClientOperatorDirectoryEntries ClientOperatorDirectoryIndex::favoriteEntries(
    const OperatorFavoriteIds &favoriteIds) const {
    ClientOperatorDirectoryEntries users;
    for (const QString &id : favoriteIds.userIds()) {
        const auto found = data_->usersById.constFind(canonicalId(id));
        users.append(found != data_->usersById.constEnd()
                         ? *found
                         : placeholder(ClientOperatorDirectoryTargetKind::user, id));
    }
    ClientOperatorDirectoryEntries groupNumbers;
    for (const QString &id : favoriteIds.groupNumberIds()) {
        const auto found = data_->groupNumbersById.constFind(canonicalId(id));
        groupNumbers.append(found != data_->groupNumbersById.constEnd()
                                ? *found
                                : placeholder(ClientOperatorDirectoryTargetKind::groupNumber, id));
    }
    std::sort(users.begin(), users.end(), entryBefore);
    std::sort(groupNumbers.begin(), groupNumbers.end(), entryBefore);
    return users + groupNumbers;
}

QList<ClientOperatorContactRow> ClientOperatorDirectoryIndex::contactRows(
    const QSet<QString> &expandedDepartmentIds) const {
    QSet<QString> expanded;
    for (const QString &id : expandedDepartmentIds) expanded.insert(canonicalId(id));
    QList<ClientOperatorContactRow> rows;
    const std::function<void(const QString &, int)> appendDepartment = [&](const QString &id, int depth) {
        QString title;
        if (id == unassignedDepartmentId) {
            title = unassignedTitle;
        } else {
            const auto department = data_->departmentsById.constFind(id);
            title = department == data_->departmentsById.constEnd()
                        ? id
                        : titleOr(department->title, department->id);
        }
        const bool open = expanded.contains(id);
        rows.append(ClientOperatorContactDepartmentRow{{.id = id,
                                                        .title = title,
                                                        .depth = depth,
                                                        .userCount = data_->userCounts.value(id, 0),
                                                        .expanded = open}});
        if (!open) return;
        for (const QString &child : data_->childDepartmentIds.value(id)) appendDepartment(child, depth + 1);
        for (const auto &entry : data_->usersByDepartment.value(id))
            rows.append(ClientOperatorContactEntryRow{{.entry = entry, .depth = depth + 1}});
    };
    for (const QString &root : data_->rootDepartmentIds) appendDepartment(root, 0);
    return rows;
}

std::optional<QString> ClientOperatorDirectoryIndex::rootDepartmentOf(const QString &departmentId) const {
    const QString id = canonicalId(departmentId);
    if (id == unassignedDepartmentId) return id;
    if (!data_->departmentsById.contains(id)) return std::nullopt;
    QString current = id;
    for (QString parent = data_->parentDepartmentIds.value(current); !parent.isEmpty();
         parent = data_->parentDepartmentIds.value(current))
        current = parent;
    return current;
}

bool ClientOperatorDirectoryIndex::isDescendantOf(const QString &departmentId,
                                                  const QString &ancestorId) const {
    for (QString current = data_->parentDepartmentIds.value(canonicalId(departmentId)); !current.isEmpty();
         current = data_->parentDepartmentIds.value(current))
        if (current == ancestorId) return true;
    return false;
}

QSet<QString> ClientOperatorDirectoryIndex::normalizeExpandedDepartments(const QSet<QString> &ids) const {
    QSet<QString> present;
    for (const QString &id : ids) {
        QString key = canonicalId(id);
        if (data_->nonEmptyDepartmentIds.contains(key)) present.insert(std::move(key));
    }
    const auto root = std::find_if(data_->rootDepartmentIds.cbegin(), data_->rootDepartmentIds.cend(),
                                   [&present](const QString &id) { return present.contains(id); });
    if (root == data_->rootDepartmentIds.cend()) return {};
    QSet<QString> result;
    for (const QString &id : std::as_const(present))
        if (rootDepartmentOf(id) == *root) result.insert(id);
    return result;
}

QSet<QString> ClientOperatorDirectoryIndex::toggleDepartment(const QSet<QString> &currentExpanded,
                                                             const QString &departmentId) const {
    const QString id = canonicalId(departmentId);
    const std::optional<QString> root = rootDepartmentOf(id);
    QSet<QString> open = normalizeExpandedDepartments(currentExpanded);
    if (!data_->nonEmptyDepartmentIds.contains(id) || !root) return open;
    if (*root == id) return open.contains(id) ? QSet<QString>{} : QSet<QString>{id};
    if (!open.contains(*root)) return open;
    if (!open.contains(id)) {
        open.insert(id);
        return open;
    }
    open.remove(id);
    open.removeIf([this, &id](const QString &other) { return isDescendantOf(other, id); });
    return open;
}

int ClientOperatorDirectoryIndex::compareDepartments(const QString &left, const QString &right) const {
    return data_->compareDepartments(canonicalId(left), canonicalId(right));
}

}  // namespace vexo
