#include "vexo_ui/dnd/vexo_drop_target.h"

#include <QVBoxLayout>
#include <utility>

#include "vexo_ui/dnd/vexo_drag_session.h"

namespace vexo {

VexoDropTarget::VexoDropTarget(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (props_.child) layout->addWidget(props_.child);
}

VexoDropTarget::~VexoDropTarget() = default;

void VexoDropTarget::setProps(Props props) {
    QWidget *previousChild = props_.child;
    props_ = std::move(props);
    setObjectName(props_.key);
    if (previousChild != props_.child) {
        delete previousChild;
        if (props_.child) layout()->addWidget(props_.child);
    }
    // A target that no longer takes what hovers over it stops hovering.
    if (hovered_) {
        auto *session = VexoDragSession::of(this);
        if (!session->isActive() || !accepts(session->payload())) setHovered(false);
    }
}

bool VexoDropTarget::accepts(const std::any &payload) const {
    return props_.accepts && props_.accepts(payload);
}

void VexoDropTarget::setHovered(bool hovered) {
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    if (props_.onHoverChanged) props_.onHoverChanged(hovered);
    emit hoveredChanged(hovered);
}

void VexoDropTarget::drop(const std::any &payload) {
    if (props_.onDropped) props_.onDropped(payload);
}

}  // namespace vexo
