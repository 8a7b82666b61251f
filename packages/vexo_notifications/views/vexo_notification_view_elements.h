#pragma once

// What the toast and the panel's cards are both made of: a line of text, the message
// with its accent or marker, the link-style buttons (the details toggle, copy), the inline details
// box and the severity glyph. Each paints from the theme where it stands, at every paint, so that a
// view moved into another theme scope follows it. Heights are pure functions of the notification,
// the width and the theme, so that a list can place cards it has not built.

#include <QAbstractButton>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "vexo_notifications/contracts/vexo_notification.h"
#include "vexo_notifications/views/vexo_notification_view_style.h"
#include "vexo_ui/foundation/vexo_animation.h"
#include "vexo_ui/foundation/vexo_text_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;

namespace vexo::notification_views {

const VexoNotificationViewStyle &viewStyle();

// Whether details are open, and how much of their height shows while they open or close.
struct Expansion {
    bool open = false;
    double shown = 0;  // 0 closed .. 1 open

    static Expansion settled(bool open) { return {open, open ? 1.0 : 0.0}; }
    bool showsDetails() const { return open || shown > 0; }
    // How much of a details height of `full` shows.
    int shownHeight(int full) const {
        return static_cast<int>(std::lround(full * std::clamp(shown, 0.0, 1.0)));
    }
    friend bool operator==(const Expansion &, const Expansion &) = default;
};

// A value moving from where it stands to a target along a curve, on the scheduler.
class Movement {
public:
    Movement(async::Scheduler &scheduler, std::chrono::milliseconds duration, VexoCurve curve, double value,
             std::function<void()> onTick)
        : animation_(scheduler, duration, curve, std::move(onTick)), from_(value), to_(value) {}

    double value() const { return from_ + (to_ - from_) * animation_.value(); }
    double target() const { return to_; }
    bool isRunning() const { return animation_.isRunning(); }
    void moveTo(double target) {
        if (target == to_) return;
        from_ = value();
        to_ = target;
        animation_.start();
    }

private:
    VexoAnimation animation_;
    double from_;
    double to_;
};

QColor severityColor(const VexoColorScheme &scheme, VexoNotificationSeverity severity);
char16_t severityGlyph(VexoNotificationSeverity severity);
// The theme's body style at another size and weight.
VexoTextStyle textStyle(const VexoThemeData &theme, int pixelSize, QFont::Weight weight = QFont::Normal,
                        std::optional<QColor> color = {});
// The 32-bit ARGB colour a notification carries.
QColor argbColor(quint32 argb);

// A clip around one content widget, which the wheel scrolls; while the content is taller than the
// box a thin thumb shows where the view lies.
class ScrollBox : public QWidget {
    Q_OBJECT
public:
    explicit ScrollBox(QWidget *parent = nullptr);
    // The box takes the content as its child.
    void setContent(QWidget *content);
    void setContentHeight(int height);
    int offset() const { return offset_; }
    int maximumOffset() const;
    void scrollTo(int offset);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void place();

    QWidget *content_ = nullptr;
    QWidget *thumb_;
    int contentHeight_ = 0;
    int offset_ = 0;
};

// One line of text, cut with an ellipsis, in the style the resolver gives for the theme in force.
class TextLine : public QWidget {
    Q_OBJECT
public:
    using Style = std::function<VexoTextStyle(const VexoThemeData &)>;
    TextLine(QString text, Style style, QWidget *parent = nullptr);

    const QString &text() const { return text_; }
    void setText(const QString &text);
    int lineHeight() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString text_;
    Style style_;
};

// The message: at most three lines with an ellipsis; the accent's text in semibold and its colour at
// its first occurrence, or else the marker circle before the plain message.
class NotificationMessage : public QWidget {
    Q_OBJECT
public:
    explicit NotificationMessage(const VexoNotification &notification, QWidget *parent = nullptr);

    void setNotification(const VexoNotification &notification);
    const QString &text() const { return notification_.message(); }
    static int heightFor(const VexoNotification &notification, int width, const VexoThemeData &theme);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    VexoNotification notification_;
};

// A button that reads as a link: a text and a glyph in the severity's colour of the theme where it
// stands, the glyph before or after the text.
class LinkButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Props {
        QString text;
        char16_t glyph = 0;
        bool glyphAfter = false;
        VexoNotificationSeverity severity = VexoNotificationSeverity::information;
        std::function<void()> onPressed = {};
    };
    explicit LinkButton(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *) override;

private:
    Props props_;
    bool hovered_ = false;
};

// "Подробнее" with a down chevron while closed, "Скрыть" with an up one while open.
LinkButton::Props detailsToggleProps(bool expanded, VexoNotificationSeverity severity,
                                     std::function<void()> onPressed);

// The details in a bordered box of at most 220 that scrolls, its text selectable, and "Скопировать"
// below at the right, which puts the same text on the clipboard.
class InlineDetails : public QWidget {
    Q_OBJECT
public:
    InlineDetails(const VexoNotification &notification, const QString &copyKey, QWidget *parent = nullptr);

    void setNotification(const VexoNotification &notification);
    QString text() const;
    static int heightFor(const VexoNotification &notification, int width, const VexoThemeData &theme);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void applyTheme();

    VexoNotification notification_;
    ScrollBox *scroll_;
    QLabel *label_;
    LinkButton *copy_;
    VexoThemeCache theme_{this};
};

// The severity's glyph in its colour.
class SeverityGlyph : public QWidget {
    Q_OBJECT
public:
    SeverityGlyph(VexoNotificationSeverity severity, int size, QWidget *parent = nullptr);
    void setSeverity(VexoNotificationSeverity severity);
    VexoNotificationSeverity severity() const { return severity_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    VexoNotificationSeverity severity_;
    int size_;
};

}  // namespace vexo::notification_views
