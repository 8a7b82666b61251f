#include "client_application/views/client_workspace_update_boundary.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "client_application/update/client_update_download_launcher.h"
#include "client_application/update/client_update_prompt.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {

namespace {

void styleLabel(QLabel *label, const VexoTextStyle &style, const QColor &color) {
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel *plainLabel(QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

std::function<void()> guarded(const std::function<void()> &action) {
    if (!action) return {};
    return [action] { invokeCallback(action); };
}

struct BannerStyle {
    int height = 44;
    int padding = 12;
    int spacing = 12;
    int glyph = 16;
};

struct BlockedStyle {
    int width = 440;
    int glyph = 48;
    int spacing = 12;
    int buttonGap = 24;
};

}  // namespace

ClientUpdateRecommendationBanner::ClientUpdateRecommendationBanner(Props props, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("client-update-recommendation"));
    const BannerStyle style;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(style.padding, 4, 4, 4);
    row->setSpacing(style.spacing);
    row->addWidget(new VexoGlyph({.glyph = VexoIcon::info, .size = style.glyph}, this));
    line_ = new QLabel(this);
    line_->setTextFormat(Qt::PlainText);
    line_->setObjectName(QStringLiteral("client-update-recommendation-version"));
    row->addWidget(line_, 1);
    action_ = new VexoButton(
        {.variant = VexoButtonVariant::ghost, .key = "client-update-recommendation-download"}, this);
    row->addWidget(action_);
    hide_ = new VexoCloseButton(
        {.tooltip = QStringLiteral("Скрыть"), .key = "client-update-recommendation-dismiss"}, this);
    row->addWidget(hide_);
    setMinimumHeight(style.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setProps(std::move(props));
    applyTheme();
}

void ClientUpdateRecommendationBanner::setProps(Props props) {
    props_ = std::move(props);
    // At most two lines: the version line has one break at most, and each line is cut.
    QStringList lines = clientUpdateVersionLine(props_.decision).split(QLatin1Char('\n'));
    while (lines.size() > 2) lines.removeLast();
    const QFontMetrics metrics(line_->font());
    const int width = std::max(line_->width(), 200);
    for (QString &line : lines) line = metrics.elidedText(line, Qt::ElideRight, width);
    line_->setText(lines.join(QLatin1Char('\n')));
    line_->setToolTip(clientUpdateVersionLine(props_.decision));
    action_->setProps({.text = clientUpdateActionWord(props_.decision),
                       .onPressed = guarded(props_.onAction),
                       .variant = VexoButtonVariant::ghost,
                       .key = "client-update-recommendation-download"});
    hide_->setProps({.onPressed = guarded(props_.onHide),
                     .tooltip = QStringLiteral("Скрыть"),
                     .key = "client-update-recommendation-dismiss"});
}

bool ClientUpdateRecommendationBanner::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        applyTheme();
        update();
    }
    if (event->type() == QEvent::Resize) setProps(props_);
    return QWidget::event(event);
}

void ClientUpdateRecommendationBanner::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    styleLabel(line_, theme.toolkitTheme().typography().body, theme.colorScheme().textPrimary);
}

void ClientUpdateRecommendationBanner::paintEvent(QPaintEvent *) {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    QPainter painter(this);
    painter.fillRect(rect(), colors.infoSoft);
    painter.fillRect(QRect(0, height() - 1, width(), 1), colors.divider);
}

ClientUpdateBlockedView::ClientUpdateBlockedView(Props props, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("client-update-blocked"));
    const BlockedStyle style;
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *column = new QVBoxLayout;
    column->setSpacing(style.spacing);
    auto *glyph = new VexoGlyph({.glyph = VexoIcon::blocked, .size = style.glyph}, this);
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    title_ = plainLabel(this);
    explanation_ = plainLabel(this);
    versionLine_ = plainLabel(this);
    notes_ = plainLabel(this);
    for (QLabel *label : {title_, explanation_, versionLine_, notes_}) {
        label->setAlignment(Qt::AlignHCenter);
        column->addWidget(label);
    }
    versionLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addSpacing(style.buttonGap - style.spacing);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(style.spacing);
    buttons->addStretch(1);
    action_ = new VexoButton({.key = "client-update-blocked-download"}, this);
    signOut_ = new VexoButton({.text = QStringLiteral("Выйти"),
                               .variant = VexoButtonVariant::secondary,
                               .key = "client-update-blocked-logout"},
                              this);
    buttons->addWidget(action_);
    buttons->addWidget(signOut_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    auto *holder = new QWidget(this);
    holder->setLayout(column);
    holder->setFixedWidth(style.width);
    centre->addWidget(holder);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);
    setProps(std::move(props));
    applyTheme();
}

void ClientUpdateBlockedView::setProps(Props props) {
    props_ = std::move(props);
    const ClientUpdateDecision &decision = props_.decision;
    title_->setText(clientUpdateReasonTitle(decision.reason));
    explanation_->setText(clientUpdateReasonExplanation(decision.reason));
    explanation_->setVisible(!explanation_->text().isEmpty());
    versionLine_->setText(clientUpdateVersionLine(decision));
    const bool hasNotes = decision.releaseNotes && !decision.releaseNotes->trimmed().isEmpty();
    notes_->setText(hasNotes ? *decision.releaseNotes : QString());
    notes_->setVisible(hasNotes);
    // Without a link the button still runs the action, which then says that nothing can start.
    action_->setProps({.text = clientUpdateLink(decision) ? clientUpdateActionWord(decision)
                                                          : QStringLiteral("Ссылка на обновление недоступна"),
                       .onPressed = guarded(props_.onAction),
                       .key = "client-update-blocked-download"});
    signOut_->setProps({.text = QStringLiteral("Выйти"),
                        .onPressed = guarded(props_.onSignOut),
                        .variant = VexoButtonVariant::secondary,
                        .key = "client-update-blocked-logout"});
}

