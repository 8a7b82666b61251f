#include "vexo_ui/controls/vexo_text_controller.h"

#include <algorithm>

namespace vexo {

VexoTextController::VexoTextController(QString text) {
    const int end = static_cast<int>(text.size());
    value_ = {std::move(text), {end, end}};
}

void VexoTextController::setText(QString text) {
    const int end = static_cast<int>(text.size());
    setValue({std::move(text), {end, end}});
}

void VexoTextController::setSelection(VexoTextSelection selection) {
    setValue({value_.text, selection});
}

void VexoTextController::setValue(VexoTextValue value) {
    const int length = static_cast<int>(value.text.size());
    value.selection.base = std::clamp(value.selection.base, 0, length);
    value.selection.extent = std::clamp(value.selection.extent, 0, length);
    if (value == value_) return;
    value_ = std::move(value);
    changes_.add(value_);
}

}  // namespace vexo
