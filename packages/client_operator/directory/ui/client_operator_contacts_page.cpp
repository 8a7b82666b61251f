#include "client_operator/directory/ui/client_operator_contacts_page.h"

#include <QStringList>

#include "client_operator/directory/ui/client_operator_directory_search.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

namespace {

const QString queryName = QStringLiteral("query");
const QString expandedName = QStringLiteral("expandedDepartments");

QSet<QString> canonicalSet(const QStringList &ids) {
    QSet<QString> set;
    set.reserve(ids.size());
    for (const QString &id : ids) set.insert(canonicalId(id));
    return set;
}

QStringList sortedList(const QSet<QString> &ids) {
    QStringList list(ids.begin(), ids.end());
    list.sort();
    return list;
}

}  // namespace

ClientOperatorContactsPage::ClientOperatorContactsPage(ClientOperatorDirectoryPageProps props,
                                                       QWidget *parent)
    : ClientOperatorDirectoryPage(std::move(props), pageId, parent) {
    if (store()) {
        if (const auto remembered = store()->read<QString>(pageId, queryName))
            searchController_.setText(*remembered);
    }
    query_ = searchController_.text();
    search_ =
        new ClientOperatorDirectorySearch({.controller = &searchController_,
                                           .onChanged = [this](const QString &text) { changeQuery(text); },
                                           .hint = QStringLiteral("Имя, номер или подразделение")});
    build(QStringLiteral("Контакты"), search_);
}

void ClientOperatorContactsPage::prepare() {
    expanded_ = rememberedExpanded();
}

ClientOperatorContactsPage::~ClientOperatorContactsPage() {
    writeQuery();
    writeExpanded();
    writeScrollOffset();
    dispose([this] { search_ = nullptr; });
}

QSet<QString> ClientOperatorContactsPage::rememberedExpanded() const {
    if (!store()) return {};
    const auto remembered = store()->read<QStringList>(pageId, expandedName);
    if (!remembered) return {};
    return index().normalizeExpandedDepartments(QSet<QString>(remembered->begin(), remembered->end()));
}

bool ClientOperatorContactsPage::hasQuery() const {
    return !query_.trimmed().isEmpty();
}

void ClientOperatorContactsPage::writeQuery() {
    if (store()) store()->write<QString>(pageId, queryName, query_);
}

void ClientOperatorContactsPage::writeExpanded() {
    if (store()) store()->write<QStringList>(pageId, expandedName, sortedList(expanded_));
}

void ClientOperatorContactsPage::changeQuery(const QString &text) {
    query_ = text;
    render();
    writeQuery();
    if (listAttached()) scrollController().jumpTo(0);
    schedulePresenceSync();
}

void ClientOperatorContactsPage::toggleDepartment(const QString &departmentId) {
    expanded_ = index().toggleDepartment(expanded_, departmentId);
    render();
    writeExpanded();
    schedulePresenceSync();
}

void ClientOperatorContactsPage::directoryChanged() {
    const QSet<QString> normalized = index().normalizeExpandedDepartments(expanded_);
    if (normalized != expanded_) expanded_ = normalized;
}

void ClientOperatorContactsPage::directoryReplaced() {
    expanded_ = rememberedExpanded();
}

ClientOperatorDirectoryEntries ClientOperatorContactsPage::presenceSelection() const {
    if (hasQuery()) return index().searchUsers(query_);
    ClientOperatorDirectoryEntries users;
    for (const ClientOperatorContactRow &row : index().contactRows(expanded_)) {
        if (const auto *user = std::get_if<ClientOperatorContactEntryRow>(&row))
            users.append(user->user.entry);
    }
    return users;
}

void ClientOperatorContactsPage::render() {
    if (!list()) return;
    const ClientOperatorFavoritesState &favorites = favoritesState();
    favoriteUsers_ = canonicalSet(favorites.snapshot.favorites().userIds());
    listenIn_ =
        canonicalSet(QStringList(props().listenInDepartmentIds.begin(), props().listenInDepartmentIds.end()));

    auto rowOf = [this](const ClientOperatorDirectoryEntryPointer &entry, int indent, bool withPath) {
        const QString id = canonicalId(entry->id);
        const bool listenIn = entry->departmentId && !canonicalId(*entry->departmentId).isEmpty() &&
                              listenIn_.contains(canonicalId(*entry->departmentId));
        return entryRow(entry, QStringLiteral("contact-") + entry->id, favoriteUsers_.contains(id),
                        favoritesState().isUserPending(entry->id), listenIn, indent, withPath);
    };

    if (hasQuery()) {
        rows_.clear();
        results_ = index().searchUsers(query_);
        if (results_.isEmpty()) {
            showEmpty({.title = QStringLiteral("Ничего не найдено"),
                       .message = QStringLiteral("Измените поисковый запрос"),
                       .icon = VexoIcon::search});
            return;
        }
        showList(
            int(results_.size()),
            [this, rowOf](int i) -> ClientOperatorDirectoryListItem { return rowOf(results_[i], 0, true); },
            QStringLiteral("client-operator-contacts-search-list"));
        return;
    }
    results_.clear();
    rows_ = index().contactRows(expanded_);
    if (rows_.isEmpty()) {
        showEmpty({.title = QStringLiteral("Справочник пуст"), .icon = VexoIcon::search});
        return;
    }
    showList(
        int(rows_.size()),
        [this, rowOf](int i) -> ClientOperatorDirectoryListItem {
            const ClientOperatorContactRow &row = rows_[i];
            if (const auto *department = std::get_if<ClientOperatorContactDepartmentRow>(&row)) {
                const QString id = department->department.id;
                return ClientOperatorDepartmentEntryRow::Props{
                    .row = department->department,
                    .onToggle = [this, id] { toggleDepartment(id); },
                    .key = QStringLiteral("department-") + id};
            }
            const auto &user = std::get<ClientOperatorContactEntryRow>(row).user;
            return rowOf(user.entry, user.depth * 18, false);
        },
        QStringLiteral("client-operator-contacts-tree"));
}

}  // namespace vexo
