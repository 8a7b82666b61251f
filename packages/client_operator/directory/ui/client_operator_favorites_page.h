#pragma once

// The operator's "Избранные номера": the users and group numbers marked as favourite, users first,
// favourites the directory lacks as placeholders. Until the first favourites arrive it shows a
// progress ring; a failed load with nothing to list shows the failure and "Повторить", which
// reloads bypassing the cache. It keeps its scroll position in the page memory ("favorites").
//
//     auto *page = new ClientOperatorFavoritesPage({.dependencies = deps, .currentUserId = me,
//                                                   .actions = actions, .onFailure = notify,
//                                                   .pageStateStore = &pageState});

#include "client_operator/directory/ui/client_operator_directory_page.h"

namespace vexo {

class ClientOperatorFavoritesPage : public ClientOperatorDirectoryPage {
    Q_OBJECT
public:
    static inline const QString pageId = QStringLiteral("favorites");

    explicit ClientOperatorFavoritesPage(ClientOperatorDirectoryPageProps props, QWidget *parent = nullptr);
    ~ClientOperatorFavoritesPage() override;

protected:
    void render() override;
    ClientOperatorDirectoryEntries presenceSelection() const override;
    bool syncsOnFavorites() const override { return true; }

private:
    ClientOperatorDirectoryEntries entries_;
    QSet<QString> listenIn_;
};

}  // namespace vexo
