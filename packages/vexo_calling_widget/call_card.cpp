#include "vexo_calling_widget/call_card.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "vexo_calling_integration/presentation/vexo_call_business_context_presentation.h"
#include "vexo_calling_widget/vexo_call_duration.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_menu_flyout.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_shadow_effect.h"

namespace vexo {

namespace {

QColor mixed(const QColor &from, const QColor &to, double t) {
    const auto mix = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
    QColor result;
    result.setRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                   mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
    return result;
}

std::optional<QString> trimmedText(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

QFont pixelFont(const QFont &base, int pixelSize, QFont::Weight weight) {
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

}  // namespace

CallCardFlags callCardFlags(const VexoCallCardSnapshot &card) {
    const bool transition = card.state == CallState::holding || card.state == CallState::resuming;
    return {.activeLook = card.state == CallState::active && !card.remotelyHeld,
            .holdTransition = transition,
            .holdLook = card.state == CallState::held || transition ||
                        (card.state == CallState::active && card.remotelyHeld),
            .interactive = card.canToggleHold || card.remotelyHeld};
}

QString callCardContextLine(const VexoCallCardSnapshot &card) {
    if (card.purpose == VexoCallPurpose::crm) return QStringLiteral("CRM");
    if (auto label = callBusinessLabel(card.direction, card.displayInfo, true)) return *label;
    return card.direction == CallDirection::incoming ? QStringLiteral("Входящий")
                                                     : QStringLiteral("Исходящий");
}

std::optional<QString> callCardTransferLabel(const VexoCallCardSnapshot &card) {
    if (auto name = trimmedText(card.displayInfo.transferredByName)) return name;
    return trimmedText(card.displayInfo.transferredById);
}

// ---- CallCardText

CallCardText::CallCardText(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void CallCardText::setText(const QString &text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void CallCardText::setLook(int pixelSize, QFont::Weight weight, const QColor &color) {
    setFont(pixelFont(font(), pixelSize, weight));
    color_ = color;
    updateGeometry();
    update();
}

QString CallCardText::shownText() const {
    return fontMetrics().elidedText(text_, Qt::ElideRight, width());
}

QSize CallCardText::sizeHint() const {
    // Eliding lays the line out whole, a pixel or two wider than the rounded advance: the slack keeps
    // a line that fits from being cut.
    const int slack = 2;
    return {static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_))) + slack,
            fontMetrics().height()};
}

QSize CallCardText::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

void CallCardText::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange) return;
    // The family comes from the window the card is in: the card's rows are placed by this measure.
    for (QWidget *ancestor = parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        if (auto *card = qobject_cast<CallCard *>(ancestor)) {
            card->arrange();
            return;
        }
    }
}

void CallCardText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(color_);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

// ---- CallStatePill

CallStatePill::CallStatePill(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    applyTheme();
}

void CallStatePill::setText(const QString &text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

QSize CallStatePill::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_) + 2 * style_.pillPaddingX, style_.pillHeight};
}

bool CallStatePill::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

void CallStatePill::applyTheme() {
    setFont(pixelFont(font(), style_.pillSize, QFont::DemiBold));
    updateGeometry();
    update();
}

void CallStatePill::paintEvent(QPaintEvent *) {
    const VexoColorScheme &scheme = theme_.data().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const QRectF box = QRectF(rect());
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, scheme.warningSoft);
    painter.setPen(scheme.warning);
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

// ---- CallHoldElapsed

CallHoldElapsed::CallHoldElapsed(Props props, QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setProps(std::move(props));
}

void CallHoldElapsed::setProps(Props props) {
    const bool clockChanged = props.clock != props_.clock;
    props_ = std::move(props);
    setObjectName(props_.key);
    if (clockChanged) {
        clockSubscription_ = {};
        if (props_.clock != nullptr)
            clockSubscription_ = props_.clock->changes().listen([this](const DateTime &) {
                updateGeometry();
                update();
            });
    }
    updateGeometry();
    update();
}

QString CallHoldElapsed::text() const {
    if (props_.clock == nullptr) return formatCallDuration(Duration::zero());
    return formatCallDuration(props_.clock->value().difference(props_.startedAt));
}

QFont CallHoldElapsed::textFont() const {
    return pixelFont(font(), style_.holdTextSize, QFont::DemiBold);
}

