#include "client_operator/directory/client_operator_directory_index.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {

namespace client_operator_directory_text {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Every run of ASCII digits among the first length code units of a normalised text left-padded
// with "0" to 16. Written through the buffer: a build pads every entry's text, and appending
// character by character costs most of it.
QString padDigits(const QString &normalized, qsizetype length) {
    constexpr qsizetype width = 16;
    const QChar *const text = normalized.constData();
    qsizetype padding = 0;
    for (qsizetype i = 0; i < length;) {
        if (!isAsciiDigit(text[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < length && isAsciiDigit(text[end])) ++end;
        padding += std::max<qsizetype>(0, width - (end - i));
        i = end;
    }
    if (padding == 0) return length == normalized.size() ? normalized : normalized.left(length);
    QString result(length + padding, Qt::Uninitialized);
    QChar *out = result.data();
    for (qsizetype i = 0; i < length;) {
        if (!isAsciiDigit(text[i])) {
            *out++ = text[i++];
            continue;
        }
        qsizetype end = i;
        while (end < length && isAsciiDigit(text[end])) ++end;
        for (qsizetype pad = width - (end - i); pad > 0; --pad) *out++ = QLatin1Char('0');
        while (i < end) *out++ = text[i++];
    }
    return result;
}

// Lower-casing a whole QString looks each code point up in Qt's tables, and that was most of a
// build. The code units below U+0460 (Latin, Greek, and Cyrillic as far as the modern letters) map
// here through a table taken once from those same functions: a code unit that Qt lower-cases to one
// code unit, as the ids' per-code-point rule does, and that trimming and folding both see as blank
// or both not, maps alone; any other (İ, which Qt lower-cases to two) sends its whole text the full
// way, as does anything above.
constexpr char16_t quickRangeEnd = 0x0460;

enum class QuickKind : quint8 { full, letter, blank };

// Of a letter, both QString::toLower, as the texts are normalised, and text::toLowerCase, as ids
// are made canonical.
struct QuickCaseTable {
    QuickKind kind[quickRangeEnd] = {};
    char16_t lower[quickRangeEnd] = {};
};

const QuickCaseTable &quickCase() {
    static const QuickCaseTable table = [] {
        QuickCaseTable built;
        for (char16_t unit = 0; unit < quickRangeEnd; ++unit) {
            const QString alone(QChar{unit});
            const QString lowered = alone.toLower();
            const QString canonical = text::toLowerCase(alone);
            if (lowered.size() != 1 || canonical != lowered) continue;
            const bool blank = lowered[0].isSpace();
            if (QChar::isSpace(unit) != blank || text::isWhiteSpace(unit) != blank) continue;
            built.kind[unit] = blank ? QuickKind::blank : QuickKind::letter;
            built.lower[unit] = lowered[0].unicode();
        }
        return built;
    }();
    return table;
}

// Writes texts lower-cased, with each run of blanks (and each separation) one space and none at
// either end, into a buffer sized once. Since each code unit maps alone, a text made of parts
// comes out as the whole would.
class QuickNormalizer {
public:
    // At least the code units and separations to come.
    explicit QuickNormalizer(qsizetype capacity)
        : table_(quickCase()), result_(capacity, Qt::Uninitialized), begin_(result_.data()), out_(begin_) {}

    // False when a code unit needs the full rules; what was written is then of no use.
    bool append(QStringView text) {
        for (const QChar c : text) {
            const char16_t unit = c.unicode();
            if (unit >= quickRangeEnd) return false;
            switch (table_.kind[unit]) {
                case QuickKind::full:
                    return false;
                case QuickKind::blank:
                    blankPending_ = true;
                    break;
                case QuickKind::letter:
                    if (blankPending_ && out_ != begin_) *out_++ = QLatin1Char(' ');
                    blankPending_ = false;
                    *out_++ = QChar{table_.lower[unit]};
                    break;
            }
        }
        return true;
    }

    // As a blank between the texts before and after.
    void separate() { blankPending_ = true; }
    qsizetype size() const { return out_ - begin_; }

    QString take() {
        result_.truncate(size());
        return std::move(result_);
    }

private:
    const QuickCaseTable &table_;
    QString result_;
    QChar *begin_;
    QChar *out_;
    bool blankPending_ = false;
};

QString fullNormalizeText(const QString &text) {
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

}  // namespace

QString normalizeText(const QString &text) {
    QuickNormalizer normalizer(text.size());
    if (normalizer.append(text)) return normalizer.take();
    return fullNormalizeText(text);
}

QString naturalSortKey(const QString &text) {
    const QString normalized = normalizeText(text);
    return padDigits(normalized, normalized.size());
}

namespace {

struct EntryTexts {
    QString sortKey;
    QString searchText;
};

// An entry's texts: the natural sort key of its title, number and id, and the normalised search
// text of those and its department path.
EntryTexts entryTexts(const QString &title, const QString &number, const QString &id, const QString &path) {
    // The sort key's text is the search text's beginning: normalise once, pad the part before the
    // path.
    QuickNormalizer normalizer(title.size() + number.size() + id.size() + path.size() + 3);
    bool quick = normalizer.append(title);
    normalizer.separate();
    quick = quick && normalizer.append(number);
    normalizer.separate();
    quick = quick && normalizer.append(id);
    normalizer.separate();
    const qsizetype keyLength = normalizer.size();
    quick = quick && normalizer.append(path);
    if (quick) {
        QString searchText = normalizer.take();
        QString sortKey = padDigits(searchText, keyLength);
        return {.sortKey = std::move(sortKey), .searchText = std::move(searchText)};
    }
    const QString space(QLatin1Char(' '));
    return {.sortKey = naturalSortKey(title + space + number + space + id),
            .searchText = normalizeText(title + space + number + space + id + space + path)};
}

// canonicalId, without a copy when the id is already canonical.
QString canonicalKey(const QString &id) {
    const QuickCaseTable &table = quickCase();
    bool changes = false;
    for (const QChar c : id) {
        const char16_t unit = c.unicode();
        if (unit >= quickRangeEnd || table.kind[unit] == QuickKind::full) return canonicalId(id);
        changes = changes || table.lower[unit] != unit;
    }
    qsizetype start = 0;
    qsizetype end = id.size();
    while (start < end && table.kind[id[start].unicode()] == QuickKind::blank) ++start;
    while (end > start && table.kind[id[end - 1].unicode()] == QuickKind::blank) --end;
    if (!changes) return start == 0 && end == id.size() ? id : id.mid(start, end - start);
    QString result(end - start, Qt::Uninitialized);
    QChar *out = result.data();
    for (qsizetype i = start; i < end; ++i) *out++ = QChar{table.lower[id[i].unicode()]};
    return result;
}

}  // namespace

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

bool entryBefore(const ClientOperatorDirectoryEntryPointer &left,
                 const ClientOperatorDirectoryEntryPointer &right) {
    const int order = text::compareCodeUnits(left->sortKey, right->sortKey);
    if (order != 0) return order < 0;
    return text::compareCodeUnits(canonicalKey(left->id), canonicalKey(right->id)) < 0;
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

    QString departmentSortKey(const QString &key) const {
        const auto found = departmentSortKeys.constFind(key);
        return found != departmentSortKeys.constEnd() ? *found : naturalSortKey(key);
    }

    int compareDepartments(const QString &left, const QString &right) const {
        const int order = text::compareCodeUnits(departmentSortKey(left), departmentSortKey(right));
        return order != 0 ? order : text::compareCodeUnits(left, right);
    }
};

ClientOperatorDirectoryIndex::ClientOperatorDirectoryIndex() : data_(std::make_shared<const Data>()) {}

namespace {

// A user's entry as the build first makes it, with what placing it needs.
struct PreparedUser {
    ClientOperatorDirectoryEntryPointer entry;
    QString key;
    // The department's position among the build's keys, or -1 when the directory has none by its id.
    qsizetype department = -1;
};

// The order users are listed in: by sort key, then canonical id, then as the directory gives them.
// Views into the entries' own texts, so that sorting moves no string.
struct UserOrder {
    QStringView sortKey;
    QStringView key;
    qsizetype position = 0;

    friend bool operator<(const UserOrder &left, const UserOrder &right) {
        const int byKey = left.sortKey.compare(right.sortKey);
        if (byKey != 0) return byKey < 0;
        const int byId = left.key.compare(right.key);
        if (byId != 0) return byId < 0;
        return left.position < right.position;
    }
};

}  // namespace

ClientOperatorDirectoryIndex ClientOperatorDirectoryIndex::fromSnapshot(const DirectorySnapshot &snapshot,
                                                                        const QString &ownUserId) {
    auto data = std::make_shared<Data>();
    data->revision = snapshot.revision();
    const QString own = canonicalKey(ownUserId);

    const QList<DirectoryDepartment> &departments = snapshot.departments().values();
    QStringList departmentKeys;                 // first position of each canonical id
    QHash<QString, qsizetype> departmentSlots;  // position in departmentKeys
    departmentKeys.reserve(departments.size());
    departmentSlots.reserve(departments.size());
    data->departmentsById.reserve(departments.size());
    for (const DirectoryDepartment &department : departments) {
        QString key = canonicalKey(department.id);
        data->departmentsById.insert(key, department);
        if (departmentSlots.contains(key)) continue;
        departmentSlots.insert(key, departmentKeys.size());
        departmentKeys.append(std::move(key));
    }
    data->departmentSortKeys.reserve(departmentKeys.size());
    data->parentDepartmentIds.reserve(departmentKeys.size());
    for (const QString &key : departmentKeys) {
        const DirectoryDepartment &department = data->departmentsById[key];
        data->departmentSortKeys.insert(key, naturalSortKey(titleOr(department.title, department.id)));
        const QString parent = canonicalKey(department.parentId.value_or(QString()));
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

    // Made when a user first names the department.
    std::vector<std::optional<QString>> paths(static_cast<std::size_t>(departmentKeys.size()));
    const auto pathFor = [&](qsizetype slot) -> const QString & {
        std::optional<QString> &path = paths[static_cast<std::size_t>(slot)];
        if (path) return *path;
        QStringList titles;
        for (QString current = departmentKeys[slot]; !current.isEmpty();
             current = data->parentDepartmentIds.value(current)) {
            const DirectoryDepartment &department = data->departmentsById[current];
            titles.prepend(titleOr(department.title, department.id));
        }
        path = titles.join(QStringLiteral(" / "));
        return *path;
    };

    const QList<DirectoryUser> &users = snapshot.users().values();
    std::vector<PreparedUser> prepared;
    prepared.reserve(static_cast<std::size_t>(users.size()));
    data->usersById.reserve(users.size());
    for (const DirectoryUser &user : users) {
        QString key = canonicalKey(user.id);
        if (key == own) continue;
        std::optional<QString> departmentId = nullableTrim(user.departmentId);
        const auto slot = departmentSlots.constFind(canonicalKey(departmentId.value_or(QString())));
        const bool known = slot != departmentSlots.constEnd();
        std::optional<QString> path = known ? std::optional<QString>(pathFor(*slot)) : std::nullopt;
        QString id = text::trim(user.id);
        QString title = titleOr(user.name, user.id);
        std::optional<QString> number = nullableTrim(user.extension);
        // An empty path adds nothing but a blank that normalising folds away.
        EntryTexts texts = entryTexts(title, number.value_or(QString()), id, path.value_or(QString()));
        auto entry = std::make_shared<const ClientOperatorDirectoryEntry>(ClientOperatorDirectoryEntry{
            .kind = ClientOperatorDirectoryTargetKind::user,
            .id = std::move(id),
            .title = std::move(title),
            .number = std::move(number),
            .departmentId = std::move(departmentId),
            .departmentPath = std::move(path),
            .blocked = user.blocked,
            .sortKey = std::move(texts.sortKey),
            .searchText = std::move(texts.searchText),
        });
        data->usersById.insert(key, entry);
        prepared.push_back(
            {.entry = std::move(entry), .key = std::move(key), .department = known ? *slot : -1});
    }

    data->groupNumbersById.reserve(snapshot.queues().size());
    for (const DirectoryQueue &queue : snapshot.queues().values()) {
        QString id = text::trim(queue.id);
        QString title = titleOr(queue.title, queue.id);
        std::optional<QString> number = nullableTrim(queue.extension);
        EntryTexts texts = entryTexts(title, number.value_or(QString()), id, QString());
        data->groupNumbersById.insert(
            canonicalKey(queue.id),
            std::make_shared<const ClientOperatorDirectoryEntry>(ClientOperatorDirectoryEntry{
                .kind = ClientOperatorDirectoryTargetKind::groupNumber,
                .id = std::move(id),
                .title = std::move(title),
                .number = std::move(number),
                .blocked = queue.blocked,
                .sortKey = std::move(texts.sortKey),
                .searchText = std::move(texts.searchText),
            }));
    }

    const Data &built = *data;
    const auto departmentBefore = [&built](const QString &a, const QString &b) {
        return built.compareDepartments(a, b) < 0;
    };
    std::sort(data->rootDepartmentIds.begin(), data->rootDepartmentIds.end(), departmentBefore);
    for (QStringList &children : data->childDepartmentIds)
        std::sort(children.begin(), children.end(), departmentBefore);

    // One sort for every list of users: the department lists and the whole list take the users in
    // this order. Of two users with one canonical id, both are in their departments and the
    // later the directory gives is the one the whole list and usersById keep.
    std::vector<UserOrder> order;
    order.reserve(prepared.size());
    for (std::size_t i = 0; i < prepared.size(); ++i)
        order.push_back({.sortKey = prepared[i].entry->sortKey,
                         .key = prepared[i].key,
                         .position = static_cast<qsizetype>(i)});
    std::sort(order.begin(), order.end());
    std::vector<ClientOperatorDirectoryEntries> byDepartment(static_cast<std::size_t>(departmentKeys.size()));
    ClientOperatorDirectoryEntries unassigned;
    data->users.reserve(data->usersById.size());
    for (const UserOrder &place : order) {
        const PreparedUser &user = prepared[static_cast<std::size_t>(place.position)];
        if (user.department >= 0)
            byDepartment[static_cast<std::size_t>(user.department)].append(user.entry);
        else
            unassigned.append(user.entry);
        if (data->usersById.value(user.key) == user.entry) data->users.append(user.entry);
    }

    for (qsizetype slot = 0; slot < departmentKeys.size(); ++slot) {
        ClientOperatorDirectoryEntries &direct = byDepartment[static_cast<std::size_t>(slot)];
        if (!direct.isEmpty()) data->usersByDepartment.insert(departmentKeys[slot], std::move(direct));
    }
    if (!unassigned.isEmpty()) {
        data->rootDepartmentIds.append(unassignedDepartmentId);
        data->usersByDepartment.insert(unassignedDepartmentId, unassigned);
    }

    // Each department's own users count for it and for everyone above it; chains end after cycle
    // breaking, so every walk stops.
    data->userCounts.reserve(departmentKeys.size() + 1);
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
