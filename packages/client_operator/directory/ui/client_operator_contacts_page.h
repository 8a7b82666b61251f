#pragma once

// The operator's "Контакты": the call-centre directory as a tree of departments and their users,
// or, while a search is entered, the flat list of matching users with their department paths.
// It keeps its query, its open departments and its scroll position in the operator's page memory
// ("contacts"), so that leaving and re-opening the page restores them, and watches presence for
// exactly the users it lists: every match of a search, or the users of the open departments.
//
//     auto *page = new ClientOperatorContactsPage({.dependencies = deps, .currentUserId = me,
//                                                  .actions = actions, .onFailure = notify,
//                                                  .listenInDepartmentIds = spyDepartments,
//                                                  .pageStateStore = &pageState});

#include <QList>
#include <QSet>

#include "client_operator/directory/ui/client_operator_directory_page.h"
#include "vexo_ui/controls/vexo_text_controller.h"

namespace vexo {

class ClientOperatorDirectorySearch;

class ClientOperatorContactsPage : public ClientOperatorDirectoryPage {
    Q_OBJECT
public:
    static inline const QString pageId = QStringLiteral("contacts");

    explicit ClientOperatorContactsPage(ClientOperatorDirectoryPageProps props, QWidget *parent = nullptr);
    ~ClientOperatorContactsPage() override;

    const QString &query() const { return query_; }
    const QSet<QString> &expandedDepartments() const { return expanded_; }
    ClientOperatorDirectorySearch *search() const { return search_; }

    // The search field's edit, as typed.
    void changeQuery(const QString &text);
    void toggleDepartment(const QString &departmentId);

protected:
    void prepare() override;
    void render() override;
    ClientOperatorDirectoryEntries presenceSelection() const override;
    void directoryChanged() override;
    void directoryReplaced() override;

private:
    bool hasQuery() const;
    QSet<QString> rememberedExpanded() const;
    void writeQuery();
    void writeExpanded();

    VexoTextController searchController_;
    QString query_;
    QSet<QString> expanded_;
    ClientOperatorDirectorySearch *search_ = nullptr;
    ClientOperatorDirectoryEntries results_;
    QList<ClientOperatorContactRow> rows_;
    QSet<QString> favoriteUsers_;
    QSet<QString> listenIn_;
};

}  // namespace vexo
