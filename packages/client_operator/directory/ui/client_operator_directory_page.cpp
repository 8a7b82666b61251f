#include "client_operator/directory/ui/client_operator_directory_page.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "client_operator/directory/ui/client_operator_directory_page_frame.h"
#include "client_operator/directory/ui/client_operator_directory_search.h"
#include "platform/async/scheduler.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_ui/controls/vexo_progress.h"

namespace vexo {

namespace {

const QString scrollOffsetName = QStringLiteral("scrollOffset");

// The page body: every child fills it.
class PageBody : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        for (QObject *child : children())
            if (auto *widget = qobject_cast<QWidget *>(child)) widget->setGeometry(rect());
    }
};

// A centred ring.
class RingBox : public QWidget {
public:
    explicit RingBox(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("client-operator-directory-loading"));
        ring_ = new VexoProgressRing(
            {.size = 32, .stroke = 3, .key = "client-operator-directory-loading-ring"}, this);
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        ring_->setGeometry(
            QRect(QPoint(0, 0), ring_->sizeHint())
                .translated(rect().center() - QRect(QPoint(0, 0), ring_->sizeHint()).center()));
    }

private:
    VexoProgressRing *ring_;
};

}  // namespace

ClientOperatorDirectoryPage::ClientOperatorDirectoryPage(ClientOperatorDirectoryPageProps props,
                                                         QString pageId, QWidget *parent)
    : QWidget(parent), props_(std::move(props)), pageId_(std::move(pageId)) {
    if (store()) {
        if (const auto offset = store()->read<double>(pageId_, scrollOffsetName)) scroll_.jumpTo(*offset);
    }
}

ClientOperatorDirectoryPage::~ClientOperatorDirectoryPage() {
    dispose();
}

void ClientOperatorDirectoryPage::build(const QString &title, ClientOperatorDirectorySearch *search) {
    body_ = new PageBody();
    list_ = new ClientOperatorDirectoryList({}, body_);
    list_->hide();
    frame_ = new ClientOperatorDirectoryPageFrame({.title = title, .body = body_, .search = search}, this);
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(frame_);
    makeDirectory();
    makeFavorites();
    makePresence();
    prepare();
    render();
    schedulePresenceSync();
}

void ClientOperatorDirectoryPage::dispose(const std::function<void()> &disposeSearch) {
    if (disposed_) return;
    disposed_ = true;
    *alive_ = false;
    directoryStates_ = {};
    favoritesStates_ = {};
    // The rows and the list go first: they hold the scroll controller and the presence holders.
    delete frame_;
    frame_ = nullptr;
    list_ = nullptr;
    body_ = nullptr;
    placeholder_ = nullptr;
    scroll_.detach(scroll_.view());
    if (disposeSearch) disposeSearch();
    if (presence_) presence_->dispose();
    if (favorites_) favorites_->dispose();
    if (directory_) directory_->dispose();
}

void ClientOperatorDirectoryPage::writeScrollOffset() {
    if (store() && listAttached()) store()->write<double>(pageId_, scrollOffsetName, scroll_.offset());
}

void ClientOperatorDirectoryPage::setProps(ClientOperatorDirectoryPageProps props) {
    const ClientOperatorDependencies &was = props_.dependencies;
    const bool directoryChanged = props.dependencies.directory != was.directory ||
                                  props.dependencies.directoryAlias != was.directoryAlias ||
                                  props.currentUserId != props_.currentUserId;
    const bool favoritesChanged = props.dependencies.favoritesRepository != was.favoritesRepository;
    const bool presenceChanged = props.dependencies.presenceMonitor != was.presenceMonitor;
    props_ = std::move(props);
    if (directoryChanged) {
        directoryStates_ = {};
        directory_->dispose();
        directory_.reset();
        makeDirectory();
        directoryReplaced();
    }
    if (favoritesChanged) {
        favoritesStates_ = {};
        favorites_->dispose();
        favorites_.reset();
        makeFavorites();
    }
    if (presenceChanged) {
        presence_->dispose();
        presence_.reset();
        makePresence();
    }
    render();
    schedulePresenceSync();
}

void ClientOperatorDirectoryPage::makeDirectory() {
    directory_ = std::make_unique<ClientOperatorDirectoryController>(props_.dependencies.directory,
                                                                     props_.currentUserId);
    qint64 seen = directory_->state().index.revision();
    directoryStates_ =
        directory_->states().listen([this, seen](const ClientOperatorDirectoryState &state) mutable {
            // The replay of the state the page was built from is no change.
            if (state.index.revision() == seen) return;
            seen = state.index.revision();
            directoryChanged();
            render();
            schedulePresenceSync();
        });
    directory_->start();
}

