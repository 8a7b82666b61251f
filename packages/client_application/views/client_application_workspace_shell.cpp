#include "client_application/views/client_application_workspace_shell.h"

#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace vexo {

namespace {

constexpr int wideButtonWidth = 120;
constexpr int narrowButtonWidth = 48;
constexpr int indicatorWidth = 28;

QWidget *divider(const char *name, bool vertical = true) {
    auto *line = new QFrame;
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    if (vertical) {
        line->setFixedWidth(1);
    } else {
        line->setFixedHeight(1);
    }
    return line;
}

}  // namespace

ClientApplicationWorkspaceShell::PaneBounds ClientApplicationWorkspaceShell::rightPaneBounds(
    std::optional<double> shellWidth) {
    if (!shellWidth) return {minRightPaneWidth, maxRightPaneWidth};
    const double upper = std::clamp(*shellWidth - minMainWidth - 1, minRightPaneWidth, maxRightPaneWidth);
    return {minRightPaneWidth, upper};
}

ClientApplicationWorkspaceShell::ClientApplicationWorkspaceShell(
    ClientApplicationWorkspaceShellSlots shellSlots, QWidget *parent)
    : QWidget(parent), slots_(std::move(shellSlots)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    if (slots_.body != nullptr) middle->addWidget(slots_.body, 1);
    if (slots_.rightPane != nullptr) {
        paneDivider_ = divider("client-application-right-pane-divider");
        pane_ = new QWidget;
        pane_->setObjectName(QStringLiteral("client-application-right-pane"));
        auto *paneLayout = new QVBoxLayout(pane_);
        paneLayout->setContentsMargins(0, 0, 0, 0);
        paneLayout->addWidget(slots_.rightPane);
        middle->addWidget(paneDivider_);
        middle->addWidget(pane_);
        // Hidden, the pane keeps its widgets and their state.
        paneDivider_->setVisible(slots_.rightPaneVisible);
        pane_->setVisible(slots_.rightPaneVisible);

        handle_ = new QWidget(this);
        handle_->setObjectName(QStringLiteral("client-application-right-pane-resize-handle"));
        handle_->setCursor(Qt::SplitHCursor);
        handle_->setFixedWidth(resizeHandleWidth);
        handle_->installEventFilter(this);
        handle_->setVisible(slots_.rightPaneVisible);
    }
    column->addLayout(middle, 1);
    column->addWidget(buildBottomBar());
    applyWidth();
}

QWidget *ClientApplicationWorkspaceShell::buildTopBar() {
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("client-application-top-bar"));
    bar->setFixedHeight(topBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const auto &destination : slots_.destinations) {
        auto *holder = new QWidget;
        auto *stack = new QVBoxLayout(holder);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        auto *button = new QToolButton;
        button->setObjectName(QStringLiteral("client-application-workspace-") + destination.id);
        button->setIcon(destination.icon);
        button->setText(destination.label);
        button->setCheckable(true);
        button->setChecked(destination.id == slots_.currentWorkspace);
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        // Every press is reported, the current workspace's too: the host decides what it means.
        connect(button, &QToolButton::clicked, this, [this, id = destination.id] {
            if (slots_.onWorkspaceSelected) slots_.onWorkspaceSelected(id);
        });
        auto *indicator = new QWidget;
        indicator->setObjectName(QStringLiteral("client-application-workspace-indicator-") + destination.id);
        indicator->setFixedHeight(2);
        indicator->setFixedWidth(0);
        indicator->setAutoFillBackground(true);
        indicator->setBackgroundRole(QPalette::Highlight);
        stack->addWidget(button, 1);
        stack->addWidget(indicator, 0, Qt::AlignHCenter);
        row->addWidget(holder);
        buttons_.append(button);
        indicators_.append(indicator);
    }
    row->addStretch(1);
    if (slots_.notificationButton != nullptr) row->addWidget(slots_.notificationButton);

    const auto current = std::find_if(slots_.destinations.cbegin(), slots_.destinations.cend(),
                                      [this](const auto &d) { return d.id == slots_.currentWorkspace; });
    if (current != slots_.destinations.cend()) {
        auto *indicator = indicators_.at(std::distance(slots_.destinations.cbegin(), current));
        indicatorAnimation_ = new QVariantAnimation(this);
        indicatorAnimation_->setStartValue(0);
        indicatorAnimation_->setEndValue(indicatorWidth);
        indicatorAnimation_->setDuration(200);
        indicatorAnimation_->setEasingCurve(QEasingCurve::OutCubic);
        connect(indicatorAnimation_, &QVariantAnimation::valueChanged, indicator,
                [indicator](const QVariant &width) { indicator->setFixedWidth(width.toInt()); });
        indicatorAnimation_->start();
    }
    return bar;
}

