#include "vexo_ui/filters/vexo_filter_wrap_layout.h"

#include <QWidget>
#include <algorithm>

namespace vexo {

FilterWrapLayout::FilterWrapLayout(int spacing, QWidget *parent) : QLayout(parent), spacing_(spacing) {}

FilterWrapLayout::~FilterWrapLayout() {
    while (QLayoutItem *item = takeAt(0)) delete item;
}

void FilterWrapLayout::addItem(QLayoutItem *item) {
    items_.append(item);
}

QLayoutItem *FilterWrapLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem *FilterWrapLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FilterWrapLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    return arrange(QRect(0, 0, width, 0).marginsRemoved(margins), false) + margins.top() + margins.bottom();
}

QSize FilterWrapLayout::sizeHint() const {
    // One run as wide as every item side by side.
    int width = 0;
    int height = 0;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        width += (width > 0 ? spacing_ : 0) + size.width();
        height = std::max(height, size.height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

QSize FilterWrapLayout::minimumSize() const {
    // The widest item alone on its run.
    QSize size;
    for (QLayoutItem *item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->sizeHint());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FilterWrapLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

int FilterWrapLayout::arrange(const QRect &rect, bool place) const {
    struct Placed {
        QLayoutItem *item;
        QSize size;
        int x;
    };
    int top = rect.y();
    QList<Placed> run;
    int runHeight = 0;
    int x = rect.x();
    const auto finishRun = [&] {
        if (run.isEmpty()) return;
        if (place)
            for (const Placed &placed : run)
                placed.item->setGeometry(
                    QRect(QPoint(placed.x, top + runHeight - placed.size.height()), placed.size));
        top += runHeight + spacing_;
        run.clear();
        runHeight = 0;
        x = rect.x();
    };
    for (QLayoutItem *item : items_) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        if (!run.isEmpty() && x + size.width() > rect.right() + 1) finishRun();
        run.append({item, size, x});
        runHeight = std::max(runHeight, size.height());
        x += size.width() + spacing_;
    }
    const bool any = !run.isEmpty() || top > rect.y();
    finishRun();
    return any ? top - spacing_ - rect.y() : 0;
}

}  // namespace vexo
