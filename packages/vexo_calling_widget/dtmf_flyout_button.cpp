#include "vexo_calling_widget/dtmf_flyout_button.h"

#include <QAccessible>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "vexo_calling_widget/dial_pad.h"
#include "vexo_calling_widget/hover_zoom_button.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_flyout_panel.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

namespace {

const QString kEmptySequence = QStringLiteral("—");

// The display bar under the typed tones: the inset surface with rounded corners.
class DisplayBar : public QWidget {
public:
    DisplayBar(const VexoDtmfStyle &style) : style_(style) {
        setObjectName(QStringLiteral("vexo-calling-dtmf-display"));
        setFixedHeight(style_.displayHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const VexoThemeData &theme = VexoTheme::of(this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colorScheme().surfaceSunken);
        painter.drawRoundedRect(QRectF(rect()), theme.radii().small, theme.radii().small);
    }

private:
    VexoDtmfStyle style_;
};

}  // namespace

DtmfSequenceView::DtmfSequenceView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vexo-calling-dtmf-sequence"));
    setAccessibleName(QStringLiteral("Набранная DTMF-последовательность"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DtmfSequenceView::setText(QString text) {
    if (text == text_) return;
    text_ = std::move(text);
    offset_ = std::min(offset_, maxScrollOffset());
    updateGeometry();
    update();
}

void DtmfSequenceView::setTextStyle(const VexoTextStyle &style) {
    style_ = style;
    offset_ = std::min(offset_, maxScrollOffset());
    updateGeometry();
    update();
}

int DtmfSequenceView::maxScrollOffset() const {
    const int advance = static_cast<int>(std::ceil(QFontMetricsF(style_.font()).horizontalAdvance(text_)));
    return std::max(0, advance - width());
}

void DtmfSequenceView::scrollToEnd() {
    offset_ = maxScrollOffset();
    update();
}

QSize DtmfSequenceView::sizeHint() const {
    const QFontMetrics metrics(style_.font());
    return {metrics.horizontalAdvance(text_), metrics.height()};
}

void DtmfSequenceView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    offset_ = std::min(offset_, maxScrollOffset());
}

// Either wheel scrolls the one line: a mouse has only the vertical one.
void DtmfSequenceView::wheelEvent(QWheelEvent *event) {
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 8 : event->pixelDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    offset_ = std::clamp(offset_ - step, 0, maxScrollOffset());
    update();
    event->accept();
}

void DtmfSequenceView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.setFont(style_.font());
    // The colour is read now: the view may have been made before it reached its theme's scope.
    painter.setPen(VexoTheme::of(this).colorScheme().textPrimary);
    painter.drawText(QRectF(-offset_, 0, width() + offset_ + maxScrollOffset() + 1, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text_);
}

DtmfKeypad::DtmfKeypad(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style_.toneGap);

    bar_ = new DisplayBar(style_);
    auto *line = new QHBoxLayout(bar_);
    line->setContentsMargins(style_.displayPadding, 0, style_.toneGap, 0);
    line->setSpacing(style_.toneGap);
    sequence_ = new DtmfSequenceView;
    line->addWidget(sequence_, 1);
    line->addWidget(new VexoIconButton({.glyph = VexoIcon::close,
                                        .iconSize = style_.closeIconSize,
                                        .tooltip = QStringLiteral("Закрыть"),
                                        .onPressed = [this] { invokeCallback(props_.onClose); },
                                        .size = style_.closeSize,
                                        .key = QStringLiteral("vexo-calling-dtmf-close")}));
    column->addWidget(bar_);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(style_.toneGap);
    grid->setVerticalSpacing(style_.toneGap);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QString tone = QString::fromUtf16(kDialKeys[row][column]);
            grid->addWidget(
                new VexoButton({.text = tone,
                                .onPressed = [this, tone] { invokeCallback(props_.onTone, tone); },
                                .variant = VexoButtonVariant::secondary,
                                .expand = true,
                                .compact = true,
                                .height = style_.toneHeight,
                                .key = QStringLiteral("vexo-calling-dtmf-tone-") + tone}),
                row, column);
        }
    }
    column->addLayout(grid);
    applyTheme();
    showSequence(props_.sequence != nullptr ? props_.sequence->value() : QString());
    if (props_.sequence != nullptr) {
        subscription_ =
            props_.sequence->changes().listen([this](const QString &sequence) { showSequence(sequence); });
    }
}

