#include "client_operator/directory/ui/client_operator_group_numbers_page.h"

#include "client_operator/directory/ui/client_operator_directory_search.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

namespace {
const QString queryName = QStringLiteral("query");
}

ClientOperatorGroupNumbersPage::ClientOperatorGroupNumbersPage(ClientOperatorDirectoryPageProps props,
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
                                           .hint = QStringLiteral("Номер или название")});
    build(QStringLiteral("Групповые номера"), search_);
}

ClientOperatorGroupNumbersPage::~ClientOperatorGroupNumbersPage() {
    if (store()) store()->write<QString>(pageId, queryName, query_);
    writeScrollOffset();
    dispose([this] { search_ = nullptr; });
}

void ClientOperatorGroupNumbersPage::changeQuery(const QString &text) {
    query_ = text;
    render();
    if (store()) store()->write<QString>(pageId, queryName, query_);
    schedulePresenceSync();
}

ClientOperatorDirectoryEntries ClientOperatorGroupNumbersPage::presenceSelection() const {
    return index().searchGroupNumbers(query_);
}

void ClientOperatorGroupNumbersPage::render() {
    if (!list()) return;
    entries_ = index().searchGroupNumbers(query_);
    if (entries_.isEmpty()) {
        if (!query_.trimmed().isEmpty()) {
            showEmpty({.title = QStringLiteral("Ничего не найдено"),
                       .message = QStringLiteral("Измените поисковый запрос"),
                       .icon = VexoIcon::search});
        } else {
            showEmpty({.title = QStringLiteral("Нет групповых номеров"), .icon = VexoIcon::search});
        }
        return;
    }
    QSet<QString> favorites;
    for (const QString &id : favoritesState().snapshot.favorites().groupNumberIds())
        favorites.insert(canonicalId(id));
    showList(
        int(entries_.size()),
        [this, favorites](int i) -> ClientOperatorDirectoryListItem {
            const ClientOperatorDirectoryEntryPointer &entry = entries_[i];
            return entryRow(entry, QStringLiteral("group-number-") + entry->id,
                            favorites.contains(canonicalId(entry->id)),
                            favoritesState().isGroupNumberPending(entry->id), false, 0, false);
        },
        QStringLiteral("client-operator-group-numbers-list"));
}

}  // namespace vexo
