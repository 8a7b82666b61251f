#include "vexo_ui/controls/vexo_refresh_bar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_text_lines.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_text_style.h"

namespace vexo {

namespace {

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString clockOf(const DateTime &local) {
    return twoDigits(local.hour()) + QLatin1Char(':') + twoDigits(local.minute()) + QLatin1Char(':') +
           twoDigits(local.second());
}

}  // namespace

// The time in the caption style made monospace, so that the figures do not jump at each refresh.
class VexoRefreshBar::TimeLabel : public QWidget {
public:
    explicit TimeLabel(const VexoRefreshBarStyle &style) : style_(style) {
        setObjectName(QStringLiteral("vexo-refresh-bar-timestamp"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    void setText(const QString &text) {
        if (text == text_) return;
        text_ = text;
        updateGeometry();
        update();
    }
    const QString &text() const { return text_; }
    // What assistive technology reads; each change is announced once, with a name-changed event,
    // since there is no live region to announce it.
    const QString &announced() const { return announced_; }
    void setAnnounced(const QString &announced) {
        if (announced == announced_) return;
        announced_ = announced;
        setToolTip(announced);
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    VexoTextStyle textStyle() const {
        const VexoThemeData &theme = theme_.data();
        return vexoMonospaceTextStyle(theme.toolkitTheme().typography().caption)
            .withColor(theme.colorScheme().textMuted);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(textStyle().font());
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))),
                static_cast<int>(std::ceil(metrics.height()))};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) {
            updateGeometry();
            update();
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        const VexoTextStyle style = textStyle();
        QPainter painter(this);
        painter.setPen(style.color);
        vexoDrawTextLines(painter, rect(), text_, style.font(), style_.labelMaxLines, Qt::AlignRight);
    }

private:
    const VexoRefreshBarStyle &style_;
    VexoThemeCache theme_{this};
    QString text_;
    QString announced_;
};

namespace {

class TimeLabelAccessible : public QAccessibleWidget {
public:
    explicit TimeLabelAccessible(QWidget *label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override;
};

}  // namespace

QString TimeLabelAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name)
        return static_cast<const VexoRefreshBar *>(widget()->parentWidget())->announcedText();
    return QAccessibleWidget::text(t);
}

QString VexoRefreshBar::timeText(const std::optional<DateTime> &at) {
    if (!at) return QStringLiteral("Не обновлялось");
    return clockOf(at->toLocal());
}

QString VexoRefreshBar::longText(const std::optional<DateTime> &at) {
    if (!at) return QStringLiteral("Не обновлялось");
    const DateTime local = at->toLocal();
    const QString date = twoDigits(local.day()) + QLatin1Char('.') + twoDigits(local.month()) +
                         QLatin1Char('.') + QStringLiteral("%1").arg(local.year(), 4, 10, QLatin1Char('0'));
    return QStringLiteral("Обновлено ") + date + QStringLiteral(" в ") + clockOf(local);
}

VexoRefreshBar::VexoRefreshBar(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory([](const QString &className, QObject *object) -> QAccessibleInterface * {
            // The label has no meta-object of its own, so it is asked for as a plain widget.
            if (className != QLatin1String("QWidget")) return nullptr;
            auto *label = dynamic_cast<TimeLabel *>(object);
            return label != nullptr ? new TimeLabelAccessible(label) : nullptr;
        });
        return true;
    }();
    Q_UNUSED(accessibleInstalled);
    setObjectName(QStringLiteral("vexo-refresh-bar"));
    setFixedHeight(style_.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    label_ = new TimeLabel(style_);
    button_ = new VexoIconButton({.glyph = VexoIcon::refresh,
                                  .iconSize = style_.glyphSize,
                                  .size = style_.buttonSize,
                                  .key = QStringLiteral("vexo-refresh-bar-button")});
    applyProps(nullptr);
}

QWidget *VexoRefreshBar::timestamp() const {
    return label_;
}

QString VexoRefreshBar::announcedText() const {
    return label_->announced();
}

void VexoRefreshBar::setProps(Props props) {
    const Props previous = std::exchange(props_, std::move(props));
    applyProps(&previous);
}

void VexoRefreshBar::applyProps(const Props *previous) {
    while (QLayoutItem *item = row_->takeAt(0)) delete item;
    if (previous != nullptr && previous->leading != nullptr && previous->leading != props_.leading) {
        previous->leading->deleteLater();
    }
    if (props_.leading != nullptr) {
        row_->addWidget(props_.leading, 1);
        row_->addSpacing(style_.gap);
    } else {
        row_->addStretch(1);
    }
    row_->addWidget(label_, 0, Qt::AlignVCenter);
    row_->addSpacing(style_.gap);
    row_->addWidget(button_, 0, Qt::AlignVCenter);

    label_->setText(timeText(props_.lastRefreshedAt));
    label_->setAnnounced(longText(props_.lastRefreshedAt));

    const bool wasRefreshing = previous != nullptr && previous->refreshing;
    if (props_.refreshing) {
        button_->setProps({.icon = wasRefreshing ? button_->props().icon
                                                 : new VexoProgressRing({.size = style_.ringSize,
                                                                         .stroke = style_.ringStroke}),
                           .iconSize = style_.glyphSize,
                           .tooltip = props_.refreshTooltip,
                           .size = style_.buttonSize,
                           .key = QStringLiteral("vexo-refresh-bar-button")});
    } else {
        button_->setProps({.glyph = VexoIcon::refresh,
                           .iconSize = style_.glyphSize,
                           .tooltip = props_.refreshTooltip,
                           .onPressed = props_.onRefresh ? std::function<void()>([this] {
                               const auto onRefresh = props_.onRefresh;
                               invokeCallback(onRefresh);
                           })
                                                         : std::function<void()>(),
                           .size = style_.buttonSize,
                           .key = QStringLiteral("vexo-refresh-bar-button")});
    }
}

}  // namespace vexo
