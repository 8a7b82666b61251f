#pragma once

// ClientSupervisorDetailFrame: the framed body of a supervisor detail page. The body sits inset 1 on
// the left, right and bottom (0 on top) on the surface colour; over it lies DetailFrameBorder, a
// mouse-transparent child raised above the body that strokes the outline with corners of radius 8
// in the border colour and paints the page background outside those corners, so that the body
// looks clipped to them. An optional opening in the top line, `gapWidth` wide and ending
// `gapEndOffset` from the end edge (the right one in left-to-right layout, the left one in
// right-to-left), lets a tab row behind it join the frame.
//
//     auto *frame = new ClientSupervisorDetailFrame({.child = tabs, .gapWidth = 200, .gapEndOffset = 68});

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include "client_supervisor/ui/client_supervisor_detail_views_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

// The frame's painter. With a positive size it strokes the frame's rect deflated by 0.5 as a
// rectangle of corner radius 7.5, 1 wide, antialiased; with a positive gap the stroke is clipped to
// the rect minus the strip [x, x + gapWidth) × [0, 1), x = width − gapEndOffset − gapWidth left to
// right and gapEndOffset right to left. It repaints when the colour, a gap value or the direction
// changes, and draws nothing at zero width or height.
class DetailFrameBorder : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QColor color = {};
        QColor outside = {};  // the page behind the rounded corners
        double gapWidth = 0;
        double gapEndOffset = 0;
        friend bool operator==(const Props &, const Props &) = default;
    };

    explicit DetailFrameBorder(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    // The area the stroke may paint, for a frame of `size`: the whole rect, less the opening.
    static QPainterPath strokeClip(QSizeF size, double gapWidth, double gapEndOffset,
                                   Qt::LayoutDirection direction);
    // How many times it has been asked to repaint, for the tests of what makes it repaint.
    int repaintRequests() const { return repaintRequests_; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void requestRepaint();

    Props props_;
    ClientSupervisorDetailFrameStyle style_;
    int repaintRequests_ = 0;
};

class ClientSupervisorDetailFrame : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QWidget *child = nullptr;  // the frame takes it as a child
        double gapWidth = 0;       // 0: no opening
        double gapEndOffset = 0;
        QString key = {};
    };

    explicit ClientSupervisorDetailFrame(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    QWidget *body() const;
    DetailFrameBorder *border() const { return border_; }

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Body;
    void applyProps(const Props *previous);
    void syncBorder();

    Props props_;
    ClientSupervisorDetailFrameStyle style_;
    VexoThemeCache theme_{this};
    Body *body_;
    DetailFrameBorder *border_;
};

}  // namespace vexo
