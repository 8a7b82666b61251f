#include "vexo_notifications/views/vexo_notification_panel.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "vexo_notifications/center/vexo_notification_report_formatter.h"
#include "vexo_notifications/views/vexo_notification_view_texts.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {
namespace notification_views {
namespace {

const QString kCardKey = QStringLiteral("vexo-notification-card-");

VexoTextStyle titleStyle(const VexoThemeData &theme) {
    return textStyle(theme, viewStyle().titleSize, QFont::DemiBold);
}

VexoTextStyle metaStyle(const VexoThemeData &theme) {
    return textStyle(theme, viewStyle().metaSize, QFont::Normal, theme.colorScheme().textSecondary);
}

int lineHeight(const VexoTextStyle &style) {
    return QFontMetrics(style.font()).height();
}

// The severity-coloured bar at a card's left.
class AccentBar : public QWidget {
public:
    AccentBar(VexoNotificationSeverity severity, QWidget *parent) : QWidget(parent), severity_(severity) {}
    void setSeverity(VexoNotificationSeverity severity) {
        severity_ = severity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const qreal radius = viewStyle().barRadius;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(severityColor(VexoTheme::of(this).colorScheme(), severity_));
        painter.drawRoundedRect(rect(), radius, radius);
    }

private:
    VexoNotificationSeverity severity_;
};

// The bell and "Нет уведомлений", centred.
class EmptyList : public QWidget {
public:
    explicit EmptyList(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("vexo-notification-empty"));
        text_ = new TextLine(
            QStringLiteral("Нет уведомлений"),
            [](const VexoThemeData &theme) {
                return textStyle(theme, viewStyle().emptyTitleSize, QFont::DemiBold,
                                 theme.colorScheme().textSecondary);
            },
            this);
    }

protected:
    void resizeEvent(QResizeEvent *) override {
        const auto &style = viewStyle();
        const QSize text = text_->sizeHint();
        const int top = (height() - style.emptyBellSize - style.detailsGap - text.height()) / 2;
        text_->setGeometry((width() - text.width()) / 2, top + style.emptyBellSize + style.detailsGap,
                           text.width(), text.height());
    }
    void paintEvent(QPaintEvent *) override {
        const auto &style = viewStyle();
        const QSize text = text_->sizeHint();
        const int top = (height() - style.emptyBellSize - style.detailsGap - text.height()) / 2;
        QPainter painter(this);
        VexoIcon::paint(
            painter,
            QRectF((width() - style.emptyBellSize) / 2.0, top, style.emptyBellSize, style.emptyBellSize),
            VexoIcon::bell, style.emptyBellSize, VexoTheme::of(this).colorScheme().textMuted);
    }

private:
    TextLine *text_;
};

}  // namespace

// ----- OccurrenceBadge

OccurrenceBadge::OccurrenceBadge(int count, async::Scheduler &scheduler, std::function<void()> onResize,
                                 QWidget *parent)
    : QWidget(parent),
      count_(count),
      onResize_(std::move(onResize)),
      fade_(scheduler, viewStyle().hoverFade, VexoCurve::easeOut, [this] { update(); }) {
    setObjectName(QStringLiteral("vexo-notification-occurrence-badge"));
    setAccessibleName(notificationOccurrenceText(count_));
}

void OccurrenceBadge::setCount(int count) {
    if (count == count_) return;
    count_ = count;
    setAccessibleName(notificationOccurrenceText(count_));
    updateGeometry();
    update();
    invokeCallback(onResize_);
}

QString OccurrenceBadge::shownText() const {
    return hovered_ ? notificationOccurrenceText(count_) : QStringLiteral("×") + QString::number(count_);
}

QSize OccurrenceBadge::sizeHint() const {
    const auto &style = viewStyle();
    const QFontMetrics metrics(textStyle(VexoTheme::of(this), style.occurrenceSize, QFont::DemiBold).font());
    return {metrics.horizontalAdvance(shownText()) + 2 * style.occurrencePadding, style.occurrenceHeight};
}

bool OccurrenceBadge::event(QEvent *event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        hovered_ = event->type() == QEvent::Enter;
        faded_ = true;
        fade_.start();
        updateGeometry();
        update();
        const auto onResize = onResize_;
        invokeCallback(onResize);
    }
    return QWidget::event(event);
}

