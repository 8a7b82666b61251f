#pragma once

// VexoMenuFlyout: the content of a menu flyout: entries and separators in a raised box (the flyout
// panel's look). An entry has a text, an optional leading part (an icon), a selected mark (an accent
// bar at its start), an enabled flag and a key, and is chosen by a click or with the keyboard: Up and
// Down move between the enabled entries, Enter chooses, Escape dismisses the flyout. To assistive
// technology an entry is a menu item with a Press action that chooses it. The padding between the box
// and the entries is the caller's.
//
//     auto *menu = new VexoMenuFlyout({.items = {
//         VexoMenuEntry{.text = "Готов", .selected = true, .key = "vexo-user-status-available",
//                       .onChosen = [this] { choose(0); }},
//         VexoMenuSeparator{},
//         VexoMenuEntry{.text = "Выйти", .key = "vexo-user-logout", .onChosen = [this] { logout(); }}},
//         .padding = {4, 2, 4, 2}});

#include <QMargins>
#include <QWidget>
#include <functional>
#include <variant>
#include <vector>

#include "vexo_ui/controls/vexo_menu_flyout_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QAccessibleInterface;

namespace vexo {

struct VexoMenuEntry {
    QString text;
    std::function<QWidget *()> leading = {};  // makes the leading part; none: no leading part
    bool selected = false;
    bool enabled = true;
    QString key = {};
    std::function<void()> onChosen = {};
};

struct VexoMenuSeparator {};

using VexoMenuItem = std::variant<VexoMenuEntry, VexoMenuSeparator>;

// Appends an entry built in its place in the list, to be filled in through the reference (valid
// until the next append). GCC 12 at -O2 takes a finished entry's move into the variant for a read
// of uninitialised memory, so menus are built this way rather than from braced entries.
inline VexoMenuEntry &appendMenuEntry(std::vector<VexoMenuItem> &items) {
    return std::get<VexoMenuEntry>(items.emplace_back(std::in_place_type<VexoMenuEntry>));
}
inline void appendMenuSeparator(std::vector<VexoMenuItem> &items) {
    items.emplace_back(std::in_place_type<VexoMenuSeparator>);
}

class VexoMenuFlyout : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::vector<VexoMenuItem> items;
        QMargins padding = {};
        QString key = {};
    };

    explicit VexoMenuFlyout(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }

    // The entry the keyboard is on, as an index into the items; -1 before the first Up or Down.
    int currentIndex() const { return current_; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class Entry;
    friend class Entry;
    static QAccessibleInterface *entryAccessible(const QString &className, QObject *object);

    void applyTheme();
    void moveCurrent(int step);
    void choose(int index);

    Props props_;
    VexoMenuFlyoutStyle style_;
    VexoThemeCache theme_{this};
    std::vector<Entry *> entries_;  // one per item; none for a separator
    int current_ = -1;
    class VexoShadowEffect *shadow_ = nullptr;
};

}  // namespace vexo
