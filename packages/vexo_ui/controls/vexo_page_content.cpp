#include "vexo_ui/controls/vexo_page_content.h"

#include <QEvent>
#include <algorithm>

namespace vexo {

VexoPageContent::VexoPageContent(QWidget *child, QWidget *parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setChild(child);
}

void VexoPageContent::setChild(QWidget *child) {
    if (child == child_) return;
    delete child_;
    child_ = child;
    if (child_ != nullptr) {
        child_->setParent(this);
        child_->show();
    }
    updateGeometry();
    place();
}

int VexoPageContent::childWidth(int offered) const {
    return std::clamp(offered, 0, style_.maxWidth);
}

QSize VexoPageContent::sizeHint() const {
    if (child_ == nullptr) return {0, 0};
    const QSize hint = child_->sizeHint();
    return {std::min(hint.width(), style_.maxWidth), hint.height()};
}

QSize VexoPageContent::minimumSizeHint() const {
    if (child_ == nullptr) return {0, 0};
    const QSize hint = child_->minimumSizeHint();
    return {std::min(hint.width(), style_.maxWidth), hint.height()};
}

bool VexoPageContent::hasHeightForWidth() const {
    return child_ != nullptr && child_->hasHeightForWidth();
}

int VexoPageContent::heightForWidth(int width) const {
    if (child_ == nullptr) return 0;
    return child_->heightForWidth(childWidth(width));
}

void VexoPageContent::place() {
    if (child_ == nullptr) return;
    const int width = childWidth(this->width());
    child_->setGeometry((this->width() - width) / 2, 0, width, height());
}

void VexoPageContent::resizeEvent(QResizeEvent *) {
    place();
}

bool VexoPageContent::event(QEvent *event) {
    // A child that asks for another size is laid out again.
    if (event->type() == QEvent::LayoutRequest) place();
    return QWidget::event(event);
}

}  // namespace vexo
