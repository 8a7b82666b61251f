#include "vexo_notifications/views/vexo_notification_toast.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_shadow_effect.h"

namespace vexo::notification_views {
namespace {

const QString kToastKey = QStringLiteral("vexo-notification-toast-");

QString positionKey(VexoNotificationToastPosition position) {
    return position == VexoNotificationToastPosition::top
               ? QStringLiteral("vexo-notification-toast-position-top")
               : QStringLiteral("vexo-notification-toast-position-bottom");
}

int titleHeight(const VexoThemeData &theme) {
    return QFontMetrics(textStyle(theme, viewStyle().titleSize, QFont::DemiBold).font()).height();
}

// Paints the hover background of the close target, faded by the button's opacity, and the cross.
class CloseSurface : public QWidget {
public:
    explicit CloseSurface(ToastCloseButton *button) : QWidget(button), button_(button) {
        setObjectName(QStringLiteral("vexo-notification-toast-close-surface"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &style = viewStyle();
        const VexoThemeData &theme = VexoTheme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(button_->hoverOpacity());
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colorScheme().surfaceHover);
        painter.drawRoundedRect(rect(), theme.radii().control, theme.radii().control);
        painter.setOpacity(1);
        VexoIcon::paint(painter, rect(), VexoIcon::close, style.closeGlyph,
                        theme.colorScheme().textSecondary);
    }

private:
    ToastCloseButton *button_;
};

}  // namespace

// ----- ToastCloseButton

ToastCloseButton::ToastCloseButton(async::Scheduler &scheduler, std::function<void()> onPressed,
                                   QWidget *parent)
    : QAbstractButton(parent),
      onPressed_(std::move(onPressed)),
      surface_(new CloseSurface(this)),
      fade_(scheduler, viewStyle().hoverFade, VexoCurve::easeOut, [this] { surface_->update(); }) {
    setObjectName(QStringLiteral("vexo-notification-toast-close"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Закрыть"));
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] {
        const auto onPressed = onPressed_;
        invokeCallback(onPressed);
    });
}

QSize ToastCloseButton::sizeHint() const {
    return {viewStyle().closeTarget, viewStyle().closeTarget};
}

double ToastCloseButton::hoverOpacity() const {
    return fadeFrom_ + (fadeTo_ - fadeFrom_) * fade_.value();
}

bool ToastCloseButton::event(QEvent *event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        fadeFrom_ = hoverOpacity();
        fadeTo_ = event->type() == QEvent::Enter ? 1 : 0;
        fade_.start();
        surface_->update();
    }
    if (event->type() == QEvent::Resize) surface_->setGeometry(rect());
    return QAbstractButton::event(event);
}

// ----- ToastColumn

ToastColumn::ToastColumn(const VexoNotification &notification, Expansion expansion,
                         std::function<void()> onToggle, QWidget *parent)
    : QWidget(parent),
      notification_(notification),
      expansion_{!expansion.open, expansion.shown},
      onToggle_(std::move(onToggle)) {
    title_ = new TextLine(
        notification.title(),
        [](const VexoThemeData &theme) { return textStyle(theme, viewStyle().titleSize, QFont::DemiBold); },
        this);
    message_ = new NotificationMessage(notification, this);
    message_->setObjectName(QStringLiteral("vexo-notification-toast-message-marker"));
    setAutoFillBackground(false);
    setContent(notification, expansion);
}

void ToastColumn::setContent(const VexoNotification &notification, Expansion expansion) {
    const bool same = notification == notification_ && expansion == expansion_;
    notification_ = notification;
    expansion_ = expansion;
    if (same) return;
    title_->setText(notification.title());
    message_->setNotification(notification);
    if (notificationHasDetails(notification)) {
        auto props = detailsToggleProps(expansion.open, notification.severity(),
                                        [this] { invokeCallback(onToggle_); });
        if (!toggle_) {
            toggle_ = new LinkButton(std::move(props), this);
            toggle_->setObjectName(QStringLiteral("vexo-notification-toast-details"));
            toggle_->show();
        } else {
            toggle_->setProps(std::move(props));
        }
    } else if (toggle_) {
        delete toggle_;
        toggle_ = nullptr;
    }
    if (expansion.showsDetails() && notificationHasDetails(notification)) {
        if (!details_) {
            details_ =
                new InlineDetails(notification, QStringLiteral("vexo-notification-toast-copy-details"), this);
            details_->setObjectName(QStringLiteral("vexo-notification-toast-inline-details"));
            details_->show();
        } else {
            details_->setNotification(notification);
        }
    } else if (details_) {
        delete details_;
        details_ = nullptr;
    }
    place();
}

int ToastColumn::heightFor(const VexoNotification &notification, Expansion expansion, int width,
                           const VexoThemeData &theme) {
    const auto &style = viewStyle();
    int height =
        titleHeight(theme) + style.lineGap + NotificationMessage::heightFor(notification, width, theme);
    if (notificationHasDetails(notification)) {
        height += style.rowGap + style.linkHeight;
        height +=
            expansion.shownHeight(style.detailsGap + InlineDetails::heightFor(notification, width, theme));
    }
    return height;
}

void ToastColumn::resizeEvent(QResizeEvent *) {
    place();
}

void ToastColumn::place() {
    const auto &style = viewStyle();
    const VexoThemeData &theme = VexoTheme::of(this);
    const int w = width();
    int y = 0;
    const int title = titleHeight(theme);
    title_->setGeometry(0, y, w, title);
    y += title + style.lineGap;
    const int message = NotificationMessage::heightFor(notification_, w, theme);
    message_->setGeometry(0, y, w, message);
    y += message;
    if (toggle_) {
        y += style.rowGap;
        const QSize hint = toggle_->sizeHint();
        toggle_->setGeometry(0, y, std::min(w, hint.width()), style.linkHeight);
        y += style.linkHeight;
    }
    if (details_) {
        y += style.detailsGap;
        details_->setGeometry(0, y, w, InlineDetails::heightFor(notification_, w, theme));
    }
}

// ----- ToastCard

namespace {

int columnWidth(int cardWidth) {
    const auto &style = viewStyle();
    return std::max(1, cardWidth - 2 * style.toastPadding - style.toastIconSize - style.toastGap -
                           style.closeTarget - style.lineGap);
}

}  // namespace

ToastCard::ToastCard(const VexoNotification &notification, Expansion expansion, async::Scheduler &scheduler,
                     std::function<void()> onClose, std::function<void()> onToggle, QWidget *parent)
    : QWidget(parent), notification_(notification), expansion_(expansion) {
    setObjectName(QStringLiteral("vexo-notification-toast"));
    glyph_ = new SeverityGlyph(notification.severity(), viewStyle().toastIconSize, this);
    glyph_->setObjectName(QStringLiteral("vexo-notification-toast-severity-icon"));
    scroll_ = new ScrollBox(this);
    column_ = new ToastColumn(notification, expansion, std::move(onToggle));
    scroll_->setContent(column_);
    close_ = new ToastCloseButton(scheduler, std::move(onClose), this);
}

void ToastCard::setContent(const VexoNotification &notification, Expansion expansion) {
    notification_ = notification;
    expansion_ = expansion;
    glyph_->setSeverity(notification.severity());
    column_->setContent(notification, expansion);
    resizeEvent(nullptr);
    update();
}

int ToastCard::heightFor(const VexoNotification &notification, Expansion expansion, int width,
                         const VexoThemeData &theme) {
    const auto &style = viewStyle();
    return 2 * style.toastPadding +
           std::max(style.closeTarget,
                    ToastColumn::heightFor(notification, expansion, columnWidth(width), theme));
}

void ToastCard::resizeEvent(QResizeEvent *) {
    const auto &style = viewStyle();
    const VexoThemeData &theme = VexoTheme::of(this);
    const int pad = style.toastPadding;
    glyph_->setGeometry(pad, pad + (titleHeight(theme) - style.toastIconSize) / 2, style.toastIconSize,
                        style.toastIconSize);
    const int columnX = pad + style.toastIconSize + style.toastGap;
    const int columnW = columnWidth(width());
    // A column taller than the card scrolls inside it.
    scroll_->setGeometry(columnX, pad, columnW, std::max(0, height() - 2 * pad));
    scroll_->setContentHeight(ToastColumn::heightFor(notification_, expansion_, columnW, theme));
    close_->move(width() - pad + style.lineGap - style.closeTarget, pad - style.lineGap);
}

void ToastCard::paintEvent(QPaintEvent *) {
    const VexoThemeData &theme = VexoTheme::of(this);
    const qreal radius = viewStyle().toastRadius;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(theme.colorScheme().border);
    painter.setBrush(theme.colorScheme().surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// ----- NotificationToast

namespace {

// A container that fills its parent and holds one child filling it, each a keyed level of the toast.
class FillBox : public QWidget {
public:
    FillBox(const QString &key, QWidget *parent) : QWidget(parent) { setObjectName(key); }

protected:
    void resizeEvent(QResizeEvent *) override {
        for (QObject *child : children()) {
            if (auto *widget = qobject_cast<QWidget *>(child)) widget->setGeometry(rect());
        }
    }
};

}  // namespace

NotificationToast::NotificationToast(const VexoNotification &notification, bool expanded,
                                     async::Scheduler &scheduler, Callbacks callbacks, QWidget *parent)
    : QWidget(parent),
      notification_(notification),
      expanded_(expanded),
      callbacks_(std::move(callbacks)),
      position_(notificationToastPosition(notification.severity())),
      positionBox_(new FillBox(positionKey(position_), this)),
      motion_(new FillBox(QStringLiteral("vexo-notification-toast-motion"), positionBox_)),
      card_(new ToastCard(
          notification, Expansion::settled(expanded), scheduler,
          [this] { invokeCallback(callbacks_.onClose); }, [this] { toggleDetails(); }, motion_)),
      scheduler_(scheduler),
      reveal_(scheduler, viewStyle().detailsReveal, VexoCurve::easeInOut, expanded ? 1 : 0, [this] {
          card_->setContent(notification_, expansion());
          place();
      }) {
    setObjectName(kToastKey + notification.id());
    shadow_ = new VexoShadowEffect(this);
    setGraphicsEffect(shadow_);
}

void NotificationToast::setContent(const VexoNotification &notification, bool expanded) {
    notification_ = notification;
    expanded_ = expanded;
    reveal_.moveTo(expanded ? 1 : 0);
    card_->setContent(notification, expansion());
    place();
}

void NotificationToast::resizeEvent(QResizeEvent *) {
    positionBox_->setGeometry(rect());
}

void NotificationToast::setArea(QSize area) {
    area_ = area;
    place();
}

void NotificationToast::enter() {
    leaving_ = false;
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (to_ == 0 && motionAnimation_) return;  // already entering or in place
    animateTo(0, viewStyle().toastEntry, VexoCurve::elasticOut);
}

void NotificationToast::leave() {
    leaving_ = true;
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    animateTo(1, viewStyle().toastExit, VexoCurve::linearToEaseOut);
}

double NotificationToast::offsetFraction() const {
    if (!motionAnimation_) return from_;
    return from_ + (to_ - from_) * motionAnimation_->value();
}

void NotificationToast::animateTo(double target, std::chrono::milliseconds duration, VexoCurve curve) {
    from_ = offsetFraction();
    to_ = target;
    motionAnimation_ = std::make_unique<VexoAnimation>(scheduler_, duration, curve, [this] { place(); });
    motionAnimation_->start();
    place();
}

void NotificationToast::toggleDetails() {
    expanded_ = !expanded_;
    reveal_.moveTo(expanded_ ? 1 : 0);
    card_->setContent(notification_, expansion());
    place();
    const QString id = notification_.id();
    const bool expanded = expanded_;
    const auto onDetails = callbacks_.onDetails;
    invokeCallback(onDetails, id, expanded);
}

void NotificationToast::place() {
    // The host may have moved into another theme since the last placement.
    const VexoShadowList &shadow = VexoTheme::of(this).shadows().medium;
    if (shadow_->shadow() != shadow) shadow_->setShadow(shadow, viewStyle().toastRadius);
    if (area_.isEmpty()) return;
    const int width = VexoNotificationLayout::toastWidth(area_);
    const int height = ToastCard::heightFor(notification_, expansion(), width, VexoTheme::of(this));
    const QRect rest = VexoNotificationLayout::toastRect(area_, height, position_);
    const int sign = position_ == VexoNotificationToastPosition::top ? -1 : 1;
    const int shift = static_cast<int>(std::lround(sign * offsetFraction() * rest.height()));
    setGeometry(rest.translated(0, shift));
}

}  // namespace vexo::notification_views
