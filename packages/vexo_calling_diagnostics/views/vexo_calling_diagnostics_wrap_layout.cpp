#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_wrap_layout.h"

#include <QWidget>
#include <algorithm>

namespace vexo {

VexoCallingDiagnosticsWrapLayout::VexoCallingDiagnosticsWrapLayout(QWidget *parent, int gap)
    : QLayout(parent), gap_(gap) {
    setContentsMargins(0, 0, 0, 0);
}

VexoCallingDiagnosticsWrapLayout::~VexoCallingDiagnosticsWrapLayout() {
    while (QLayoutItem *item = takeAt(0)) delete item;
}

void VexoCallingDiagnosticsWrapLayout::addItem(QLayoutItem *item) {
    items_.append(item);
}

int VexoCallingDiagnosticsWrapLayout::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem *VexoCallingDiagnosticsWrapLayout::itemAt(int index) const {
    return items_.value(index);
}

QLayoutItem *VexoCallingDiagnosticsWrapLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int VexoCallingDiagnosticsWrapLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize VexoCallingDiagnosticsWrapLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem *item : items_) size = size.expandedTo(item->minimumSize());
    return size;
}

void VexoCallingDiagnosticsWrapLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int VexoCallingDiagnosticsWrapLayout::arrange(const QRect &rect, bool place) const {
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        if (x > rect.x() && x + size.width() > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + gap_;
            lineHeight = 0;
        }
        if (place) item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + gap_;
        lineHeight = std::max(lineHeight, size.height());
    }
    return y + lineHeight - rect.y();
}

}  // namespace vexo
