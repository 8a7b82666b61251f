#pragma once

// VexoDragSession: the one drag of a top-level window at a time. QDrag::exec() would run a nested
// event loop, which the scheduler does not allow (and offscreen tests cannot drive), so a drag here
// stays inside the window:
//   - while it runs the session filters the application's mouse and key events: the widgets below
//     see none of them;
//   - the image (the source's grab with the theme's low shadow) follows the pointer from the point
//     where the source was grabbed and lets the pointer through;
//   - the target is the nearest VexoDropTarget at or above the widget under the pointer; only a
//     target that accepts the payload hovers and gets the drop;
//   - a release over no accepting target ends the drag with nothing changed, and so does Esc.
//
//     VexoDragSession::of(window)->isActive();
//
// Sources start their drags themselves; the session belongs to the window. UI thread only.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <any>

class QLabel;
class QWidget;

namespace vexo {

class VexoDragSource;
class VexoDropTarget;

class VexoDragSession : public QObject {
    Q_OBJECT
public:
    // The session of `widget`'s window, made on first use and owned by the window.
    static VexoDragSession *of(QWidget *widget);

    ~VexoDragSession() override;

    bool isActive() const { return active_; }
    VexoDragSource *source() const;
    const std::any &payload() const { return payload_; }
    // The accepting target under the pointer; null when none.
    VexoDropTarget *hoveredTarget() const;
    // The image that follows the pointer; null while no drag runs.
    QLabel *image() const { return image_; }

    // Starts dragging `source`, grabbed at `anchor` (in its coordinates), the pointer at `global`.
    // False while another drag runs or when the source is disabled.
    bool start(VexoDragSource *source, QPoint anchor, QPointF global);
    // Ends the drag with nothing dropped.
    void cancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit VexoDragSession(QWidget *window);
    void follow(QPointF global);
    void finish(QPointF global);
    void end();
    VexoDropTarget *targetAt(QPointF global) const;

    QWidget *window_;
    bool active_ = false;
    QPointer<VexoDragSource> source_;
    std::any payload_;
    QPoint anchor_;
    QPointer<VexoDropTarget> hovered_;
    QLabel *image_ = nullptr;
};

}  // namespace vexo
