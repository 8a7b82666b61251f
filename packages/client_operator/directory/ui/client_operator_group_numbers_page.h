#pragma once

// The operator's "Групповые номера": the call-centre's group numbers that have a number, filtered
// by a search that keeps the list's position. Favourite stars fill in when the favourites arrive;
// the page shows no progress or failure of its own. It keeps its query and scroll position in the
// page memory ("group-numbers").
//
//     auto *page = new ClientOperatorGroupNumbersPage({.dependencies = deps, .currentUserId = me,
//                                                      .actions = actions, .onFailure = notify,
//                                                      .pageStateStore = &pageState});

#include "client_operator/directory/ui/client_operator_directory_page.h"
#include "vexo_ui/controls/vexo_text_controller.h"

namespace vexo {

class ClientOperatorDirectorySearch;

class ClientOperatorGroupNumbersPage : public ClientOperatorDirectoryPage {
    Q_OBJECT
public:
    static inline const QString pageId = QStringLiteral("group-numbers");

    explicit ClientOperatorGroupNumbersPage(ClientOperatorDirectoryPageProps props,
                                            QWidget *parent = nullptr);
    ~ClientOperatorGroupNumbersPage() override;

    const QString &query() const { return query_; }
    ClientOperatorDirectorySearch *search() const { return search_; }
    void changeQuery(const QString &text);

protected:
    void render() override;
    ClientOperatorDirectoryEntries presenceSelection() const override;

private:
    VexoTextController searchController_;
    QString query_;
    ClientOperatorDirectorySearch *search_ = nullptr;
    ClientOperatorDirectoryEntries entries_;
};

}  // namespace vexo
