#include "vexo_calling_widget/calling_session_timer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "vexo_calling_widget/vexo_call_duration.h"
#include "vexo_ui/foundation/vexo_text_style.h"

namespace vexo {

CallingSessionProgress::CallingSessionProgress(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vexo-calling-session-progress"));
    setFixedSize(style_.progressWidth, style_.progressHeight);
}

void CallingSessionProgress::setFraction(double fraction) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction == fraction_) return;
    fraction_ = fraction;
    update();
}

void CallingSessionProgress::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const VexoColorScheme &scheme = theme_.data().colorScheme();
    painter.fillRect(rect(), scheme.divider);
    painter.fillRect(QRectF(0, 0, width() * fraction_, height()), scheme.textSecondary);
}

namespace {

QLabel *timerLabel(const QString &key, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(key);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

CallingSessionTimer::CallingSessionTimer(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(QStringLiteral("vexo-calling-session-timing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    content_ = new QWidget(this);
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style_.progressGap);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    elapsed_ = timerLabel(QStringLiteral("vexo-calling-session-elapsed"), content_);
    slash_ = timerLabel({}, content_);
    slash_->setText(QStringLiteral("/"));
    hold_ = timerLabel(QStringLiteral("vexo-calling-total-hold"), content_);
    line->addStretch();
    line->addWidget(elapsed_);
    line->addWidget(slash_);
    line->addWidget(hold_);
    line->addStretch();
    column->addLayout(line);
    progress_ = new CallingSessionProgress(content_);
    column->addWidget(progress_, 0, Qt::AlignHCenter);
    setFixedWidth(style_.width);
    applyTheme();
    bindClock();
    refresh();
}

void CallingSessionTimer::setProps(Props props) {
    const bool clockChanged = props.clock != props_.clock;
    props_ = std::move(props);
    if (clockChanged) bindClock();
    refresh();
}

void CallingSessionTimer::bindClock() {
    clockSubscription_ = {};
    if (props_.clock == nullptr) return;
    clockSubscription_ = props_.clock->changes().listen([this](const DateTime &) { refresh(); });
}

void CallingSessionTimer::refresh() {
    const bool running = props_.timing.sessionStartedAt.has_value();
    content_->setVisible(running);
    if (!running) return;
    const DateTime now = props_.clock != nullptr ? props_.clock->value() : *props_.timing.sessionStartedAt;
    const Duration elapsed = props_.timing.elapsed(now);
    elapsed_->setText(formatCallDuration(elapsed));
    hold_->setText(formatCallDuration(props_.timing.holdDuration(now)));
    progress_->setFraction(std::chrono::duration<double>(elapsed) /
                           std::chrono::duration<double>(style_.progressSpan));
    // Long sessions add digits: the line is scaled down to stay inside the timer's width.
    applyTheme();
}

void CallingSessionTimer::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    const VexoColorScheme &scheme = theme.colorScheme();
    VexoTextStyle text = vexoMonospaceTextStyle(theme.toolkitTheme().typography().caption);
    text.pixelSize = style_.textSize;
    QFont font = text.font();
    const QFontMetricsF metrics(font);
    const double wanted = metrics.horizontalAdvance(elapsed_->text() + slash_->text() + hold_->text());
    if (wanted > style_.width) {
        font.setPixelSize(std::max(1, static_cast<int>(style_.textSize * style_.width / wanted)));
    }
    const std::pair<QLabel *, QColor> parts[] = {
        {elapsed_, scheme.textPrimary}, {slash_, scheme.textMuted}, {hold_, scheme.textSecondary}};
    for (const auto &[label, colour] : parts) {
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
}

QSize CallingSessionTimer::sizeHint() const {
    return {style_.width, content_->sizeHint().height()};
}

bool CallingSessionTimer::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

void CallingSessionTimer::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int height = content_->sizeHint().height();
    content_->setGeometry(0, std::max(0, (this->height() - height) / 2), width(), height);
}

}  // namespace vexo
