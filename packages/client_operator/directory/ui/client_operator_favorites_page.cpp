#include "client_operator/directory/ui/client_operator_favorites_page.h"

#include "vexo_client_contracts/canonical_id.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

ClientOperatorFavoritesPage::ClientOperatorFavoritesPage(ClientOperatorDirectoryPageProps props,
                                                         QWidget *parent)
    : ClientOperatorDirectoryPage(std::move(props), pageId, parent) {
    build(QStringLiteral("Избранные номера"), nullptr);
}

ClientOperatorFavoritesPage::~ClientOperatorFavoritesPage() {
    writeScrollOffset();
    dispose();
}

ClientOperatorDirectoryEntries ClientOperatorFavoritesPage::presenceSelection() const {
    return index().favoriteEntries(favoritesState().snapshot.favorites());
}

void ClientOperatorFavoritesPage::render() {
    if (!list()) return;
    const ClientOperatorFavoritesState &favorites = favoritesState();
    entries_ = index().favoriteEntries(favorites.snapshot.favorites());
    if (entries_.isEmpty()) {
        if (favorites.loading) {
            showRing();
        } else if (favorites.failure) {
            auto *retry = new VexoButton({.text = QStringLiteral("Повторить"),
                                          .onPressed = [this] { this->favorites().load(true).ignore(); },
                                          .variant = VexoButtonVariant::secondary,
                                          .key = QStringLiteral("client-operator-favorites-retry")});
            showEmpty({.title = QStringLiteral("Не удалось загрузить избранное"),
                       .icon = VexoIcon::warning,
                       .action = retry});
        } else {
            showEmpty({.title = QStringLiteral("Нет избранных номеров"),
                       .message =
                           QStringLiteral("Добавьте пользователя или групповой номер через контекстное меню"),
                       .icon = VexoIcon::info});
        }
        return;
    }
    listenIn_.clear();
    for (const QString &id : props().listenInDepartmentIds) listenIn_.insert(canonicalId(id));
    showList(
        int(entries_.size()),
        [this](int i) -> ClientOperatorDirectoryListItem {
            const ClientOperatorDirectoryEntryPointer &entry = entries_[i];
            const bool user = entry->kind == ClientOperatorDirectoryTargetKind::user;
            const ClientOperatorFavoritesState &state = favoritesState();
            const bool listenIn = user && entry->departmentId &&
                                  !canonicalId(*entry->departmentId).isEmpty() &&
                                  listenIn_.contains(canonicalId(*entry->departmentId));
            return entryRow(
                entry,
                (user ? QStringLiteral("favorite-user-") : QStringLiteral("favorite-groupNumber-")) +
                    entry->id,
                true, user ? state.isUserPending(entry->id) : state.isGroupNumberPending(entry->id), listenIn,
                0, false);
        },
        QStringLiteral("client-operator-favorites-list"));
}

}  // namespace vexo
