#include "vexo_ui/controls/vexo_slider.h"

#include <QPointer>

#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_toolkit_style.h"

namespace vexo {

VexoSlider::VexoSlider(Props props, QWidget *parent) : QSlider(Qt::Horizontal, parent) {
    setStyle(vexoToolkitStyle());
    connect(this, &QSlider::valueChanged, this, &VexoSlider::userMoved);
    setProps(std::move(props));
}

void VexoSlider::setProps(Props props) {
    props_ = std::move(props);
    setObjectName(props_.key);
    applying_ = true;
    setRange(0, std::max(props_.maximum, 1));
    setValue(props_.value);
    applying_ = false;
    setEnabled(static_cast<bool>(props_.onChanged));
}

void VexoSlider::userMoved(int value) {
    if (applying_) return;
    const auto onChanged = props_.onChanged;
    invokeCallback(onChanged, value);
}

}  // namespace vexo
