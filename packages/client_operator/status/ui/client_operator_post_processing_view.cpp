#include "client_operator/status/ui/client_operator_post_processing_view.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "client_operator/status/ui/client_operator_post_processing_style.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

namespace {

constexpr qint64 longestShownSeconds = 359999;  // 5999:59
constexpr int processingButtonHeight = 40;
constexpr int badgeSize = 28;
constexpr int badgeIconSize = 16;

void styleLabel(QLabel *label, const VexoTextStyle &style) {
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
}

// The small square badge with the processing glyph, in the theme's processing colour.
class ProcessingBadge : public QWidget {
public:
    explicit ProcessingBadge(QWidget *parent) : QWidget(parent) { setFixedSize(badgeSize, badgeSize); }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        const VexoThemeData &theme = theme_.data();
        const QColor color = theme.colorScheme().statusPostProcessing;
        QColor fill = color;
        fill.setAlphaF(0.16);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), theme.radii().small, theme.radii().small);
        const qreal at = (badgeSize - badgeIconSize) / 2.0;
        VexoIcon::paint(painter, QRectF(at, at, badgeIconSize, badgeIconSize), VexoIcon::statusPostProcessing,
                        badgeIconSize, color);
    }

private:
    VexoThemeCache theme_{this};
};

}  // namespace

QString formatPostProcessingRemaining(Duration remaining) {
    const qint64 seconds = std::clamp<qint64>(
        std::chrono::duration_cast<std::chrono::seconds>(remaining).count(), 0, longestShownSeconds);
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// ----- ProcessingButton

ProcessingButton::ProcessingButton(Duration remaining, std::function<void()> onFinish, QWidget *parent)
    : QWidget(parent) {
    label_ = new QLabel;
    label_->setObjectName(timerKey);
    label_->setAlignment(Qt::AlignCenter);
    button_ = new VexoButton({.content = label_,
                              .onPressed = std::move(onFinish),
                              .variant = VexoButtonVariant::secondary,
                              .expand = true,
                              .height = processingButtonHeight,
                              .color = theme_.data().colorScheme().statusPostProcessing,
                              .key = finishKey},
                             this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_);
    setRemaining(remaining);
    restyle();
}

void ProcessingButton::setRemaining(Duration remaining) {
    label_->setText(QStringLiteral("Обработка  ") + formatPostProcessingRemaining(remaining));
}

QString ProcessingButton::labelText() const {
    return label_->text();
}

void ProcessingButton::restyle() {
    const VexoThemeData &theme = theme_.data();
    const QColor color = theme.colorScheme().statusPostProcessing;
    VexoButton::Props props = button_->props();
    props.color = color;
    button_->setProps(props);
    // The label is the button's content: it takes the colour the button gives its content.
    styleLabel(label_, vexoMonospaceTextStyle(theme.toolkitTheme().typography().bodyStrong)
                           .withColor(button_->contentColor()));
}

bool ProcessingButton::event(QEvent *event) {
    if (theme_.refreshOn(event)) restyle();
    return QWidget::event(event);
}

// ----- ClientOperatorPostProcessingView

ClientOperatorPostProcessingView::ClientOperatorPostProcessingView(ClientOperatorCallAreaState state,
                                                                   std::function<void()> onFinish,
                                                                   QWidget *parent)
    : QWidget(parent), state_(std::move(state)) {
    setObjectName(viewKey);
    const VexoSpacing &spacing = theme_.data().spacing();
    badge_ = new ProcessingBadge(this);
    title_ = new QLabel(QStringLiteral("Обработка"), this);
    copy_ = new VexoIconButton(
        {.glyph = VexoIcon::copy, .tooltip = QStringLiteral("Копировать данные вызовов"), .key = copyKey},
        this);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(spacing.xs);
    header->addWidget(badge_);
    header->addWidget(title_, 1);
    header->addWidget(copy_);

    report_ = new QPlainTextEdit(this);
    report_->setObjectName(reportKey);
    report_->setReadOnly(true);
    report_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    report_->setFrameShape(QFrame::NoFrame);
    report_->viewport()->setAutoFillBackground(false);

    processing_ = new ProcessingButton(state_.postProcessingRemaining, std::move(onFinish), this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(spacing.md, spacing.md, spacing.md, spacing.md);
    column->setSpacing(spacing.sm);
    column->addLayout(header);
    column->addWidget(report_, 1);
    column->addWidget(processing_);
    apply();
    restyle();
}

QString ClientOperatorPostProcessingView::plainText() const {
    return state_.report ? state_.report->plainText() : QString();
}

void ClientOperatorPostProcessingView::setState(ClientOperatorCallAreaState state) {
    state_ = std::move(state);
    apply();
}

void ClientOperatorPostProcessingView::apply() {
    const QString text = plainText();
    if (report_->toPlainText() != text) report_->setPlainText(text);
    // Without an action the button is disabled.
    VexoIconButton::Props copy = copy_->props();
    copy.onPressed = text.isEmpty() ? std::function<void()>()
                                    : [this] { QGuiApplication::clipboard()->setText(plainText()); };
    copy_->setProps(std::move(copy));
    processing_->setRemaining(state_.postProcessingRemaining);
}

void ClientOperatorPostProcessingView::restyle() {
    const VexoThemeData &theme = theme_.data();
    const VexoTextTheme &type = theme.toolkitTheme().typography();
    const VexoColorScheme &colors = theme.colorScheme();
    styleLabel(title_, type.subtitle.withColor(colors.textPrimary));
    report_->setFont(type.body.font());
    QPalette palette = report_->palette();
    palette.setColor(QPalette::Text, colors.textPrimary);
    palette.setColor(QPalette::Base, ClientOperatorPostProcessingStyle().reportBackground);
    report_->setPalette(palette);
}

bool ClientOperatorPostProcessingView::event(QEvent *event) {
    if (theme_.refreshOn(event)) restyle();
    return QWidget::event(event);
}

}  // namespace vexo
