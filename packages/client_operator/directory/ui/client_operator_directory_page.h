#pragma once

// What the three directory pages share: their inputs, the directory, favourites and presence
// controllers they make when first built and replace one by one as their dependencies change, the
// presence sync (one microtask per request, nothing once the page is gone), and a body that shows
// the list, an empty state or a progress ring. Each page says what it lists and which entries it
// watches; the page ids and the memory it keeps are its own.
//
//     auto *page = new ClientOperatorContactsPage({.dependencies = operatorDependencies,
//                                                  .currentUserId = profile.userId, .actions = actions,
//                                                  .onFailure = notify, .pageStateStore = &pageState});

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/workspace_contracts/client_workspace_dependencies.h"
#include "client_operator/directory/client_operator_directory_actions.h"
#include "client_operator/directory/client_operator_directory_controller.h"
#include "client_operator/directory/client_operator_favorites_controller.h"
#include "client_operator/directory/client_operator_presence_controller.h"
#include "client_operator/directory/ui/client_operator_directory_empty_state.h"
#include "client_operator/directory/ui/client_operator_directory_list.h"
#include "client_operator/session/client_operator_page_state_store.h"
#include "platform/async/stream.h"
#include "vexo_client_contracts/vexo_client_failure.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

namespace vexo {

class ClientOperatorDirectoryPageFrame;
class ClientOperatorDirectorySearch;
class VexoProgressRing;

struct ClientOperatorDirectoryPageProps {
    ClientOperatorDependencies dependencies = {};
    QString currentUserId = {};
    ClientOperatorDirectoryActions actions = {};
    std::function<void(const VexoClientFailure &)> onFailure = {};
    // Departments whose users the operator may listen in on; the group-numbers page offers none.
    QSet<QString> listenInDepartmentIds = {};
    ClientOperatorPageStateStore *pageStateStore = nullptr;
};

class ClientOperatorDirectoryPage : public QWidget {
    Q_OBJECT
public:
    ~ClientOperatorDirectoryPage() override;
    const ClientOperatorDirectoryPageProps &props() const { return props_; }
    // Replaces only the controllers whose dependencies changed, then syncs presence.
    void setProps(ClientOperatorDirectoryPageProps props);

    ClientOperatorDirectoryPageFrame *frame() const { return frame_; }
    ClientOperatorDirectoryList *list() const { return list_; }
    VexoScrollController &scrollController() { return scroll_; }
    // The empty state or the ring shown instead of the list; none while the list shows.
    QWidget *placeholder() const { return placeholder_; }
    ClientOperatorFavoritesController &favorites() { return *favorites_; }

protected:
    ClientOperatorDirectoryPage(ClientOperatorDirectoryPageProps props, QString pageId, QWidget *parent);

    // The subclass's constructor, once its own state is set: builds the frame and starts.
    void build(const QString &title, ClientOperatorDirectorySearch *search);
    // The subclass's destructor, once it has written its memory: ends listening, then disposes the
    // scroll controller, the search controller (through `disposeSearch`), presence, favourites and
    // the directory, in that order.
    void dispose(const std::function<void()> &disposeSearch = {});

    // Once the controllers exist, before the first render: what the page restores from its memory.
    virtual void prepare() {}
    virtual void render() = 0;
    virtual ClientOperatorDirectoryEntries presenceSelection() const = 0;
    // A new index from the same directory controller.
    virtual void directoryChanged() {}
    // A new directory controller.
    virtual void directoryReplaced() {}
    // Whether a favourites state change asks for a presence sync too.
    virtual bool syncsOnFavorites() const { return false; }

    void schedulePresenceSync();
    const ClientOperatorDirectoryIndex &index() const { return directory_->state().index; }
    const ClientOperatorFavoritesState &favoritesState() const { return favorites_->state(); }
    ClientOperatorPresenceController &presence() { return *presence_; }
    ClientOperatorPageStateStore *store() const { return props_.pageStateStore; }
    const QString &pageId() const { return pageId_; }
    bool listAttached() const { return scroll_.isAttached() && scroll_.view() == list_; }
    void writeScrollOffset();

    void showList(int count, std::function<ClientOperatorDirectoryListItem(int)> itemAt, const QString &key);
    void showEmpty(ClientOperatorDirectoryEmptyState::Props props);
    void showRing();

    ClientOperatorDirectoryEntryRow::Props entryRow(const ClientOperatorDirectoryEntryPointer &entry,
                                                    QString key, bool isFavorite, bool busy, bool canListenIn,
                                                    int indent, bool showDepartmentPath);

private:
    void makeDirectory();
    void makeFavorites();
    void makePresence();
    void reportFailure(const VexoClientFailure &failure);
    void setPlaceholder(QWidget *placeholder, QString signature);

    ClientOperatorDirectoryPageProps props_;
    QString pageId_;
    std::unique_ptr<ClientOperatorDirectoryController> directory_;
    std::unique_ptr<ClientOperatorFavoritesController> favorites_;
    std::unique_ptr<ClientOperatorPresenceController> presence_;
    async::StreamSubscription directoryStates_;
    async::StreamSubscription favoritesStates_;
    VexoScrollController scroll_;
    ClientOperatorDirectoryPageFrame *frame_ = nullptr;
    QWidget *body_ = nullptr;
    ClientOperatorDirectoryList *list_ = nullptr;
    QWidget *placeholder_ = nullptr;
    QString placeholderSignature_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool disposed_ = false;
};

}  // namespace vexo
