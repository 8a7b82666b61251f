#include "client_operator/status/ui/client_operator_restricted_status_view.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_operator_status_catalog.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

namespace {

bool isBlocked(ClientOperatorCallAreaMode mode) {
    return mode == ClientOperatorCallAreaMode::blocked;
}

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

void styleLabel(QLabel *label, const VexoTextStyle &style) {
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
}

// The round badge: a soft disc in the status colour, the status glyph on it, and room around it for
// the pending ring.
class RestrictedBadge : public QWidget {
public:
    RestrictedBadge(const ClientOperatorRestrictedStatusStyle &style, QWidget *parent)
        : QWidget(parent), style_(style) {
        const int outer = style_.badgeSize + 2 * (style_.ringGap + style_.ringStroke);
        setFixedSize(outer, outer);
    }
    void setColor(QColor color) {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = color_;
        fill.setAlphaF(0.16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const qreal inset = style_.ringGap + style_.ringStroke;
        painter.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }

private:
    const ClientOperatorRestrictedStatusStyle &style_;
    QColor color_;
};

}  // namespace

QString formatRestrictedElapsed(Duration elapsed) {
    const qint64 seconds =
        std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
    return twoDigits(seconds / 3600) + QLatin1Char(':') + twoDigits(seconds / 60 % 60) + QLatin1Char(':') +
           twoDigits(seconds % 60);
}

ClientOperatorRestrictedStatusView::ClientOperatorRestrictedStatusView(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setAutoFillBackground(true);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    scroll->setWidget(page);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto *frame = new QWidget(page);
    frame->setObjectName(frameKey);
    frame->setMaximumWidth(style_.maximumWidth);
    const VexoSpacing &spacing = theme_.data().spacing();
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(spacing.xl, spacing.xl, spacing.xl, spacing.xl);
    pageLayout->addStretch(1);
    // As wide as the page allows up to the frame's limit, centred.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(frame, 1000);
    centred->addStretch(1);
    pageLayout->addLayout(centred);
    pageLayout->addStretch(1);

    badge_ = new RestrictedBadge(style_, frame);
    const int outerSize = badge_->width();
    ring_ = new VexoProgressRing(
        {.size = outerSize, .stroke = double(style_.ringStroke), .key = pendingRingKey}, badge_);
    ring_->setGeometry(0, 0, outerSize, outerSize);
    icon_ = new VexoGlyph({.glyph = VexoIcon::statusBreak, .size = style_.iconSize, .key = iconKey}, badge_);
    const int iconAt = (outerSize - style_.iconSize) / 2;
    icon_->setGeometry(iconAt, iconAt, style_.iconSize, style_.iconSize);

    title_ = new QLabel(frame);
    title_->setAlignment(Qt::AlignHCenter);
    elapsed_ = new QLabel(frame);
    elapsed_->setObjectName(elapsedKey);
    elapsed_->setAlignment(Qt::AlignHCenter);
    comment_ = new QLabel(frame);
    comment_->setTextFormat(Qt::PlainText);
    comment_->setWordWrap(true);
    comment_->setAlignment(Qt::AlignHCenter);

    auto *actions = new QWidget(frame);
    actions->setObjectName(actionsKey);
    auto *actionsLayout = new QVBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(spacing.xs);
    resume_ = new VexoButton({.text = QStringLiteral("Вернуться к работе"),
                              .variant = VexoButtonVariant::success,
                              .expand = true,
                              .key = resumeKey},
                             actions);
    busy_ = new VexoButton(
        {.text = QStringLiteral("Занят"),
         .variant = VexoButtonVariant::secondary,
         .expand = true,
         .color = VexoOperatorStatusCatalog::colorOf(OperatorWorkStatus::notDisturb, theme_.data()),
         .key = busyKey},
        actions);
    actionsLayout->addWidget(resume_);
    actionsLayout->addWidget(busy_);

    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing.sm);
    column->addWidget(badge_, 0, Qt::AlignHCenter);
    column->addWidget(title_);
    column->addWidget(elapsed_);
    column->addWidget(comment_);
    column->addSpacing(spacing.sm);
    column->addWidget(actions);
    apply();
}

ClientOperatorRestrictedStatusView::~ClientOperatorRestrictedStatusView() {
    ticker_.cancel();
}

void ClientOperatorRestrictedStatusView::setProps(Props props) {
    const bool restart = props.mode != props_.mode || props.startedAt != props_.startedAt;
    props_ = std::move(props);
    if (restart && fallbackStartedAt_) fallbackStartedAt_ = async::Scheduler::current().now();
    apply();
}

QColor ClientOperatorRestrictedStatusView::statusColor() const {
    return VexoOperatorStatusCatalog::colorOf(
        isBlocked(props_.mode) ? OperatorWorkStatus::blocked : OperatorWorkStatus::onBreak, theme_.data());
}

QString ClientOperatorRestrictedStatusView::elapsedText() const {
    const DateTime now = async::Scheduler::current().now();
    const DateTime startedAt = props_.startedAt.value_or(fallbackStartedAt_.value_or(now));
    return formatRestrictedElapsed(now.difference(startedAt));
}

