#include "vexo_notifications/views/vexo_notification_button.h"

#include <QPainter>

#include "vexo_notifications/views/vexo_notification_view_elements.h"
#include "vexo_notifications/views/vexo_notification_view_texts.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {
namespace {

using notification_views::textStyle;
using notification_views::viewStyle;

// White bold count on the danger colour, ringed in the surface colour so that it stands off the
// bell beneath.
class Badge : public QWidget {
public:
    explicit Badge(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("vexo-notification-badge"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        text_ = new notification_views::TextLine(
            QString(),
            [](const VexoThemeData &theme) {
                return textStyle(theme, viewStyle().badgeTextSize, QFont::Bold, viewStyle().badgeText);
            },
            this);
        text_->setObjectName(QStringLiteral("vexo-notification-badge-text"));
        text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setText(const QString &text) {
        text_->setText(text);
        const auto &style = viewStyle();
        const int width =
            std::max(style.badgeMinimumWidth, text_->sizeHint().width() + 2 * style.badgePadding);
        resize(width, style.badgeHeight);
        const QSize hint = text_->sizeHint();
        text_->setGeometry((width - hint.width()) / 2, (style.badgeHeight - hint.height()) / 2, hint.width(),
                           hint.height());
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &style = viewStyle();
        const VexoColorScheme &scheme = VexoTheme::of(this).colorScheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = std::min<qreal>(style.badgeRadius, height() / 2.0);
        const qreal inset = style.badgeBorder / 2.0;
        painter.setPen(QPen(scheme.surface, style.badgeBorder));
        painter.setBrush(scheme.danger);
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
    }

private:
    notification_views::TextLine *text_;
};

}  // namespace

VexoNotificationButton::VexoNotificationButton(VexoNotificationCenter &center, std::function<void()> action,
                                               QWidget *parent)
    : QWidget(parent) {
    const auto &style = viewStyle();
    bell_ = new VexoIconButton({.glyph = VexoIcon::bell,
                                .iconSize = style.bellGlyph,
                                .tooltip = QStringLiteral("Уведомления"),
                                .onPressed = std::move(action),
                                .size = style.bellArea,
                                .key = QStringLiteral("vexo-notification-button")},
                               this);
    // The badge overhangs the bell's top-right corner, so the area grows by the overhang there.
    bell_->setGeometry(0, style.badgeOverhang, style.bellArea, style.bellArea);
    setFixedSize(sizeHint());
    snapshots_ = center.snapshots().listen(
        [this](const VexoNotificationSnapshot &snapshot) { showSnapshot(snapshot); });
    showSnapshot(center.snapshot());
}

VexoNotificationButton::~VexoNotificationButton() = default;

QSize VexoNotificationButton::sizeHint() const {
    const auto &style = viewStyle();
    return {style.bellArea + style.badgeOverhang, style.bellArea + style.badgeOverhang};
}

void VexoNotificationButton::showSnapshot(const VexoNotificationSnapshot &snapshot) {
    const auto text = notificationBadgeText(snapshot.unreadCount());
    if (!text) {
        delete badge_;
        badge_ = nullptr;
        return;
    }
    if (!badge_) {
        badge_ = new Badge(this);
        badge_->show();
    }
    static_cast<Badge *>(badge_)->setText(*text);
    badge_->move(width() - badge_->width(), 0);
    badge_->raise();
}

}  // namespace vexo
