#pragma once

// VexoBreadcrumbBar: the path to the current page as a row of items separated by chevrons, the last
// item being the current page. When the items do not fit, the leading ones fold, one by one from
// the first, into an overflow button at the start; it opens a menu flyout of the folded items. The
// last item never folds: when even it alone does not fit it is narrowed and its text elided. A press
// on an item (a click, or Enter on an item reached with Tab), or the choice of a folded one in the
// menu, reports the item's index; what a press on the current page means is the owner's to decide. In
// right-to-left layout the row runs from the right and the chevrons point left.
//
// Without an item builder an item shows its label as a VexoBreadcrumbLabel; a builder gives its own
// content (the bar makes it fill the item and takes it as a child).
//
//     auto *bar = new VexoBreadcrumbBar({.items = {{.label = "Задачи"}, {.label = "Обзвон"}},
//                                        .onItemPressed = [this](int index) { open(index); }});

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/async/lifetime.h"
#include "vexo_ui/controls/vexo_breadcrumb_bar_style.h"
#include "vexo_ui/foundation/vexo_flyout.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class VexoGlyph;
class VexoIconButton;

struct VexoBreadcrumbItem {
    QString label;
    QString key = {};  // the objectName of the item's pressable region
    friend bool operator==(const VexoBreadcrumbItem &, const VexoBreadcrumbItem &) = default;
};

// A breadcrumb's text in the body style, at most `maxLines` lines (as many as its height holds),
// the last one elided; the current page in textPrimary, the others in textSecondary.
class VexoBreadcrumbLabel : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString text = {};
        bool current = false;
        int maxLines = 2;
        QString key = {};
        friend bool operator==(const Props &, const Props &) = default;
    };

    explicit VexoBreadcrumbLabel(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    QColor textColor() const;
    QFont textFont() const;
    // One line of the whole text.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Props props_;
    VexoThemeCache theme_{this};
};

class VexoBreadcrumbBar : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::vector<VexoBreadcrumbItem> items = {};
        std::function<QWidget *(int index, const VexoBreadcrumbItem &item)> itemBuilder = {};
        std::function<void(int index)> onItemPressed = {};
        QString key = {};
    };

    explicit VexoBreadcrumbBar(Props props, QWidget *parent = nullptr);
    ~VexoBreadcrumbBar() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    // How many leading items are folded into the overflow menu at the present width.
    int foldedCount() const { return folded_; }
    // The pressable region of item `index` (hidden while folded), or null.
    QWidget *item(int index) const;
    // The content of item `index`: the builder's widget or the bar's label.
    QWidget *itemContent(int index) const;
    // The chevron after item `index`, or null.
    QWidget *chevron(int index) const;
    QWidget *overflowButton() const;
    VexoFlyoutController &flyout() { return flyout_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Crumb;
    friend class Crumb;

    void rebuild();
    void relayout();
    int chevronSlot() const;
    std::vector<int> naturalWidths() const;
    void place(QWidget *widget, int x, int width, int height);
    void applyTheme();
    void openOverflow();
    void pressed(int index);

    Props props_;
    VexoBreadcrumbBarStyle style_;
    VexoThemeCache theme_{this};
    std::vector<Crumb *> crumbs_;
    // Chevron i follows item i; with k items folded, chevron k - 1 follows the overflow button.
    std::vector<VexoGlyph *> chevrons_;
    VexoIconButton *overflow_;
    int folded_ = 0;
    async::Alive alive_;
    VexoFlyoutController flyout_;
};

}  // namespace vexo