void DtmfKeypad::showSequence(const QString &sequence) {
    sequence_->setText(sequence.isEmpty() ? kEmptySequence : sequence);
}

void DtmfKeypad::scrollToEnd() {
    sequence_->scrollToEnd();
}

void DtmfKeypad::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    VexoTextStyle text = vexoMonospaceTextStyle(theme.toolkitTheme().typography().body);
    text.pixelSize = style_.sequenceSize;
    sequence_->setTextStyle(text);
}

bool DtmfKeypad::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

// The button's face: the DTMF glyph, muted while disabled.
class DtmfFlyoutButton::Face : public QWidget {
public:
    explicit Face(DtmfFlyoutButton *owner) : owner_(owner) {
        setFixedSize(owner->style_.iconSize, owner->style_.iconSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        const VexoColorScheme &scheme = VexoTheme::of(this).colorScheme();
        VexoIcon::paint(painter, QRectF(rect()), VexoIcon::dialPad, owner_->style_.iconSize,
                        owner_->props_.enabled ? scheme.textSecondary : scheme.textMuted);
    }

private:
    DtmfFlyoutButton *owner_;
};

DtmfFlyoutButton::DtmfFlyoutButton(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setObjectName(QStringLiteral("vexo-calling-dtmf"));
    face_ = new Face(this);
    zoom_ = new HoverZoomButton({.child = face_}, this);
    zoom_->setGeometry(0, 0, style_.iconSize, style_.iconSize);
    setFixedSize(style_.iconSize, style_.iconSize);
    applyProps();
}

DtmfFlyoutButton::~DtmfFlyoutButton() {
    afterFrame_.cancel();
    closeAfterFrame_.cancel();
    flyout_.dismiss();
}

void DtmfFlyoutButton::setProps(Props props) {
    props_ = std::move(props);
    applyProps();
}

void DtmfFlyoutButton::applyProps() {
    const QString tooltip =
        props_.enabled ? QStringLiteral("Тональный набор (DTMF)") : QStringLiteral("DTMF недоступен");
    setToolTip(tooltip);
    zoom_->setAccessibleName(tooltip);
    zoom_->setProps({.child = face_, .enabled = props_.enabled, .onTap = [this] { showFlyout(); }});
    face_->update();
    if (!props_.enabled && flyout_.isOpen()) {
        closeAfterFrame_ =
            async::Scheduler::current().schedule(std::chrono::milliseconds(0), alive_.guard([this] {
                if (!props_.enabled) flyout_.dismiss();
            }));
    }
}

void DtmfFlyoutButton::showFlyout() {
    if (!props_.enabled || flyout_.isOpen()) return;
    sequence_.setValue({});
    flyout_
        .show<bool>(this,
                    [this] {
                        keypad_ = new DtmfKeypad({.sequence = &sequence_,
                                                  .onTone = [this](const QString &tone) { sendTone(tone); },
                                                  .onClose = [this] { flyout_.dismiss(); }});
                        return new VexoFlyoutPanel({.content = keypad_,
                                                    .width = style_.keypadWidth,
                                                    .key = QStringLiteral("vexo-calling-dtmf-keypad")});
                    },
                    {.placement = VexoFlyoutPlacement::bottomLeft, .barrier = true})
        .then(alive_.guard([this](const std::optional<bool> &) { sequence_.setValue({}); }))
        .ignore();
}

void DtmfFlyoutButton::sendTone(const QString &tone) {
    if (!props_.onTone) return;
    sequence_.setValue(sequence_.value() + tone);
    afterFrame_ = async::Scheduler::current().schedule(std::chrono::milliseconds(0), alive_.guard([this] {
        if (keypad_ != nullptr) keypad_->scrollToEnd();
    }));
    invokeCallback(props_.onTone, tone);
}

QSize DtmfFlyoutButton::sizeHint() const {
    return {style_.iconSize, style_.iconSize};
}

bool DtmfFlyoutButton::event(QEvent *event) {
    if (theme_.refreshOn(event)) face_->update();
    return QWidget::event(event);
}

}  // namespace vexo
