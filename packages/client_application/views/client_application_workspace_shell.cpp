#include "client_application/views/client_application_workspace_shell.h"

#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "client_application/views/client_application_workspace_shell_style.h"
#include "platform/async/scheduler.h"
#include "vexo_ui/foundation/vexo_animation.h"
#include "vexo_ui/foundation/vexo_text_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

namespace {

const ClientApplicationWorkspaceShellStyle shellStyle;

// A part of the frame filled with one colour of the theme: the bars with the surface colour, the
// lines with the divider colour.
class ShellFill : public QWidget {
public:
    enum class Role { surface, divider };
    explicit ShellFill(Role role) : role_(role) {}

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        const VexoColorScheme &colors = theme_.data().colorScheme();
        QPainter(this).fillRect(rect(), role_ == Role::surface ? colors.surface : colors.divider);
    }

private:
    const Role role_;
    VexoThemeCache theme_{this};
};

QWidget *divider(const char *name, bool vertical = true) {
    auto *line = new ShellFill(ShellFill::Role::divider);
    line->setObjectName(QString::fromLatin1(name));
    if (vertical) {
        line->setFixedWidth(1);
    } else {
        line->setFixedHeight(1);
    }
    return line;
}

// A workspace's button: a rounded fill while hovered, pressed or selected, the icon and, when wide
// enough, the label cut with an ellipsis; the selected one in the accent colour.
class WorkspaceButton : public QToolButton {
public:
    WorkspaceButton();

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QToolButton::event(event);
    }
    void enterEvent(QEnterEvent *event) override {
        hovered_ = true;
        update();
        QToolButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override {
        hovered_ = false;
        update();
        QToolButton::leaveEvent(event);
    }
    void paintEvent(QPaintEvent *) override {
        const VexoColorScheme &colors = theme_.data().colorScheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        std::optional<QColor> fill;
        if (isDown()) {
            fill = colors.borderStrong;
        } else if (isChecked()) {
            fill = colors.accentSoft;
        } else if (hovered_) {
            fill = colors.surfaceHover;
        }
        const QRectF box = QRectF(rect()).adjusted(shellStyle.buttonInset, shellStyle.buttonInset,
                                                   -shellStyle.buttonInset, -shellStyle.buttonInset);
        if (fill) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*fill);
            painter.drawRoundedRect(box, shellStyle.buttonRadius, shellStyle.buttonRadius);
        }
        const QColor foreground = isChecked() ? colors.accent : colors.textSecondary;
        const int iconSize = shellStyle.iconSize;
        const bool labelled = toolButtonStyle() != Qt::ToolButtonIconOnly;
        QFont font;
        int labelWidth = 0;
        QString label;
        if (labelled) {
            VexoTextStyle style = theme_.data().toolkitTheme().typography().body;
            style.pixelSize = shellStyle.labelSize;
            font = style.font();
            const int room = static_cast<int>(box.width()) - iconSize - shellStyle.iconLabelGap -
                             2 * shellStyle.buttonInset;
            label = QFontMetrics(font).elidedText(text(), Qt::ElideRight, std::max(0, room));
            labelWidth = QFontMetrics(font).horizontalAdvance(label);
        }
        const int content = iconSize + (labelled ? shellStyle.iconLabelGap + labelWidth : 0);
        int x = (width() - content) / 2;
        const int y = (height() - iconSize) / 2;
        if (!icon().isNull()) {
            QPixmap glyph = icon().pixmap(QSize(iconSize, iconSize), devicePixelRatioF());
            // The icon takes the label's colour, whatever colour it was drawn in.
            QPainter tint(&glyph);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(glyph.rect(), foreground);
            tint.end();
            painter.drawPixmap(QRect(x, y, iconSize, iconSize), glyph);
        }
        if (labelled) {
            x += iconSize + shellStyle.iconLabelGap;
            painter.setFont(font);
            painter.setPen(foreground);
            painter.drawText(QRect(x, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
        }
    }

private:
    VexoThemeCache theme_{this};
    bool hovered_ = false;
};