void ClientOperatorRestrictedStatusView::apply() {
    const bool blocked = isBlocked(props_.mode);
    const QString title = blocked ? QStringLiteral("Блокировка") : QStringLiteral("Перерыв");
    setObjectName(blocked ? blockedKey : breakKey);
    setAccessibleName(title);
    title_->setText(title);
    icon_->setProps({.glyph = blocked ? VexoIcon::statusBlocked : VexoIcon::statusBreak,
                     .size = style_.iconSize,
                     .color = statusColor(),
                     .key = iconKey});
    static_cast<RestrictedBadge *>(badge_)->setColor(statusColor());
    VexoProgressRing::Props ring = ring_->props();
    ring.color = props_.pendingColor;
    ring_->setProps(ring);
    ring_->setVisible(props_.pending);
    const QString comment = props_.comment.value_or(QString()).trimmed();
    comment_->setText(comment);
    comment_->setVisible(!comment.isEmpty());
    VexoButton::Props resume = resume_->props();
    resume.onPressed = props_.pending ? std::function<void()>() : props_.onResume;
    resume_->setProps(resume);
    VexoButton::Props busy = busy_->props();
    busy.onPressed = props_.pending ? std::function<void()>() : props_.onBusy;
    busy_->setProps(busy);
    restyle();
    refreshElapsed();
}

void ClientOperatorRestrictedStatusView::restyle() {
    const VexoThemeData &theme = theme_.data();
    const VexoTextTheme &type = theme.toolkitTheme().typography();
    const VexoColorScheme &colors = theme.colorScheme();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colors.background);
    setPalette(palette);
    styleLabel(title_, type.titleLarge.withColor(colors.textPrimary));
    styleLabel(elapsed_, vexoMonospaceTextStyle(type.title).withColor(statusColor()));
    styleLabel(comment_, type.body.withColor(colors.textSecondary));
}

void ClientOperatorRestrictedStatusView::refreshElapsed() {
    elapsed_->setText(elapsedText());
}

bool ClientOperatorRestrictedStatusView::event(QEvent *event) {
    if (theme_.refreshOn(event)) restyle();
    return QWidget::event(event);
}

void ClientOperatorRestrictedStatusView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    auto &scheduler = async::Scheduler::current();
    if (!fallbackStartedAt_) fallbackStartedAt_ = scheduler.now();
    ticker_ = scheduler.schedulePeriodic(std::chrono::seconds(1), [this] {
        if (isVisible()) refreshElapsed();
    });
    refreshElapsed();
}

void ClientOperatorRestrictedStatusView::hideEvent(QHideEvent *event) {
    ticker_.cancel();
    QWidget::hideEvent(event);
}

// ----- the break comment dialog

async::Future<std::optional<QString>> showOperatorBreakCommentDialog(QWidget *parent) {
    const auto titleFor = [](const QString &text) {
        return QStringLiteral("Комментарий к перерыву (%1/%2)")
            .arg(operatorBreakCommentLimit - userPerceivedLength(text))
            .arg(operatorBreakCommentLimit);
    };
    // The answer outlives the dialog, which deletes itself once answered.
    auto text = std::make_shared<QString>();
    auto *input = new VexoTextInput({.placeholder = QStringLiteral("Оставьте комментарий"),
                                     .semanticLabel = QStringLiteral("Комментарий к перерыву"),
                                     .keyboardType = VexoKeyboardType::multiline,
                                     .maxLength = operatorBreakCommentLimit,
                                     .minLines = 2,
                                     .maxLines = 4,
                                     .key = QStringLiteral("client-operator-break-comment-input")});
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(4);
    auto *header = new QLabel(QStringLiteral("Комментарий к перерыву"), content);
    contentLayout->addWidget(header);
    contentLayout->addWidget(input);

    auto *dialog = new VexoContentDialog({.title = titleFor(QString()),
                                          .content = content,
                                          .cancelText = QStringLiteral("Отмена"),
                                          .confirmText = QStringLiteral("Начать перерыв"),
                                          .key = QStringLiteral("client-operator-break-comment-dialog")},
                                         parent);
    dialog->setProperty("route", QStringLiteral("operator-break-comment"));
    dialog->setMaximumWidth(368);
    dialog->setMinimumWidth(std::min(dialog->minimumWidth(), 368));
    dialog->cancelButton()->setObjectName(QStringLiteral("client-operator-break-comment-cancel"));
    dialog->confirmButton()->setObjectName(QStringLiteral("client-operator-break-comment-submit"));
    VexoTextInput::Props inputProps = input->props();
    {
        // The kit's box is one line high unless told; this one holds all of its lines before it scrolls.
        const ClientOperatorRestrictedStatusStyle style;
        const VexoTextStyle &text = VexoTheme::of(dialog).toolkitTheme().typography().bodyLarge;
        inputProps.height =
            inputProps.maxLines * QFontMetrics(text.font()).lineSpacing() + 2 * style.commentPadding;
    }
    inputProps.onChanged = [dialog, text, titleFor](const QString &value) {
        *text = value;
        dialog->titleLabel()->setText(titleFor(value));
        dialog->setWindowTitle(titleFor(value));
    };
    input->setProps(std::move(inputProps));
    {
        const QColor secondary = VexoTheme::of(dialog).colorScheme().textSecondary;
        styleLabel(header, VexoTheme::of(dialog).toolkitTheme().typography().caption.withColor(secondary));
    }
    async::Future<bool> answer = dialog->answer();
    dialog->open();
    input->editor()->setFocus();
    const bool confirmed = co_await std::move(answer);
    if (!confirmed) co_return std::nullopt;
    co_return text->trimmed();
}

}  // namespace vexo
