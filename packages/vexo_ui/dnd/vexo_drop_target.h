#pragma once

// VexoDropTarget: a region of a window that takes drops of VexoDragSource payloads. It holds one
// child, laid out to fill it. The window's VexoDragSession asks `accepts` about the payload under
// the pointer: only an accepting target is told that a drag hovers over it (onHoverChanged, true
// then false) and receives the payload on release (onDropped). Without `accepts` it takes nothing.
//
//     auto *target = new VexoDropTarget({.child = panel,
//                                        .accepts = [](const std::any &p) { return p.type() ==
//                                        typeid(RowDrag); }, .onHoverChanged = [this](bool on) {
//                                        highlight(on); }, .onDropped = [this](const std::any &p) { take(p);
//                                        }});
//
// UI thread only.

#include <QWidget>
#include <any>
#include <functional>

namespace vexo {

class VexoDropTarget : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QWidget *child = nullptr;  // the target takes it as a child
        std::function<bool(const std::any &payload)> accepts = {};
        std::function<void(bool hovered)> onHoverChanged = {};
        std::function<void(const std::any &payload)> onDropped = {};
        QString key = {};
    };

    explicit VexoDropTarget(Props props, QWidget *parent = nullptr);
    ~VexoDropTarget() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    QWidget *child() const { return props_.child; }
    bool accepts(const std::any &payload) const;
    // While an accepted payload hovers over it.
    bool isHovered() const { return hovered_; }

signals:
    void hoveredChanged(bool hovered);

private:
    friend class VexoDragSession;
    void setHovered(bool hovered);
    void drop(const std::any &payload);

    Props props_;
    bool hovered_ = false;
};

}  // namespace vexo