bool ClientUpdateBlockedView::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        applyTheme();
        update();
    }
    return QWidget::event(event);
}

void ClientUpdateBlockedView::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    const VexoTextTheme &type = theme.toolkitTheme().typography();
    const VexoColorScheme &colors = theme.colorScheme();
    styleLabel(title_, type.title, colors.textPrimary);
    styleLabel(explanation_, type.body, colors.textSecondary);
    styleLabel(versionLine_, type.body, colors.textSecondary);
    styleLabel(notes_, type.body, colors.textPrimary);
}

void ClientUpdateBlockedView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), theme_.data().colorScheme().background);
}

async::Future<bool> confirmClientUpdate(QWidget *parent, const ClientUpdateDecision &decision) {
    auto *content = new QLabel(decision.currentVersion + QStringLiteral(" → ") +
                               decision.targetVersion.value_or(QString()) +
                               QStringLiteral("\nУстановка потребует завершения работы приложения. Сначала "
                                              "завершите все звонки."));
    content->setTextFormat(Qt::PlainText);
    content->setWordWrap(true);
    const QString word = clientUpdateActionWord(decision);
    return VexoContentDialog::ask(parent, {.title = word,
                                           .content = content,
                                           .cancelText = QStringLiteral("Отмена"),
                                           .confirmText = word,
                                           .key = QStringLiteral("client-update-confirmation")});
}

ClientWorkspaceUpdateBoundary::ClientWorkspaceUpdateBoundary(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    if (props_.workspace != nullptr) layout_->addWidget(props_.workspace, 1);
    applyState();
}

void ClientWorkspaceUpdateBoundary::setDecision(ClientUpdateDecision decision, qint64 configurationRevision) {
    const ClientUpdateDecision &previous = props_.decision;
    const bool same =
        configurationRevision == props_.configurationRevision && decision.reason == previous.reason &&
        decision.policyVersion == previous.policyVersion && decision.targetVersion == previous.targetVersion;
    if (!same) dismissed_ = false;
    props_.decision = std::move(decision);
    props_.configurationRevision = configurationRevision;
    ++generation_;
    applyState();
}

void ClientWorkspaceUpdateBoundary::applyState() {
    const ClientUpdateDecisionKind kind = props_.decision.kind;
    std::function<void()> action;
    if (!busy_) action = [this] { static_cast<void>(download()); };
    const bool showBanner = kind == ClientUpdateDecisionKind::recommend && !dismissed_;
    if (showBanner) {
        ClientUpdateRecommendationBanner::Props banner{
            .decision = props_.decision, .onAction = action, .onHide = [this] {
                dismissed_ = true;
                applyState();
            }};
        if (banner_ == nullptr) {
            banner_ = new ClientUpdateRecommendationBanner(std::move(banner), this);
            layout_->insertWidget(0, banner_);
        } else {
            banner_->setProps(std::move(banner));
        }
    } else if (banner_ != nullptr) {
        banner_->hide();
        banner_->deleteLater();
        banner_ = nullptr;
    }
    const bool block = kind == ClientUpdateDecisionKind::block;
    if (block) {
        ClientUpdateBlockedView::Props view{
            .decision = props_.decision, .onAction = action, .onSignOut = props_.onSignOut};
        if (blocked_ == nullptr) {
            blocked_ = new ClientUpdateBlockedView(std::move(view), this);
            layout_->addWidget(blocked_, 1);
        } else {
            blocked_->setProps(std::move(view));
        }
    } else if (blocked_ != nullptr) {
        blocked_->hide();
        blocked_->deleteLater();
        blocked_ = nullptr;
    }
    if (props_.workspace != nullptr) props_.workspace->setVisible(!block);
}

async::Future<void> ClientWorkspaceUpdateBoundary::download() {
    if (busy_) co_return;
    const ClientUpdateDecision decision = props_.decision;
    const auto warn = props_.onDownloadUnavailable;
    const std::optional<QUrl> link = clientUpdateLink(decision);
    if (!link) {
        if (warn) warn();
        co_return;
    }
    QPointer<ClientWorkspaceUpdateBoundary> self(this);
    const quint64 generation = generation_;
    busy_ = true;
    applyState();
    const auto clearBusy = [self] {
        if (!self) return;
        self->busy_ = false;
        self->applyState();
    };
    try {
        const bool installer = isAppInstallerLink(*link);
        if (installer && !toUpdaterVersion(decision.targetVersion)) {
            if (warn) warn();
            clearBusy();
            co_return;
        }
        if (installer || decision.rollback) {
            const bool confirmed = co_await confirmClientUpdate(this, decision);
            if (!confirmed || !self || self->generation_ != generation) {
                clearBusy();
                co_return;
            }
        }
        // Preparing signs the user out, which may take this view away: what the launch needs is
        // held from here on.
        ClientUpdateDownloadLauncher *launcher = props_.launcher;
        if (installer && props_.prepareUpdate) {
            const auto prepare = props_.prepareUpdate;
            const bool mayProceed = co_await prepare();
            if (!mayProceed) {
                clearBusy();
                co_return;
            }
        }
        const bool started = launcher != nullptr && co_await launcher->launch(*link, decision.targetVersion);
        if (!started && warn) warn();
    } catch (...) {
        clearBusy();
        throw;
    }
    clearBusy();
}

}  // namespace vexo
