#pragma once

// VexoFloatingWindowShell: a movable window inside the program's own window (the call overlay, the
// call details window), exactly `size` big: a rounded frame with the theme's high shadow, a title
// strip coloured by tone with the title and a close button, and the child below it, all clipped to
// the rounded corners. Dragging the strip reports each pointer movement to onMove; where the shell
// stands is its caller's business (place() takes what placeVexoFloatingWindow answers). Callers put
// it in an overlay above the page, outside the subtree it came from, so it keeps the theme it was
// made with, in a theme scope of its own.
//
//     auto *shell = new VexoFloatingWindowShell({.title = "Звонок", .size = {360, 480},
//                                                .tone = VexoFloatingWindowTone::accent,
//                                                .onClose = [this] { hideDetails(); },
//                                                .onMove = [this](QPointF d) { moveBy(d); },
//                                                .child = details},
//                                               VexoTheme::of(originWidget), overlay);

#include <QPointF>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

#include "vexo_ui/controls/vexo_frame_style.h"
#include "vexo_ui/foundation/placement/vexo_floating_window_placement.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class VexoCloseButton;

enum class VexoFloatingWindowTone { neutral, accent, success, danger };
QString toString(VexoFloatingWindowTone tone);  // "VexoFloatingWindowTone.neutral"

class VexoFloatingWindowShell : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString title = {};
        QSize size = {};
        VexoFloatingWindowTone tone = VexoFloatingWindowTone::neutral;
        std::function<void()> onClose = {};
        std::function<void(QPointF delta)> onMove = {};
        QString closeKey = {};
        QWidget *child = nullptr;  // the shell takes it as a child
        QString key = {};
    };

    // `theme` is that of the place the shell comes from.
    VexoFloatingWindowShell(Props props, const VexoThemeData &theme, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);
    const VexoThemeData &theme() const { return *theme_; }
    // Takes the placement's size (as props) and its offset in the parent, above its siblings.
    void place(const VexoFloatingWindowPlacement &placement);

    QWidget *strip() const;
    VexoCloseButton *closeButton() const;
    QColor stripFill() const;
    QColor stripTextColor() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Frame;
    class Strip;
    class Outline;
    void applyProps(const Props *previous);

    Props props_;
    const VexoThemeData *theme_;
    VexoFloatingWindowStyle style_;
    VexoThemeScope *scope_;
    Frame *frame_;
};

}  // namespace vexo
