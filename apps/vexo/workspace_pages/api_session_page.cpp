#include "apps/vexo/workspace_pages/api_session_page.h"

#include <QGridLayout>

#include "vexo_ui/controls/vexo_progress.h"

namespace vexo {

namespace {

constexpr int ringSize = 24;

}  // namespace

ApiSessionPageFrame::ApiSessionPageFrame(QWidget *parent) : QWidget(parent) {
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    showRing();
}

ApiSessionPageFrame::~ApiSessionPageFrame() = default;

void ApiSessionPageFrame::showRing() {
    generation_.reset();
    if (ring_) return;
    delete page_;
    page_ = nullptr;
    ring_ = new VexoProgressRing(
        {.size = ringSize, .stroke = 2.5, .key = QStringLiteral("api-session-page-ring")}, this);
    static_cast<QGridLayout *>(layout())->addWidget(ring_, 0, 0, Qt::AlignCenter);
}

void ApiSessionPageFrame::showPage(QWidget *page, qint64 generation) {
    delete ring_;
    ring_ = nullptr;
    delete page_;
    page_ = page;
    generation_ = generation;
    if (!page_) return;
    page_->setParent(this);
    static_cast<QGridLayout *>(layout())->addWidget(page_, 0, 0);
    page_->show();
}

}  // namespace vexo
