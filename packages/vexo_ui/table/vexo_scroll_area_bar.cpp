#include "vexo_ui/table/vexo_scroll_area_bar.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <cmath>

#include "vexo_ui/table/vexo_scroll_bar.h"

namespace vexo {

VexoScrollAreaBar::VexoScrollAreaBar(QAbstractScrollArea *area, const QString &key)
    : QObject(area), area_(area) {
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar_ = new VexoScrollBar({.orientation = Qt::Vertical, .controller = &controller_, .key = key}, area_);
    controller_.attach(this, [] {});
    controller_.changes().listen(lifetime_, [this](const VexoScrollPosition &position) {
        if (syncing_) return;
        QScrollBar *stock = area_->verticalScrollBar();
        const int value = static_cast<int>(std::lround(position.offset));
        if (stock->value() != value) stock->setValue(value);
    });
    QScrollBar *stock = area_->verticalScrollBar();
    connect(stock, &QScrollBar::rangeChanged, this, [this] { follow(); });
    connect(stock, &QScrollBar::valueChanged, this, [this] { follow(); });
    area_->installEventFilter(this);
    follow();
}

VexoScrollAreaBar::~VexoScrollAreaBar() {
    lifetime_.end();
    controller_.detach(this);
}

bool VexoScrollAreaBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == area_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        place();
    return QObject::eventFilter(watched, event);
}

void VexoScrollAreaBar::follow() {
    const QScrollBar *stock = area_->verticalScrollBar();
    syncing_ = true;
    // The stock bar's range is in the content's pixels: the page is the viewport, the maximum what
    // lies beyond it.
    controller_.setExtents(this, stock->maximum() - stock->minimum() + stock->pageStep(), stock->pageStep());
    controller_.jumpTo(stock->value() - stock->minimum());
    syncing_ = false;
    place();
}

void VexoScrollAreaBar::place() {
    const QRect viewport = area_->viewport()->geometry();
    const int thickness = bar_->sizeHint().width();
    bar_->setGeometry(viewport.right() + 1 - thickness, viewport.top(), thickness, viewport.height());
    bar_->setVisible(controller_.maxOffset() > 0);
    bar_->raise();
}

}  // namespace vexo
