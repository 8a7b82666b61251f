#pragma once

// VexoScrollBar: a scrollbar that paints itself for one axis of a VexoScrollController. Its thumb
// always shows while there is anything to scroll, at least minThumbLength long, with no margins in
// its track. Dragging the thumb moves the offset in proportion, a press on the track pages towards
// the press, and the wheel scrolls. It only follows the controller it is given; the view that owns
// the controller places it.
//
//     auto *bar = new VexoScrollBar({.orientation = Qt::Vertical, .controller = &rows,
//                                    .key = "vexo-data-table-vertical-scrollbar"}, table);

#include <QWidget>

#include "platform/async/lifetime.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_data_table_style.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

namespace vexo {

class VexoScrollBar : public QWidget {
    Q_OBJECT
public:
    struct Props {
        Qt::Orientation orientation = Qt::Vertical;
        VexoScrollController *controller = nullptr;
        QString key = {};
        double wheelStep = 40;  // pixels of content per wheel notch
        friend bool operator==(const Props &, const Props &) = default;
    };

    explicit VexoScrollBar(Props props, QWidget *parent = nullptr);
    ~VexoScrollBar() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    // The thumb in the bar's coordinates; empty when there is nothing to scroll.
    QRect thumbRect() const;
    bool isDragging() const { return dragging_; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int along(QPointF point) const;
    int trackLength() const;
    void listen();

    Props props_;
    VexoScrollBarStyle style_;
    VexoThemeCache theme_{this};
    bool hovered_ = false;
    bool dragging_ = false;
    int dragGrab_ = 0;  // where in the thumb the press landed
    async::Lifetime lifetime_;
};

}  // namespace vexo
