#pragma once

// VexoAdaptiveNavigationLayout: the shell of a workspace, a navigation pane on the left and the
// section's body on the right. From expandedBreakpoint on the pane is always open with labels;
// below it the pane is an icon rail that the toggle opens; below compactBreakpoint the opened pane
// floats over the body behind a barrier in `scrim`, and a press on the barrier closes it. The body
// keeps its width while the pane floats. The pane's width animates on the current scheduler, and
// the labels show as soon as it is wider than the rail by half a pixel.
//
// The user's choice (open or closed) survives crossing the breakpoints: a window grown past
// expandedBreakpoint shows the pane open, and narrowed again it shows the last choice.
//
//     auto *shell = new VexoAdaptiveNavigationLayout({
//         .destinations = {{.id = "calls", .label = "Вызовы", .icon = VexoIcon::call, .badgeCount = missed}},
//         .selectedIndex = 0,
//         .onDestinationSelected = [this](int index) { showSection(index); },
//         .body = new CallsPage});

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "vexo_ui/controls/vexo_navigation_style.h"
#include "vexo_ui/foundation/vexo_animation.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/foundation/vexo_value_notifier.h"

namespace vexo {

class VexoPageContent;

struct VexoAdaptiveNavigationDestination {
    QString id;
    QString label;
    char16_t icon = VexoIcon::menu;
    // Followed while the entry is shown; none: no badge.
    std::shared_ptr<VexoValueNotifier<int>> badgeCount = {};
};

struct VexoAdaptiveNavigationAction {
    QString id;
    QString label;
    char16_t icon = VexoIcon::menu;
    std::function<void()> onPressed = {};
};

class VexoAdaptiveNavigationLayout : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::vector<VexoAdaptiveNavigationDestination> destinations = {};
        int selectedIndex = 0;
        std::function<void(int)> onDestinationSelected = {};
        QWidget *body = nullptr;  // the layout takes it; replaced by another, it is deleted
        int expandedBreakpoint = 840;
        int compactBreakpoint = 640;
        int expandedWidth = 220;
        int collapsedWidth = 44;
        int itemHeight = 30;
        std::vector<VexoAdaptiveNavigationAction> actions = {};
    };

    explicit VexoAdaptiveNavigationLayout(Props props, QWidget *parent = nullptr);
    ~VexoAdaptiveNavigationLayout() override;
    const Props &props() const { return props_; }
    // Entries keep their state (hover, selection bar) across calls when their ids stay.
    void setProps(Props props);

    // Derived from the current width.
    bool isWide() const { return width() >= props_.expandedBreakpoint; }
    bool isCompact() const { return width() < props_.compactBreakpoint; }
    bool isOpen() const { return isWide() || expanded_; }
    // The user's choice, false at first.
    bool isExpanded() const { return expanded_; }
    // The pane's width as last laid out, mid-animation included.
    double paneWidth() const { return paneWidth_; }
    bool showsLabels() const { return showLabels_; }
    // The VexoPageContent around the body.
    QWidget *content() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class Pane;
    friend class Pane;

    void setExpanded(bool expanded);
    void followOpen();
    void tick();
    void relayout();
    int inset() const;

    Props props_;
    VexoNavigationStyle style_;
    VexoThemeCache theme_{this};
    bool expanded_ = false;
    bool placed_ = false;
    double paneWidth_ = 0;
    double fromWidth_ = 0;
    double toWidth_ = 0;
    bool showLabels_ = false;
    std::unique_ptr<VexoAnimation> animation_;
    VexoPageContent *content_ = nullptr;
    QWidget *barrier_ = nullptr;
    Pane *pane_ = nullptr;
};

}  // namespace vexo