void OccurrenceBadge::paintEvent(QPaintEvent *) {
    const auto &style = viewStyle();
    const VexoThemeData &theme = VexoTheme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.colorScheme().surfaceHover);
    const qreal radius = height() / 2.0;
    painter.drawRoundedRect(rect(), radius, radius);
    // The new text fades in after each change; before the first one it is simply there.
    painter.setOpacity(faded_ ? fade_.value() : 1.0);
    painter.setFont(textStyle(theme, style.occurrenceSize, QFont::DemiBold).font());
    painter.setPen(theme.colorScheme().textSecondary);
    painter.drawText(rect(), Qt::AlignCenter, shownText());
}

// ----- NotificationCard

NotificationCard::NotificationCard(const VexoNotification &notification, Expansion expansion,
                                   async::Scheduler &scheduler, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), notification_(notification), scheduler_(scheduler), callbacks_(std::move(callbacks)) {
    const QString &id = notification.id();
    setObjectName(kCardKey + id);
    setAccessibleName(notification.title());
    bar_ = new AccentBar(notification.severity(), this);
    bar_->setObjectName(QStringLiteral("vexo-notification-severity-accent-") + id);
    title_ = new TextLine(notification.title(), titleStyle, this);
    message_ = new NotificationMessage(notification, this);
    message_->setObjectName(QStringLiteral("vexo-notification-message-marker-") + id);
    meta_ = new TextLine(notificationMetaLine(notification), metaStyle, this);
    expansion_ = {!expansion.open, expansion.shown};  // so that the first setContent builds every child
    setContent(notification, expansion);
}

void NotificationCard::setContent(const VexoNotification &notification, Expansion expansion) {
    if (notification == notification_ && expansion == expansion_) return;
    notification_ = notification;
    expansion_ = expansion;
    const QString &id = notification.id();
    setAccessibleName(notification.title());
    static_cast<AccentBar *>(bar_)->setSeverity(notification.severity());
    title_->setText(notification.title());
    message_->setNotification(notification);
    meta_->setText(notificationMetaLine(notification));
    if (notification.occurrenceCount() > 1) {
        if (!badge_) {
            badge_ = new OccurrenceBadge(
                notification.occurrenceCount(), scheduler_, [this] { place(); }, this);
            badge_->show();
        }
        badge_->setCount(notification.occurrenceCount());
    } else if (badge_) {
        delete badge_;
        badge_ = nullptr;
    }
    const bool hasDetails = notificationHasDetails(notification);
    if (hasDetails) {
        auto props = detailsToggleProps(expansion.open, notification.severity(), [this] {
            const auto onToggle = callbacks_.onToggle;
            invokeCallback(onToggle, notification_.id());
        });
        if (!toggle_) {
            toggle_ = new LinkButton(std::move(props), this);
            toggle_->setObjectName(QStringLiteral("vexo-notification-details-") + id);
            toggle_->show();
        } else {
            toggle_->setProps(std::move(props));
        }
    } else if (toggle_) {
        delete toggle_;
        toggle_ = nullptr;
    }
    if (hasDetails && expansion.showsDetails()) {
        if (!details_) {
            details_ =
                new InlineDetails(notification, QStringLiteral("vexo-notification-copy-details-") + id, this);
            details_->setObjectName(QStringLiteral("vexo-notification-inline-details-") + id);
            details_->show();
        } else {
            details_->setNotification(notification);
        }
    } else if (details_) {
        delete details_;
        details_ = nullptr;
    }
    place();
    update();
}

namespace {

int textLeft() {
    const auto &style = viewStyle();
    return style.cardPadding + style.barWidth + style.cardGap;
}

}  // namespace

int NotificationCard::heightFor(const VexoNotification &notification, Expansion expansion, int width,
                                const VexoThemeData &theme) {
    const auto &style = viewStyle();
    const int textWidth = std::max(1, width - textLeft() - style.cardPadding);
    int y = style.cardPadding;
    int titleRow = lineHeight(titleStyle(theme));
    if (notification.occurrenceCount() > 1) titleRow = std::max(titleRow, style.occurrenceHeight);
    y += titleRow + style.lineGap + NotificationMessage::heightFor(notification, textWidth, theme);
    const bool hasDetails = notificationHasDetails(notification);
    y += style.rowGap + std::max(lineHeight(metaStyle(theme)), hasDetails ? style.linkHeight : 0);
    if (hasDetails)
        y += expansion.shownHeight(style.detailsGap +
                                   InlineDetails::heightFor(notification, textWidth, theme));
    y += style.cardPadding;
    return std::max(y, 2 * style.cardPadding + style.barHeight);
}

void NotificationCard::resizeEvent(QResizeEvent *) {
    place();
}

