#include "vexo_ui/filters/vexo_choice_list.h"

#include <QScrollBar>
#include <QWheelEvent>

namespace vexo {

VexoChoiceList::VexoChoiceList(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    viewport_ = new QWidget(this);
    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->setStyleSheet(
        QStringLiteral("QScrollBar::handle:vertical { min-height: %1px; }").arg(props_.minimumThumb));
    connect(bar_, &QScrollBar::valueChanged, this, [this] { relayout(); });
}

void VexoChoiceList::reset(int rowCount) {
    props_.rowCount = rowCount;
    clearRows();
    relayout();
}

void VexoChoiceList::scrollToTop() {
    bar_->setValue(0);
}

int VexoChoiceList::offset() const {
    return bar_->value();
}

QSize VexoChoiceList::sizeHint() const {
    return {200, contentHeight()};
}

namespace {

// A row may be the one whose press is being handled (a tick that rebuilt the list): it goes out of
// sight and out of reach of findChild at once, and away once that press is over.
void dropRow(QWidget *row) {
    row->hide();
    row->setObjectName(QString());
    for (QObject *child : row->findChildren<QObject *>()) child->setObjectName(QString());
    row->deleteLater();
}

}  // namespace

void VexoChoiceList::clearRows() {
    for (auto &[index, row] : rows_) dropRow(row);
    rows_.clear();
}

void VexoChoiceList::resizeEvent(QResizeEvent *) {
    relayout();
}

void VexoChoiceList::wheelEvent(QWheelEvent *event) {
    const int steps = event->angleDelta().y() / 120;
    bar_->setValue(bar_->value() - steps * props_.rowHeight * 3);
    event->accept();
}

void VexoChoiceList::relayout() {
    const int overflow = std::max(0, contentHeight() - height());
    const bool showBar = props_.alwaysShowBar || overflow > 0;
    const int barWidth = showBar ? bar_->sizeHint().width() : 0;
    {
        const QSignalBlocker blocker(bar_);
        bar_->setRange(0, overflow);
        bar_->setPageStep(std::max(1, height()));
        bar_->setSingleStep(props_.rowHeight);
    }
    bar_->setVisible(showBar);
    bar_->setGeometry(width() - barWidth, 0, barWidth, height());
    viewport_->setGeometry(0, 0, width() - barWidth, height());

    const int top = bar_->value();
    const int first = props_.rowHeight > 0 ? top / props_.rowHeight : 0;
    const int last =
        props_.rowHeight > 0 ? std::min(props_.rowCount, (top + height()) / props_.rowHeight + 1) : 0;
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (it->first < first || it->first >= last) {
            dropRow(it->second);
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    for (int index = first; index < last; ++index) {
        QWidget *&row = rows_[index];
        if (row == nullptr) {
            row = props_.buildRow ? props_.buildRow(index) : new QWidget;
            row->setParent(viewport_);
            row->show();
        }
        row->setGeometry(0, index * props_.rowHeight - top, viewport_->width(), props_.rowHeight);
    }
}

}  // namespace vexo
