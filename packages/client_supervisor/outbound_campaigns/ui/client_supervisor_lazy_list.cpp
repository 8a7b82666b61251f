#include "client_supervisor/outbound_campaigns/ui/client_supervisor_lazy_list.h"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>

namespace vexo {

ClientSupervisorLazyList::ClientSupervisorLazyList(Props props, QWidget *parent)
    : QAbstractScrollArea(parent), props_(std::move(props)) {
    if (!props_.key.isEmpty()) setObjectName(props_.key);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(props_.rowHeight);
    sync(true);
}

void ClientSupervisorLazyList::setRowCount(int rowCount) {
    props_.rowCount = std::max(0, rowCount);
    sync(true);
}

void ClientSupervisorLazyList::rebindAll() {
    sync(true);
}

QWidget *ClientSupervisorLazyList::lineAt(int index) const {
    for (const Slot &slot : pool_)
        if (slot.index == index && slot.widget->isVisible()) return slot.widget;
    return nullptr;
}

void ClientSupervisorLazyList::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    sync(false);
}

void ClientSupervisorLazyList::scrollContentsBy(int, int) {
    sync(false);
}

bool ClientSupervisorLazyList::viewportEvent(QEvent *event) {
    // The lines are widgets of their own: the viewport has nothing to paint.
    if (event->type() == QEvent::Paint) return true;
    return QAbstractScrollArea::viewportEvent(event);
}

void ClientSupervisorLazyList::sync(bool rebind) {
    const int height = props_.rowHeight;
    const int viewHeight = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewHeight);
    bar->setRange(0, std::max(0, props_.rowCount * height - viewHeight));
    const int offset = bar->value();
    const int first = height > 0 ? offset / height : 0;
    const int visible = height > 0 ? (viewHeight + height - 1) / height + 1 : 0;
    const int wanted = std::min(props_.rowCount, visible + props_.spares);
    while (int(pool_.size()) < wanted) {
        QWidget *widget = props_.make();
        widget->setParent(viewport());
        pool_.push_back({widget, -1});
    }
    // Lines in [begin, end) are shown; the spares hold the lines just below (or above at the end).
    const int begin = std::max(0, std::min(first, props_.rowCount - wanted));
    const int end = begin + wanted;
    std::vector<bool> taken(std::size_t(std::max(0, end - begin)), false);
    std::vector<Slot *> free;
    // A line still in view keeps its widget, bound again when asked, so that a focused editor in it
    // stays with its line.
    for (Slot &slot : pool_) {
        if (slot.index >= begin && slot.index < end && !taken[std::size_t(slot.index - begin)]) {
            taken[std::size_t(slot.index - begin)] = true;
            if (rebind) props_.bind(slot.widget, slot.index);
        } else {
            free.push_back(&slot);
        }
    }
    std::size_t next = 0;
    for (int index = begin; index < end; ++index) {
        if (taken[std::size_t(index - begin)]) continue;
        Slot *slot = free[next++];
        slot->index = index;
        props_.bind(slot->widget, index);
    }
    for (; next < free.size(); ++next) {
        free[next]->index = -1;
        free[next]->widget->hide();
    }
    const int width = viewport()->width();
    for (Slot &slot : pool_) {
        if (slot.index < 0) continue;
        slot.widget->setGeometry(0, slot.index * height - offset, width, height);
        slot.widget->show();
    }
}

}  // namespace vexo