void NotificationCard::place() {
    const auto &style = viewStyle();
    const VexoThemeData &theme = VexoTheme::of(this);
    const int left = textLeft();
    const int textWidth = std::max(1, width() - left - style.cardPadding);
    bar_->setGeometry(style.cardPadding, style.cardPadding, style.barWidth, style.barHeight);
    int y = style.cardPadding;
    const int titleHeight = lineHeight(titleStyle(theme));
    const int titleRow = badge_ ? std::max(titleHeight, style.occurrenceHeight) : titleHeight;
    int titleWidth = textWidth;
    if (badge_) {
        const QSize badge = badge_->sizeHint();
        badge_->setGeometry(left + textWidth - badge.width(), y + (titleRow - badge.height()) / 2,
                            badge.width(), badge.height());
        titleWidth -= badge.width() + style.linkGap;
    }
    title_->setGeometry(left, y + (titleRow - titleHeight) / 2, std::max(0, titleWidth), titleHeight);
    y += titleRow + style.lineGap;
    const int message = NotificationMessage::heightFor(notification_, textWidth, theme);
    message_->setGeometry(left, y, textWidth, message);
    y += message + style.rowGap;
    const int metaHeight = lineHeight(metaStyle(theme));
    const int row = std::max(metaHeight, toggle_ ? style.linkHeight : 0);
    int metaWidth = textWidth;
    if (toggle_) {
        const QSize toggle = toggle_->sizeHint();
        toggle_->setGeometry(left + textWidth - toggle.width(), y + (row - style.linkHeight) / 2,
                             toggle.width(), style.linkHeight);
        metaWidth -= toggle.width() + style.linkGap;
    }
    meta_->setGeometry(left, y + (row - metaHeight) / 2, std::max(0, metaWidth), metaHeight);
    y += row;
    if (details_) {
        y += style.detailsGap;
        details_->setGeometry(left, y, textWidth, InlineDetails::heightFor(notification_, textWidth, theme));
    }
}

void NotificationCard::paintEvent(QPaintEvent *) {
    const VexoColorScheme &scheme = VexoTheme::of(this).colorScheme();
    const qreal radius = viewStyle().cardRadius;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool unread = !notification_.isRead();
    painter.setPen(unread ? severityColor(scheme, notification_.severity()) : scheme.border);
    painter.setBrush(unread ? scheme.surface : scheme.surfaceSunken);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// ----- NotificationList

NotificationList::NotificationList(VexoNotificationCenter &center, async::Scheduler &scheduler,
                                   QWidget *parent)
    : QWidget(parent),
      center_(center),
      scheduler_(scheduler),
      viewport_(new QWidget(this)),
      bar_(new QScrollBar(Qt::Vertical, this)) {
    setObjectName(QStringLiteral("vexo-notification-list"));
    bar_->setSingleStep(viewStyle().barHeight);
    bar_->hide();
    connect(bar_, &QScrollBar::valueChanged, this, [this] { placeCards(); });
}

void NotificationList::setNotifications(const std::vector<VexoNotification> &notifications) {
    notifications_ = notifications;
    QSet<QString> present;
    present.reserve(static_cast<qsizetype>(notifications_.size()));
    for (const VexoNotification &notification : notifications_) present.insert(notification.id());
    for (auto it = measured_.begin(); it != measured_.end();) {
        it = present.contains(it->first) ? std::next(it) : measured_.erase(it);
    }
    for (auto it = expanded_.begin(); it != expanded_.end();) {
        it = present.contains(*it) ? std::next(it) : expanded_.erase(it);
    }
    for (auto it = reveals_.begin(); it != reveals_.end();) {
        it = present.contains(it->first) ? std::next(it) : reveals_.erase(it);
    }
    relayout();
}

bool NotificationList::event(QEvent *event) {
    // Another theme may measure text differently.
    if (event->type() == VexoThemeChangeEvent::eventType()) {
        measured_.clear();
        relayout();
    }
    return QWidget::event(event);
}

void NotificationList::resizeEvent(QResizeEvent *) {
    relayout();
}

void NotificationList::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (stale_) relayout();
}

void NotificationList::wheelEvent(QWheelEvent *event) {
    if (bar_->maximum() == 0) {
        event->ignore();
        return;
    }
    // A notch of 120 moves three lines of about 20 pixels, as the toolkit's own lists do.
    bar_->setValue(bar_->value() - event->angleDelta().y() / 2);
    event->accept();
}

Expansion NotificationList::expansionOf(const QString &id) const {
    const bool open = expanded_.contains(id);
    const auto reveal = reveals_.find(id);
    return {open, reveal == reveals_.end() ? (open ? 1.0 : 0.0) : reveal->second->value()};
}

