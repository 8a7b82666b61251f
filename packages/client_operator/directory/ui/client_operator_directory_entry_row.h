#pragma once

// One user or group number of a directory page on a 30 px line: the presence dot, the number in a
// fixed-pitch column ("—" when there is none), the title with the department path under it where
// asked, and a progress ring while a favourite change is in flight.
//   - A click previews (never a placeholder). Where a double click can call, the click waits for
//     the platform's double-click interval on the scheduler first, so that a double click calls
//     without also previewing.
//   - A right-button release opens the context menu at the pointer, unless busy: the favourite
//     item, then "Позвонить" where the entry can be called, then "Подключиться к разговору" where
//     listen-in is allowed on a user. Each item closes the menu, then acts.
//   - The target handed on is copied from the entry at the moment of the action; the call's and
//     listen-in's futures are not awaited.
// To assistive technology the row is a list item named by the title and the number (", " between),
// described by the presence and the department path where shown; its Press action calls as a double
// click does, where the entry can be called, and ShowMenu opens the context menu, unless busy.
// Rows of a ClientOperatorDirectoryList are re-bound to other entries as the list scrolls; their
// hover and open-menu marks are the list's, kept by the entry's key.
//
//     auto *row = new ClientOperatorDirectoryEntryRow({.entry = entry, .actions = actions,
//                                                      .presence = presence.notifierFor(*entry),
//                                                      .key = "contact-" + entry->id});

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "client_operator/directory/client_operator_directory_actions.h"
#include "client_operator/directory/client_operator_directory_entry.h"
#include "client_operator/directory/client_operator_presence_controller.h"
#include "client_operator/directory/ui/client_operator_directory_style.h"
#include "platform/async/timer.h"
#include "vexo_ui/controls/vexo_menu_flyout.h"
#include "vexo_ui/foundation/vexo_flyout.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class ClientOperatorPresenceDot;
class ClientOperatorDirectoryEntryRowAccessible;
class VexoProgressRing;

class ClientOperatorDirectoryEntryRow : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ClientOperatorDirectoryEntryPointer entry = {};
        ClientOperatorDirectoryActions actions = {};
        bool isFavorite = false;
        bool busy = false;
        std::function<void(bool favorite)> onFavoriteChanged = {};
        std::shared_ptr<ClientOperatorPresenceNotifier> presence = {};
        bool canListenIn = false;
        int indent = 0;
        bool showDepartmentPath = false;
        QString key = {};
    };

    // Told when the row's hover or open menu changes, with the key it is bound to.
    using MarksChanged = std::function<void(const QString &key, bool hovered, bool menuOpen)>;

    explicit ClientOperatorDirectoryEntryRow(Props props, QWidget *parent = nullptr);
    ~ClientOperatorDirectoryEntryRow() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    bool isHovered() const { return hovered_; }
    bool isMenuOpen() const { return menuOpen_; }
    bool isHighlighted() const { return hovered_ || menuOpen_; }
    // For a list: the marks of the entry now bound, and where their changes go.
    void setMarks(bool hovered, bool menuOpen);
    void setMarksChanged(MarksChanged marksChanged) { marksChanged_ = std::move(marksChanged); }

    VexoFlyoutController &menu() { return menu_; }
    ClientOperatorPresenceDot *dot() const { return dot_; }
    VexoProgressRing *ring() const { return ring_; }
    // The number as shown: the entry's, or "—".
    QString shownNumber() const;
    // The context menu for the entry bound now: what a right-button release shows.
    std::vector<VexoMenuItem> menuItems();
    VexoMenuFlyout *makeMenu();

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    friend class ClientOperatorDirectoryEntryRowAccessible;

    void applyProps();
    void place();
    void preview();
    void call();
    void openMenu(QPoint at);
    void setMenuOpen(bool open);
    void tellMarks();

    Props props_;
    ClientOperatorDirectoryRowStyle style_;
    VexoThemeCache theme_{this};
    ClientOperatorPresenceDot *dot_ = nullptr;
    VexoProgressRing *ring_ = nullptr;
    QWidget *menuAnchor_ = nullptr;
    VexoFlyoutController menu_;
    async::Timer pendingPreview_;
    bool previewPending_ = false;
    bool secondPressCalled_ = false;
    bool hovered_ = false;
    bool menuOpen_ = false;
    MarksChanged marksChanged_;
};

}  // namespace vexo