// A workspace's button to assistive technology. Qt offers a checkable button only Toggle, which
// flips the check mark without a click, so the workspace would not change; here Toggle and Press
// both click, as the pointer does.
class WorkspaceButtonAccessible : public QAccessibleWidget {
public:
    explicit WorkspaceButtonAccessible(WorkspaceButton *button)
        : QAccessibleWidget(button, QAccessible::CheckBox) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && button()->accessibleName().isEmpty()) return button()->text();
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override {
        if (!button()->isEnabled()) return {};
        return {toggleAction(), pressAction()};
    }
    void doAction(const QString &action) override {
        if ((action == toggleAction() || action == pressAction()) && button()->isEnabled()) button()->click();
    }

private:
    WorkspaceButton *button() const { return static_cast<WorkspaceButton *>(widget()); }
};

QAccessibleInterface *workspaceButtonAccessible(const QString &, QObject *object) {
    if (auto *button = dynamic_cast<WorkspaceButton *>(object)) return new WorkspaceButtonAccessible(button);
    return nullptr;
}

WorkspaceButton::WorkspaceButton() {
    static const bool accessibleInstalled = (QAccessible::installFactory(workspaceButtonAccessible), true);
    Q_UNUSED(accessibleInstalled);
}

// The selected workspace's underline in the accent colour. A change of selection grows or shrinks
// it on the scheduler's clock; a new shell shows it at once.
class WorkspaceIndicator : public QWidget {
public:
    explicit WorkspaceIndicator(bool selected) {
        setFixedSize(selected ? shellStyle.indicatorWidth : 0, shellStyle.indicatorHeight);
        from_ = to_ = width();
    }

    void setSelected(bool selected) {
        const int target = selected ? shellStyle.indicatorWidth : 0;
        if (target == to_) return;
        from_ = width();
        to_ = target;
        if (!animation_) {
            animation_ = std::make_unique<VexoAnimation>(
                async::Scheduler::current(), shellStyle.indicatorDuration, VexoCurve::easeOutCubic,
                [this] { setFixedWidth(qRound(from_ + (to_ - from_) * animation_->value())); });
        }
        animation_->start();
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), theme_.data().colorScheme().accent);
    }

private:
    VexoThemeCache theme_{this};
    int from_ = 0;
    int to_ = 0;
    std::unique_ptr<VexoAnimation> animation_;
};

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
    auto *bar = new ShellFill(ShellFill::Role::surface);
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
        auto *button = new WorkspaceButton;
        button->setObjectName(QStringLiteral("client-application-workspace-") + destination.id);
        button->setIcon(destination.icon);
        button->setText(destination.label);
        button->setCheckable(true);
        button->setChecked(destination.id == slots_.currentWorkspace);
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        // Every press is reported, the current workspace's too: the host decides what it means.
        connect(button, &QToolButton::clicked, this, [this, id = destination.id] {
            if (slots_.onWorkspaceSelected) slots_.onWorkspaceSelected(id);
        });
        auto *indicator = new WorkspaceIndicator(destination.id == slots_.currentWorkspace);
        indicator->setObjectName(QStringLiteral("client-application-workspace-indicator-") + destination.id);
        stack->addWidget(button, 1);
        stack->addWidget(indicator, 0, Qt::AlignHCenter);
        row->addWidget(holder);
        buttons_.append(button);
        indicators_.append(indicator);
    }
    row->addStretch(1);
    if (slots_.notificationButton != nullptr) row->addWidget(slots_.notificationButton);

    return bar;
}

void ClientApplicationWorkspaceShell::setCurrentWorkspace(const QString &workspace) {
    slots_.currentWorkspace = workspace;
    for (int i = 0; i < slots_.destinations.size(); ++i) {
        const bool current = slots_.destinations.at(i).id == workspace;
        buttons_.at(i)->setChecked(current);
        static_cast<WorkspaceIndicator *>(indicators_.at(i))->setSelected(current);
    }
}

QWidget *ClientApplicationWorkspaceShell::buildBottomBar() {
    auto *bar = new ShellFill(ShellFill::Role::surface);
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

QSize ClientApplicationWorkspaceShell::minimumSizeHint() const {
    QSize least = QWidget::minimumSizeHint();
    const bool paneShown = pane_ != nullptr && slots_.rightPaneVisible;
    const int middle = static_cast<int>(std::ceil(minMainWidth)) +
                       (paneShown ? 1 + static_cast<int>(std::ceil(minRightPaneWidth)) : 0);
    return least.expandedTo({middle, 0});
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
        button->setFixedWidth(showsLabels_ ? shellStyle.wideButtonWidth : shellStyle.narrowButtonWidth);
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
