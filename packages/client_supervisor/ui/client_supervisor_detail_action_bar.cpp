#include "client_supervisor/ui/client_supervisor_detail_action_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>

#include "vexo_ui/controls/vexo_progress.h"

namespace vexo {

namespace {

void refill(QHBoxLayout *row, const std::vector<QWidget *> &views, bool fill) {
    while (QLayoutItem *item = row->takeAt(0)) delete item;
    for (QWidget *view : views) row->addWidget(view, 0, Qt::AlignVCenter);
    // The leading side takes the free width; what of it its views leave stays after them.
    if (fill) row->addStretch(1);
}

void dropMissing(const std::vector<QWidget *> &previous, const ClientSupervisorDetailActionBar::Props &next) {
    for (QWidget *view : previous) {
        const bool kept = std::find(next.leading.begin(), next.leading.end(), view) != next.leading.end() ||
                          std::find(next.trailing.begin(), next.trailing.end(), view) != next.trailing.end();
        if (!kept && view != nullptr) view->deleteLater();
    }
}

}  // namespace

ClientSupervisorDetailActionBar::ClientSupervisorDetailActionBar(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setFixedHeight(style_.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(style_.inset, style_.inset, style_.inset, style_.inset);
    row->setSpacing(0);
    leadingRow_ = new QHBoxLayout;
    leadingRow_->setSpacing(style_.gap);
    trailingRow_ = new QHBoxLayout;
    trailingRow_->setSpacing(style_.gap);
    row->addLayout(leadingRow_, 1);
    row->addLayout(trailingRow_);
    applyProps(nullptr);
}

void ClientSupervisorDetailActionBar::setProps(Props props) {
    const Props previous = std::exchange(props_, std::move(props));
    applyProps(&previous);
}

void ClientSupervisorDetailActionBar::applyProps(const Props *previous) {
    setObjectName(props_.key);
    if (previous != nullptr) {
        dropMissing(previous->leading, props_);
        dropMissing(previous->trailing, props_);
    }
    refill(leadingRow_, props_.leading, true);
    refill(trailingRow_, props_.trailing, false);
    if (props_.busy && progress_ == nullptr) {
        progress_ = new VexoProgressBar(
            {.height = style_.busyHeight, .key = QStringLiteral("client-supervisor-detail-busy")}, this);
        progress_->show();
    } else if (!props_.busy && progress_ != nullptr) {
        delete progress_;
        progress_ = nullptr;
    }
    placeProgress();
}

void ClientSupervisorDetailActionBar::placeProgress() {
    if (progress_ == nullptr) return;
    // Over the content, along the bottom edge, whatever the insets.
    progress_->setGeometry(0, height() - style_.busyHeight, width(), style_.busyHeight);
    progress_->raise();
}

bool ClientSupervisorDetailActionBar::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void ClientSupervisorDetailActionBar::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), theme_.data().colorScheme().surface);
}

void ClientSupervisorDetailActionBar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeProgress();
}

}  // namespace vexo
