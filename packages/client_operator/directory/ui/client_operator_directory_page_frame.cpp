#include "client_operator/directory/ui/client_operator_directory_page_frame.h"

#include <QLabel>

#include "client_operator/directory/ui/client_operator_directory_search.h"

namespace vexo {

ClientOperatorDirectoryPageFrame::ClientOperatorDirectoryPageFrame(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(QStringLiteral("client-operator-directory-page-content"));
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("client-operator-directory-page-header"));
    title_ = new QLabel(props_.title, header_);
    title_->setObjectName(QStringLiteral("client-operator-directory-page-title"));
    title_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (props_.search) props_.search->setParent(header_);
    if (props_.body) props_.body->setParent(this);
    applyTheme();
    place();
}

void ClientOperatorDirectoryPageFrame::setBody(QWidget *body) {
    if (body == props_.body) return;
    delete props_.body;
    props_.body = body;
    if (body) {
        body->setParent(this);
        body->show();
    }
    place();
}

QSize ClientOperatorDirectoryPageFrame::sizeHint() const {
    return {800, 600};
}

bool ClientOperatorDirectoryPageFrame::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

void ClientOperatorDirectoryPageFrame::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void ClientOperatorDirectoryPageFrame::applyTheme() {
    const VexoTextStyle &style = theme_.data().toolkitTheme().typography().title;
    title_->setFont(style.font());
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, style.color);
    title_->setPalette(palette);
}

void ClientOperatorDirectoryPageFrame::place() {
    const int headerWidth = std::max(0, width() - 2 * style_.horizontalPadding);
    const int line = style_.titleLineHeight;
    int headerHeight = line;
    beside_ = headerWidth >= style_.searchBesideFrom;
    if (props_.search) {
        if (beside_) {
            const int searchWidth = std::min(style_.searchMaxWidth, headerWidth);
            const int titleWidth = std::max(0, headerWidth - searchWidth - style_.headerGap);
            title_->setGeometry(0, 0, titleWidth, line);
            props_.search->setGeometry(headerWidth - searchWidth, (line - style_.searchHeight) / 2,
                                       searchWidth, style_.searchHeight);
        } else {
            title_->setGeometry(0, 0, headerWidth, line);
            props_.search->setGeometry(0, line + style_.headerGap / 2, headerWidth, style_.searchHeight);
            headerHeight = line + style_.headerGap / 2 + style_.searchHeight;
        }
    } else {
        title_->setGeometry(0, 0, headerWidth, line);
    }
    header_->setGeometry(style_.horizontalPadding, style_.topPadding, headerWidth, headerHeight);
    if (props_.body) {
        const int top = style_.topPadding + headerHeight + style_.headerGap;
        props_.body->setGeometry(style_.bodyInset, top, std::max(0, width() - 2 * style_.bodyInset),
                                 std::max(0, height() - top));
    }
}

}  // namespace vexo