void NotificationList::toggle(const QString &id) {
    const bool opening = !expanded_.contains(id);
    if (opening) {
        expanded_.insert(id);
    } else {
        expanded_.remove(id);
    }
    auto &reveal = reveals_[id];
    if (!reveal) {
        reveal = std::make_unique<Movement>(scheduler_, viewStyle().detailsReveal, VexoCurve::easeInOut,
                                            opening ? 0 : 1, [this] { relayout(); });
    }
    reveal->moveTo(opening ? 1 : 0);
    relayout();
    if (opening) center_.markRead(id);
}

void NotificationList::relayout() {
    stale_ = !isVisible();
    if (stale_) return;
    const auto &style = viewStyle();
    const int barWidth = bar_->sizeHint().width();
    // The bar takes its width from the cards only when they overflow without it.
    int total = measure(width() - 2 * style.listMargin);
    const bool overflows = total > height();
    if (overflows) total = measure(width() - barWidth - 2 * style.listMargin);
    total_ = total;
    viewport_->setGeometry(0, 0, overflows ? width() - barWidth : width(), height());
    bar_->setGeometry(width() - barWidth, 0, barWidth, height());
    bar_->setVisible(overflows);
    bar_->setPageStep(std::max(1, height()));
    bar_->setRange(0, std::max(0, total_ - height()));
    placeCards();
}

int NotificationList::measure(int cardWidth) {
    const auto &style = viewStyle();
    const VexoThemeData &theme = VexoTheme::of(this);
    const int width = std::max(1, cardWidth);
    const auto count = notifications_.size();
    tops_.resize(count);
    heights_.resize(count);
    int y = style.listMargin;
    for (std::size_t i = 0; i < count; ++i) {
        const VexoNotification &notification = notifications_[i];
        const Expansion expansion = expansionOf(notification.id());
        auto it = measured_.find(notification.id());
        if (it == measured_.end() || it->second.width != width || !(it->second.expansion == expansion) ||
            !(it->second.notification == notification)) {
            const int height = NotificationCard::heightFor(notification, expansion, width, theme);
            it = measured_
                     .insert_or_assign(notification.id(), Measured{notification, expansion, width, height})
                     .first;
        }
        tops_[i] = y;
        heights_[i] = it->second.height;
        y += it->second.height + style.listSpacing;
    }
    return count == 0 ? 0 : y - style.listSpacing + style.listMargin;
}

void NotificationList::placeCards() {
    const auto &style = viewStyle();
    const int top = bar_->value();
    const int bottom = top + viewport_->height();
    const int width = std::max(1, viewport_->width() - 2 * style.listMargin);
    // The first card whose bottom lies below the top of the view.
    std::size_t first =
        static_cast<std::size_t>(std::upper_bound(tops_.begin(), tops_.end(), top) - tops_.begin());
    if (first > 0) --first;
    QHash<QString, NotificationCard *> shown;
    for (std::size_t i = first; i < notifications_.size() && tops_[i] < bottom; ++i) {
        if (tops_[i] + heights_[i] <= top) continue;
        const VexoNotification &notification = notifications_[i];
        const Expansion expansion = expansionOf(notification.id());
        NotificationCard *card = cards_.take(notification.id());
        if (card) {
            card->setContent(notification, expansion);
        } else {
            card = new NotificationCard(notification, expansion, scheduler_,
                                        {.onToggle = [this](const QString &id) { toggle(id); }}, viewport_);
        }
        card->setGeometry(style.listMargin, tops_[i] - top, width, heights_[i]);
        card->show();
        shown.insert(notification.id(), card);
    }
    // Cards that left the view go; a card may be the one whose press led here, so it goes later.
    for (NotificationCard *card : std::as_const(cards_)) {
        card->hide();
        card->setObjectName(QString());
        card->deleteLater();
    }
    cards_ = std::move(shown);
}

}  // namespace notification_views

// ----- VexoNotificationPanel

using notification_views::TextLine;
using notification_views::textStyle;
using notification_views::viewStyle;