void ClientOperatorDirectoryPage::makeFavorites() {
    QPointer<ClientOperatorDirectoryPage> self(this);
    favorites_ = std::make_unique<ClientOperatorFavoritesController>(
        props_.dependencies.favoritesRepository, [self](const VexoClientFailure &failure) {
            if (self) self->reportFailure(failure);
        });
    favoritesStates_ = favorites_->states().listen([this](const ClientOperatorFavoritesState &) {
        render();
        if (syncsOnFavorites()) schedulePresenceSync();
    });
    favorites_->start();
}

void ClientOperatorDirectoryPage::makePresence() {
    QPointer<ClientOperatorDirectoryPage> self(this);
    presence_ = std::make_unique<ClientOperatorPresenceController>(props_.dependencies.presenceMonitor,
                                                                   [self](const VexoClientFailure &failure) {
                                                                       if (self) self->reportFailure(failure);
                                                                   });
}

void ClientOperatorDirectoryPage::reportFailure(const VexoClientFailure &failure) {
    if (props_.onFailure) props_.onFailure(failure);
}

void ClientOperatorDirectoryPage::schedulePresenceSync() {
    async::Scheduler::current().postMicrotask([this, alive = alive_] {
        if (!*alive || !presence_) return;
        presence_->watchEntries(presenceSelection());
    });
}

void ClientOperatorDirectoryPage::showList(int count,
                                           std::function<ClientOperatorDirectoryListItem(int)> itemAt,
                                           const QString &key) {
    if (!list_) return;
    setPlaceholder(nullptr, {});
    // Sized first: the rows are bound to the width and height the list has when its props arrive.
    list_->setGeometry(body_->rect());
    list_->setProps({.count = count, .itemAt = std::move(itemAt), .controller = &scroll_, .key = key});
    list_->show();
}

void ClientOperatorDirectoryPage::showEmpty(ClientOperatorDirectoryEmptyState::Props props) {
    if (!list_) return;
    const QString signature = QStringLiteral("empty\n") + props.title + QLatin1Char('\n') +
                              props.message.value_or(QString()) + QLatin1Char('\n') +
                              QString::number(props.icon.value_or(0)) +
                              (props.action ? QStringLiteral("+") : QString());
    if (signature == placeholderSignature_) {
        delete props.action;
        return;
    }
    setPlaceholder(new ClientOperatorDirectoryEmptyState(std::move(props)), signature);
}

void ClientOperatorDirectoryPage::showRing() {
    if (!list_) return;
    if (placeholderSignature_ == QStringLiteral("ring")) return;
    setPlaceholder(new RingBox(nullptr), QStringLiteral("ring"));
}

void ClientOperatorDirectoryPage::setPlaceholder(QWidget *placeholder, QString signature) {
    if (placeholder) {
        // The list lets go of the position, so that the page does not remember one it did not show.
        list_->hide();
        list_->setProps({.key = list_->props().key});
    }
    if (placeholder_ != placeholder) {
        delete placeholder_;
        placeholder_ = placeholder;
    }
    placeholderSignature_ = std::move(signature);
    if (placeholder_) {
        placeholder_->setParent(body_);
        placeholder_->setGeometry(body_->rect());
        placeholder_->show();
    }
}

ClientOperatorDirectoryEntryRow::Props ClientOperatorDirectoryPage::entryRow(
    const ClientOperatorDirectoryEntryPointer &entry, QString key, bool isFavorite, bool busy,
    bool canListenIn, int indent, bool showDepartmentPath) {
    const bool groupNumber = entry->kind == ClientOperatorDirectoryTargetKind::groupNumber;
    const QString id = entry->id;
    return {.entry = entry,
            .actions = props_.actions,
            .isFavorite = isFavorite,
            .busy = busy,
            .onFavoriteChanged =
                [this, id, groupNumber, alive = alive_](bool favorite) {
                    // The controller of the moment: it may have been replaced since the row was bound.
                    if (!*alive || !favorites_) return;
                    (groupNumber ? favorites_->setGroupNumberFavorite(id, favorite)
                                 : favorites_->setUserFavorite(id, favorite))
                        .ignore();
                },
            .presence = presence_->notifierFor(*entry),
            .canListenIn = canListenIn,
            .indent = indent,
            .showDepartmentPath = showDepartmentPath,
            .key = std::move(key)};
}

}  // namespace vexo
