#pragma once

// VexoDragSource: a widget that can be dragged within its window. It holds one child, laid out to
// fill it, and carries the payload that a drop hands to the target. A press of the left button and
// a move of at least QApplication::startDragDistance() start the drag in the window's
// VexoDragSession; the drag image is what the source showed at that moment, and while the drag
// runs the source stays in place either dimmed to 40 % or invisible. An enabled source shows the
// grab cursor, a disabled one the arrow and never starts a drag.
//
//     auto *source = new VexoDragSource({.child = row, .payload = std::any(RowDrag{ids}),
//                                        .enabled = editable, .key = "row-drag-7"});
//
// UI thread only.

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <any>

class QGraphicsOpacityEffect;

namespace vexo {

class VexoDragSession;

// How the source looks while it is dragged.
enum class VexoDragFeedback {
    dimmed,  // 40 % opacity
    hidden,  // not painted, its place kept
};

class VexoDragSource : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QWidget *child = nullptr;  // the source takes it as a child
        std::any payload = {};
        bool enabled = true;
        VexoDragFeedback feedback = VexoDragFeedback::dimmed;
        QString key = {};
    };

    static constexpr double dimmedOpacity = 0.4;

    explicit VexoDragSource(Props props, QWidget *parent = nullptr);
    ~VexoDragSource() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    QWidget *child() const { return props_.child; }
    // While the window's session drags this source.
    bool isDragged() const { return dragged_; }
    // The opacity it is painted with: 1 at rest.
    double paintedOpacity() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class VexoDragSession;
    void setDragged(bool dragged, VexoDragSession *session);
    void applyProps(const Props *previous);

    Props props_;
    QGraphicsOpacityEffect *effect_ = nullptr;
    bool pressed_ = false;
    bool dragged_ = false;
    QPoint pressPosition_;
    QPointer<VexoDragSession> session_;
};

}  // namespace vexo