QWidget *ClientApplicationWorkspaceShell::buildBottomBar() {
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("client-application-bottom-bar"));
    bar->setFixedHeight(bottomBarHeight);
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(divider("client-application-bottom-bar-line", false));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column->addLayout(row, 1);
    if (slots_.leadingAction != nullptr) row->addWidget(slots_.leadingAction);
    if (!slots_.actions.isEmpty()) {
        row->addWidget(divider("client-application-bottom-actions-divider"));
        for (int i = 0; i < slots_.actions.size(); ++i) {
            row->addWidget(slots_.actions.at(i), i + 1 == slots_.actions.size() ? 1 : 0);
        }
    } else {
        row->addStretch(1);
    }

    auto coloured = [this](QWidget *widget, const char *name) {
        widget->setObjectName(QString::fromLatin1(name));
        if (slots_.footerColor) {
            widget->setAutoFillBackground(true);
            auto palette = widget->palette();
            palette.setColor(QPalette::Window, *slots_.footerColor);
            widget->setPalette(palette);
        }
    };
    if (slots_.rightPane != nullptr && slots_.rightPaneVisible) {
        row->addWidget(divider("client-application-bottom-status-divider"));
        rightFooter_ = new QWidget;
        rightFooter_->setObjectName(QStringLiteral("client-application-right-footer"));
        auto *background = new QWidget;
        coloured(background, "client-application-right-footer-background");
        auto *footerLayout = new QHBoxLayout(rightFooter_);
        footerLayout->setContentsMargins(0, 0, 0, 0);
        footerLayout->addWidget(background);
        auto *inner = new QHBoxLayout(background);
        inner->setContentsMargins(0, 0, 0, 0);
        if (slots_.statusSegment != nullptr) inner->addWidget(slots_.statusSegment, 1);
        if (slots_.userStatus != nullptr) inner->addWidget(slots_.userStatus);
        row->addWidget(rightFooter_);
    } else {
        if (slots_.statusSegment != nullptr) row->addWidget(slots_.statusSegment);
        row->addWidget(divider("client-application-bottom-status-divider"));
        auto *background = new QWidget;
        coloured(background, "client-application-user-status-background");
        auto *inner = new QHBoxLayout(background);
        inner->setContentsMargins(0, 0, 0, 0);
        if (slots_.userStatus != nullptr) inner->addWidget(slots_.userStatus);
        row->addWidget(background);
    }
    return bar;
}

double ClientApplicationWorkspaceShell::clampedRightPaneWidth() const {
    const auto bounds = rightPaneBounds(width());
    return std::clamp(slots_.rightPaneWidth, bounds.lower, bounds.upper);
}

void ClientApplicationWorkspaceShell::setRightPaneWidth(double width) {
    slots_.rightPaneWidth = width;
    applyWidth();
}

void ClientApplicationWorkspaceShell::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

void ClientApplicationWorkspaceShell::applyWidth() {
    showsLabels_ = width() >= labelBreakpoint;
    for (int i = 0; i < buttons_.size(); ++i) {
        auto *button = buttons_.at(i);
        button->setToolButtonStyle(showsLabels_ ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        button->setFixedWidth(showsLabels_ ? wideButtonWidth : narrowButtonWidth);
        button->setToolTip(showsLabels_ ? QString() : slots_.destinations.at(i).label);
    }
    if (pane_ == nullptr) return;
    const int paneWidth = qRound(clampedRightPaneWidth());
    pane_->setFixedWidth(paneWidth);
    if (rightFooter_ != nullptr) rightFooter_->setFixedWidth(paneWidth);
    if (handle_ != nullptr && slots_.rightPaneVisible) {
        // Over the pane's left edge, the divider included.
        const int top = topBarHeight;
        const int height = this->height() - topBarHeight - bottomBarHeight;
        handle_->setGeometry(width() - paneWidth - 1 - resizeHandleWidth / 2, top, resizeHandleWidth,
                             std::max(0, height));
        handle_->raise();
    }
}

bool ClientApplicationWorkspaceShell::eventFilter(QObject *watched, QEvent *event) {
    if (watched != handle_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *press = static_cast<QMouseEvent *>(event);
            dragStartX_ = press->globalPosition().x();
            dragStartWidth_ = clampedRightPaneWidth();
            return true;
        }
        case QEvent::MouseMove: {
            if (!dragStartX_) return false;
            const auto *move = static_cast<QMouseEvent *>(event);
            const auto bounds = rightPaneBounds(width());
            const double next = std::clamp(dragStartWidth_ - (move->globalPosition().x() - *dragStartX_),
                                           bounds.lower, bounds.upper);
            if (slots_.onRightPaneWidthChanged) slots_.onRightPaneWidthChanged(next);
            return true;
        }
        case QEvent::MouseButtonRelease:
            dragStartX_.reset();
            return true;
        default:
            return false;
    }
}

}  // namespace vexo