QSize CallHoldElapsed::sizeHint() const {
    const QFontMetrics metrics(textFont());
    return {style_.holdIconSize + style_.holdGap + metrics.horizontalAdvance(text()),
            std::max(metrics.height(), style_.holdIconSize)};
}

bool CallHoldElapsed::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void CallHoldElapsed::paintEvent(QPaintEvent *) {
    const QColor warning = theme_.data().colorScheme().warning;
    QPainter painter(this);
    const QRectF icon(0, (height() - style_.holdIconSize) / 2.0, style_.holdIconSize, style_.holdIconSize);
    VexoIcon::paint(painter, icon, VexoIcon::holdTimer, style_.holdIconSize, warning);
    painter.setFont(textFont());
    painter.setPen(warning);
    painter.drawText(rect().adjusted(style_.holdIconSize + style_.holdGap, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- CallActiveBar

CallActiveBar::CallActiveBar(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    animation_ = std::make_unique<VexoAnimation>(async::Scheduler::current(), style_.lookDuration,
                                                 VexoCurve::easeOutCubic, [this] { update(); });
}

double CallActiveBar::scale() const {
    if (!animation_->isRunning()) return target_;
    return from_ + (target_ - from_) * animation_->value();
}

void CallActiveBar::setTarget(double target, bool animated) {
    if (target == target_) return;
    from_ = scale();
    target_ = target;
    if (animated) {
        animation_->start();
    } else {
        animation_->stop();
        from_ = target_;
    }
    update();
}

bool CallActiveBar::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void CallActiveBar::paintEvent(QPaintEvent *) {
    const double shown = scale();
    if (shown <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double barHeight = height() * shown;
    const QRectF bar(0, (height() - barHeight) / 2, width(), barHeight);
    QPainterPath path;
    path.addRoundedRect(bar, width() / 2.0, width() / 2.0);
    painter.fillPath(path, theme_.data().colorScheme().accent);
}

// ---- CallCardActionButton

CallCardActionButton::CallCardActionButton(QWidget *parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    fade_ = std::make_unique<VexoAnimation>(async::Scheduler::current(), style_.hoverDuration,
                                            VexoCurve::easeOut, [this] { update(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) invokeCallback(action_);
    });
}

void CallCardActionButton::setAction(std::function<void()> action) {
    const bool wasInteractive = isInteractive();
    const double before = hoverOpacity();
    action_ = std::move(action);
    if (isInteractive() == wasInteractive) return;
    if (isInteractive()) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
    fadeFrom(before);
}

double CallCardActionButton::hoverOpacity() const {
    const double target = hovered_ && isInteractive() ? 1.0 : 0.0;
    if (!fade_->isRunning()) return target;
    return from_ + (target - from_) * fade_->value();
}

void CallCardActionButton::fadeFrom(double opacity) {
    from_ = opacity;
    fade_->start();
    update();
}

void CallCardActionButton::enterEvent(QEnterEvent *event) {
    QAbstractButton::enterEvent(event);
    const double before = hoverOpacity();
    hovered_ = true;
    fadeFrom(before);
}

void CallCardActionButton::leaveEvent(QEvent *event) {
    QAbstractButton::leaveEvent(event);
    const double before = hoverOpacity();
    hovered_ = false;
    fadeFrom(before);
}

bool CallCardActionButton::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QAbstractButton::event(event);
}

void CallCardActionButton::paintEvent(QPaintEvent *) {
    const double opacity = hoverOpacity() * style_.hoverOpacity;
    if (opacity <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rounded on the left only: the right edge meets the menu strip.
    const QRectF box = QRectF(rect());
    const double r = style_.hoverRadius;
    QPainterPath path;
    path.moveTo(box.right(), box.top());
    path.lineTo(box.right(), box.bottom());
    path.lineTo(box.left() + r, box.bottom());
    path.arcTo(QRectF(box.left(), box.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
    path.lineTo(box.left(), box.top() + r);
    path.arcTo(QRectF(box.left(), box.top(), 2 * r, 2 * r), 180, -90);
    path.closeSubpath();
    QColor tint = theme_.data().colorScheme().surfaceHover;
    tint.setAlphaF(static_cast<float>(tint.alphaF() * opacity));
    painter.fillPath(path, tint);
}

// ---- CallContextMenu

CallContextMenu::CallContextMenu(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    button_ = new VexoIconButton({.glyph = VexoIcon::more,
                                  .iconSize = style_.menuIconSize,
                                  .onPressed = [this] { open(); },
                                  .size = style_.menuButtonSize},
                                 this);
    setFixedSize(style_.menuButtonSize, style_.menuButtonSize);
    setProps(props_);
}

CallContextMenu::~CallContextMenu() = default;

void CallContextMenu::setProps(Props props) {
    props_ = std::move(props);
    VexoIconButton::Props buttonProps = button_->props();
    buttonProps.key = QStringLiteral("vexo-call-card-menu-") + props_.card.callId.value();
    button_->setProps(std::move(buttonProps));
    // The button shows a glyph and no tooltip; to assistive technology it names its call.
    button_->setAccessibleName(QStringLiteral("Меню вызова: ") + props_.card.title);
}

void CallContextMenu::open() {
    if (flyout_.isOpen()) return;
    flyout_
        .show<bool>(button_, [this] { return makeMenu(); }, {.placement = VexoFlyoutPlacement::bottomRight})
        .ignore();
}

QWidget *CallContextMenu::makeMenu() {
    const QString id = props_.card.callId.value();
    // Each entry is built in its place in the list: GCC 12 at -O2 takes a finished entry's move into
    // the variant for a read of uninitialised memory.
    std::vector<VexoMenuItem> items;
    items.reserve(4);
    const auto entry = [&items]() -> VexoMenuEntry & {
        return std::get<VexoMenuEntry>(items.emplace_back(std::in_place_type<VexoMenuEntry>));
    };
    if (auto number = props_.card.displayNumber()) {
        VexoMenuEntry &copyNumber = entry();
        copyNumber.text = QStringLiteral("Копировать номер");
        copyNumber.leading = [] { return new VexoGlyph({.glyph = VexoIcon::copy, .size = 14}); };
        copyNumber.key = QStringLiteral("vexo-call-copy-number-") + id;
        copyNumber.onChosen = [this, number = *number] { copy(number); };
    }
    VexoMenuEntry &copyCard = entry();
    copyCard.text = QStringLiteral("Копировать карточку");
    copyCard.leading = [] { return new VexoGlyph({.glyph = VexoIcon::copy, .size = 14}); };
    copyCard.key = QStringLiteral("vexo-call-copy-card-") + id;
    copyCard.onChosen = [this, text = props_.card.copyText()] { copy(text); };
    if (props_.onHangup) {
        items.emplace_back(std::in_place_type<VexoMenuSeparator>);
        VexoMenuEntry &hangUp = entry();
        hangUp.text = QStringLiteral("Завершить");
        hangUp.leading = [this] {
            return new VexoGlyph(
                {.glyph = VexoIcon::callEnd, .size = 14, .color = VexoTheme::of(this).colorScheme().danger});
        };
        hangUp.key = QStringLiteral("vexo-call-hangup-") + id;
        hangUp.onChosen = [this, hangup = props_.onHangup] {
            // The hang-up runs on its own; the menu goes now rather than when it ends.
            flyout_.close(true);
            hangup();
        };
    }
    return new VexoMenuFlyout({.items = std::move(items), .padding = {4, 4, 4, 4}});
}

void CallContextMenu::copy(const QString &text) {
    QGuiApplication::clipboard()->setText(text);
    flyout_.close(true);
}

// ---- CallCard

CallCard::CallCard(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    lookAnimation_ = std::make_unique<VexoAnimation>(async::Scheduler::current(), style_.lookDuration,
                                                     VexoCurve::easeOutCubic, [this] { update(); });
    shadowEffect_ = new VexoShadowEffect(this);
    setGraphicsEffect(shadowEffect_);

    action_ = new CallCardActionButton(this);
    content_ = new QWidget(this);
    content_->setAttribute(Qt::WA_TransparentForMouseEvents);
    context_ = new CallCardText(content_);
    pill_ = new CallStatePill(content_);
    spinner_ = new VexoProgressRing({.size = style_.spinnerSize, .stroke = style_.spinnerStroke}, content_);
    titleRow_ = new QWidget(content_);
    title_ = new CallCardText(titleRow_);
    secondary_ = new CallCardText(content_);
    transfer_ = new CallCardText(content_);
    bar_ = new CallActiveBar(this);
    menu_ = new CallContextMenu({.card = props_.card}, this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    applyProps(false);
}

void CallCard::setProps(Props props) {
    props_ = std::move(props);
    applyProps(true);
}

QString CallCard::keyed(const char *prefix) const {
    return QString::fromLatin1(prefix) + props_.card.callId.value();
}

CallCard::Look CallCard::targetLook() const {
    const VexoColorScheme &scheme = theme_.data().colorScheme();
    const CallCardFlags flags = callCardFlags(props_.card);
    if (flags.activeLook) return {scheme.accentSoft, scheme.accent};
    if (flags.holdLook) return {scheme.surfaceSunken, scheme.border};
    return {scheme.surface, scheme.border};
}

QColor CallCard::backgroundColor() const {
    if (!lookAnimation_->isRunning()) return toLook_.background;
    return mixed(fromLook_.background, toLook_.background, lookAnimation_->value());
}

QColor CallCard::borderColor() const {
    if (!lookAnimation_->isRunning()) return toLook_.border;
    return mixed(fromLook_.border, toLook_.border, lookAnimation_->value());
}

const VexoShadowList &CallCard::shadow() const {
    return shadowEffect_->shadow();
}

void CallCard::applyProps(bool animated) {
    const VexoCallCardSnapshot &card = props_.card;
    appliedTheme_ = &theme_.data();
    const VexoColorScheme &scheme = appliedTheme_->colorScheme();
    const CallCardFlags flags = callCardFlags(card);
    setObjectName(keyed("vexo-call-card-"));

    const Look target = targetLook();
    if (target != toLook_) {
        fromLook_ = Look{backgroundColor(), borderColor()};
        toLook_ = target;
        if (animated) {
            lookAnimation_->start();
        } else {
            lookAnimation_->stop();
        }
    }
    shadowEffect_->setShadow(flags.activeLook ? theme_.data().shadows().low : style_.restingShadow,
                             style_.radius);

    const QString contextLine = callCardContextLine(card);
    context_->setText(contextLine);
    context_->setLook(style_.contextSize, QFont::Normal, scheme.textSecondary);
    pill_->setText(card.remotelyHeld ? QStringLiteral("Удержание другой стороной")
                                     : QStringLiteral("Удержание"));
    pill_->setVisible(flags.holdLook && !flags.holdTransition);
    spinner_->setProps({.size = style_.spinnerSize,
                        .stroke = style_.spinnerStroke,
                        .color = scheme.warning,
                        .trackColor = scheme.warningSoft,
                        .key = keyed("vexo-call-hold-pending-")});
    spinner_->setAccessibleName(card.state == CallState::resuming
                                    ? QStringLiteral("Ожидание снятия с удержания")
                                    : QStringLiteral("Ожидание удержания"));
    spinner_->setVisible(flags.holdLook && flags.holdTransition);

    titleRow_->setObjectName(keyed("vexo-call-title-row-"));
    title_->setText(card.title);
    title_->setLook(style_.titleSize, QFont::DemiBold, scheme.textPrimary);
    if (auto holdStart = props_.timing.holdStartOf(card.callId)) {
        CallHoldElapsed::Props holdProps{
            .startedAt = *holdStart, .clock = props_.clock, .key = keyed("vexo-call-hold-elapsed-")};
        if (holdElapsed_ == nullptr) {
            holdElapsed_ = new CallHoldElapsed(std::move(holdProps), titleRow_);
            holdElapsed_->show();
        } else {
            holdElapsed_->setProps(std::move(holdProps));
        }
    } else if (holdElapsed_ != nullptr) {
        delete holdElapsed_;
        holdElapsed_ = nullptr;
    }

    const QString secondaryLine = card.secondaryLine();
    secondary_->setText(secondaryLine);
    secondary_->setLook(style_.secondarySize, QFont::Normal, scheme.textSecondary);
    secondary_->setVisible(!secondaryLine.isEmpty());

    const std::optional<QString> transferLabel = callCardTransferLabel(card);
    transfer_->setObjectName(keyed("vexo-call-transfer-from-"));
    transfer_->setText(transferLabel ? QStringLiteral("Перевод от ") + *transferLabel : QString());
    transfer_->setLook(style_.transferSize, QFont::Normal, scheme.textMuted);
    transfer_->setVisible(transferLabel.has_value());

    bar_->setObjectName(keyed("vexo-call-active-indicator-"));
    bar_->setTarget(flags.activeLook ? 1.0 : 0.0, animated);

    action_->setObjectName(keyed("vexo-call-card-action-"));
    action_->setAction(flags.interactive ? props_.onActivate : std::function<void()>());
    QStringList spoken{contextLine, card.title};
    if (!secondaryLine.isEmpty()) spoken << secondaryLine;
    action_->setAccessibleName(spoken.join(QLatin1Char(' ')));

    menu_->setProps({.card = card, .onHangup = card.canHangup ? props_.onHangup : std::function<void()>()});

    updateGeometry();
    arrange();
    update();
}

int CallCard::heightForWidth(int) const {
    const auto lineHeight = [](const QWidget *widget) { return widget->sizeHint().height(); };
    int height = style_.paddingTop + style_.firstRowHeight + style_.rowGap + lineHeight(title_);
    if (!secondary_->isHidden()) height += style_.rowGap + lineHeight(secondary_);
    if (!transfer_->isHidden()) height += style_.rowGap + lineHeight(transfer_);
    return height + style_.paddingBottom;
}

QSize CallCard::sizeHint() const {
    return {240, heightForWidth(240)};
}

QSize CallCard::minimumSizeHint() const {
    return {style_.menuStrip * 3, heightForWidth(style_.menuStrip * 3)};
}

void CallCard::arrange() {
    const int w = width();
    const int h = height();
    action_->setGeometry(0, 0, std::max(0, w - style_.menuStrip), h);
    menu_->move(w - style_.menuStrip + (style_.menuStrip - style_.menuButtonSize) / 2, style_.menuTop);
    bar_->setGeometry(0, style_.barInset, style_.barWidth, std::max(0, h - 2 * style_.barInset));

    const int left = style_.paddingLeft;
    const int contentWidth = std::max(0, w - style_.menuStrip - left);
    content_->setGeometry(left, style_.paddingTop, contentWidth, std::max(0, h - style_.paddingTop));

    // First row: the context line takes what the pill or spinner leaves.
    int trailing = 0;
    QWidget *badge = !pill_->isHidden()      ? static_cast<QWidget *>(pill_)
                     : !spinner_->isHidden() ? spinner_
                                             : nullptr;
    if (badge != nullptr) {
        const QSize size = badge->sizeHint();
        trailing = size.width() + style_.titleGap;
        const int contextWidth = std::min(context_->sizeHint().width(), contentWidth - trailing);
        badge->setGeometry(std::max(0, contextWidth) + style_.titleGap,
                           (style_.firstRowHeight - size.height()) / 2, size.width(), size.height());
    }
    context_->setGeometry(0, 0, std::max(0, contentWidth - trailing), style_.firstRowHeight);
    if (badge != nullptr)
        context_->resize(std::min(context_->sizeHint().width(), std::max(0, contentWidth - trailing)),
                         style_.firstRowHeight);

    int y = style_.firstRowHeight + style_.rowGap;
    const int titleHeight = title_->sizeHint().height();
    titleRow_->setGeometry(0, y, contentWidth, titleHeight);
    int holdWidth = 0;
    if (holdElapsed_ != nullptr) {
        const QSize size = holdElapsed_->sizeHint();
        holdWidth = size.width() + style_.titleGap;
        const int titleWidth = std::min(title_->sizeHint().width(), std::max(0, contentWidth - holdWidth));
        holdElapsed_->setGeometry(titleWidth + style_.titleGap, (titleHeight - size.height()) / 2,
                                  size.width(), size.height());
        title_->setGeometry(0, 0, titleWidth, titleHeight);
    } else {
        title_->setGeometry(0, 0, contentWidth, titleHeight);
    }
    y += titleHeight;
    for (CallCardText *line : {secondary_, transfer_}) {
        if (line->isHidden()) continue;
        y += style_.rowGap;
        const int lineHeight = line->sizeHint().height();
        line->setGeometry(0, y, contentWidth, lineHeight);
        y += lineHeight;
    }
    menu_->raise();
}

bool CallCard::event(QEvent *event) {
    // A card built before its subtree went into a scope hears of it by no event of its own: the
    // looks are taken again when it is shown under another theme than they came from.
    const bool shownUnderAnotherTheme = event->type() == QEvent::Show && &theme_.data() != appliedTheme_;
    if (theme_.refreshOn(event) || shownUnderAnotherTheme) {
        toLook_ = {};
        applyProps(false);
    }
    return QWidget::event(event);
}

void CallCard::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

void CallCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double inset = style_.borderWidth / 2.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath frame;
    frame.addRoundedRect(box, style_.radius, style_.radius);
    painter.fillPath(frame, backgroundColor());
    painter.setPen(QPen(borderColor(), style_.borderWidth));
    painter.drawPath(frame);
}

}  // namespace vexo