VexoNotificationPanel::VexoNotificationPanel(VexoNotificationCenter &center, std::function<void()> onClose,
                                             async::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent), center_(center), onClose_(std::move(onClose)), scheduler_(scheduler) {
    setObjectName(QStringLiteral("vexo-notification-panel"));
    const auto &style = viewStyle();
    title_ = new TextLine(
        QStringLiteral("Уведомления"),
        [](const VexoThemeData &theme) {
            return textStyle(theme, viewStyle().panelTitleSize, QFont::DemiBold);
        },
        this);
    count_ = new TextLine(
        QString(),
        [](const VexoThemeData &theme) {
            return textStyle(theme, viewStyle().countLineSize, QFont::Normal,
                             theme.colorScheme().textSecondary);
        },
        this);
    count_->setObjectName(QStringLiteral("vexo-notification-panel-count"));
    const auto button = [&](char16_t glyph, const char *tooltip, const char *key) {
        return new VexoIconButton({.glyph = glyph,
                                   .iconSize = style.headerButtonGlyph,
                                   .tooltip = QString::fromUtf8(tooltip),
                                   .size = style.headerButtonSize,
                                   .key = QString::fromUtf8(key)},
                                  this);
    };
    copyAll_ = button(VexoIcon::copy, "Скопировать все уведомления", "vexo-notification-copy-all");
    markAllRead_ = button(VexoIcon::checkMark, "Отметить всё прочитанным", "vexo-notification-mark-all-read");
    clear_ = button(VexoIcon::deleteItem, "Очистить уведомления", "vexo-notification-clear");
    close_ = button(VexoIcon::close, "Закрыть", "vexo-notification-panel-close");
    auto closeProps = close_->props();
    closeProps.onPressed = [this] {
        const auto onClose = onClose_;
        invokeCallback(onClose);
    };
    close_->setProps(std::move(closeProps));
    list_ = new notification_views::NotificationList(center_, scheduler_, this);
    empty_ = new notification_views::EmptyList(this);
    snapshots_ = center_.snapshots().listen(
        [this](const VexoNotificationSnapshot &snapshot) { showSnapshot(snapshot); });
    showSnapshot(center_.snapshot());
}

VexoNotificationPanel::~VexoNotificationPanel() = default;

void VexoNotificationPanel::showSnapshot(const VexoNotificationSnapshot &snapshot) {
    const auto &notifications = snapshot.notifications();
    const qsizetype total = static_cast<qsizetype>(notifications.size());
    const qsizetype unread = snapshot.unreadCount();
    count_->setText(notificationCountLine(total, unread));
    const auto enable = [](VexoIconButton *button, bool enabled, std::function<void()> action) {
        auto props = button->props();
        props.onPressed = enabled ? std::move(action) : std::function<void()>{};
        button->setProps(std::move(props));
    };
    enable(copyAll_, total > 0, [this] {
        QGuiApplication::clipboard()->setText(
            VexoNotificationReportFormatter::format(center_.snapshot().notifications(), scheduler_.now()));
    });
    enable(markAllRead_, unread > 0, [this] { center_.markAllRead(); });
    enable(clear_, total > 0, [this] { center_.clear(); });
    list_->setVisible(total > 0);
    empty_->setVisible(total == 0);
    list_->setNotifications(notifications);
}

bool VexoNotificationPanel::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        place();
        update();
    }
    return QWidget::event(event);
}

void VexoNotificationPanel::resizeEvent(QResizeEvent *) {
    place();
}

void VexoNotificationPanel::place() {
    const auto &style = viewStyle();
    const int header = VexoNotificationLayout::panelHeaderHeight(1.0);
    const int pad = style.headerPadding;
    int x = width() - pad;
    for (VexoIconButton *button : {close_, clear_, markAllRead_, copyAll_}) {
        x -= style.headerButtonSize;
        button->setGeometry(x, (header - style.headerButtonSize) / 2, style.headerButtonSize,
                            style.headerButtonSize);
        x -= style.headerButtonGap;
    }
    const int textWidth = std::max(0, x - pad - style.headerButtonGap);
    const int titleHeight = title_->lineHeight();
    const int countHeight = count_->lineHeight();
    const int top = (header - titleHeight - countHeight) / 2;
    title_->setGeometry(pad, top, textWidth, titleHeight);
    count_->setGeometry(pad, top + titleHeight, textWidth, countHeight);
    const int body = header + style.dividerWidth;
    const QRect bodyRect(style.dividerWidth, body, std::max(0, width() - style.dividerWidth),
                         std::max(0, height() - body));
    list_->setGeometry(bodyRect);
    empty_->setGeometry(bodyRect);
}

void VexoNotificationPanel::paintEvent(QPaintEvent *) {
    const auto &style = viewStyle();
    const VexoColorScheme &scheme = theme_.data().colorScheme();
    QPainter painter(this);
    painter.fillRect(rect(), scheme.surface);
    painter.fillRect(QRect(0, 0, style.dividerWidth, height()), scheme.border);
    painter.fillRect(QRect(0, VexoNotificationLayout::panelHeaderHeight(1.0), width(), style.dividerWidth),
                     scheme.divider);
}

}  // namespace vexo
