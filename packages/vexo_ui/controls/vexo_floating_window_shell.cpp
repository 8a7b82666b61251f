#include "vexo_ui/controls/vexo_floating_window_shell.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_text_lines.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_shadow_effect.h"
#include "vexo_ui/foundation/vexo_text_style.h"

namespace vexo {

QString toString(VexoFloatingWindowTone tone) {
    switch (tone) {
        case VexoFloatingWindowTone::neutral:
            return QStringLiteral("VexoFloatingWindowTone.neutral");
        case VexoFloatingWindowTone::accent:
            return QStringLiteral("VexoFloatingWindowTone.accent");
        case VexoFloatingWindowTone::success:
            return QStringLiteral("VexoFloatingWindowTone.success");
        case VexoFloatingWindowTone::danger:
            return QStringLiteral("VexoFloatingWindowTone.danger");
    }
    return {};
}

// The title strip: drags anywhere on it move the shell.
class VexoFloatingWindowShell::Strip : public QWidget {
public:
    explicit Strip(VexoFloatingWindowShell *shell) : shell_(shell) {
        setCursor(Qt::OpenHandCursor);
        close_ = new VexoCloseButton({}, this);
    }
    VexoCloseButton *close() const { return close_; }

    void layoutClose() {
        const VexoFloatingWindowStyle &style = shell_->style_;
        const QSize size = close_->size();
        close_->move(width() - style.stripPaddingRight - size.width(), (height() - size.height()) / 2);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const VexoFloatingWindowStyle &style = shell_->style_;
        QPainter painter(this);
        painter.fillRect(rect(), shell_->stripFill());
        painter.fillRect(QRect(0, height() - style.dividerWidth, width(), style.dividerWidth),
                         shell_->theme().colorScheme().divider);
        const VexoTextStyle title{.pixelSize = style.titleSize, .weight = style.titleWeight};
        const int right = close_->x() - style.titleGap;
        painter.setPen(shell_->stripTextColor());
        vexoDrawTextLines(painter, QRect(style.stripPaddingLeft, 0, right - style.stripPaddingLeft, height()),
                          shell_->props_.title, title.font(), style.titleMaxLines);
    }
    void resizeEvent(QResizeEvent *) override { layoutClose(); }
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        dragging_ = true;
        last_ = event->globalPosition();
        setCursor(Qt::ClosedHandCursor);
    }
    void mouseMoveEvent(QMouseEvent *event) override {
        if (!dragging_) return QWidget::mouseMoveEvent(event);
        const QPointF delta = event->globalPosition() - last_;
        last_ = event->globalPosition();
        if (delta.isNull()) return;
        const auto onMove = shell_->props_.onMove;
        invokeCallback(onMove, delta);
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton || !dragging_) return QWidget::mouseReleaseEvent(event);
        dragging_ = false;
        setCursor(Qt::OpenHandCursor);
    }

private:
    VexoFloatingWindowShell *shell_;
    VexoCloseButton *close_;
    bool dragging_ = false;
    QPointF last_;
};

// The 1 px border, over the strip and the child, so that their square corners never cover it.
class VexoFloatingWindowShell::Outline : public QWidget {
public:
    explicit Outline(VexoFloatingWindowShell *shell, QWidget *parent) : QWidget(parent), shell_(shell) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const VexoThemeData &theme = shell_->theme();
        const qreal half = shell_->style_.borderWidth / 2.0;
        const qreal radius = theme.radii().large;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme.colorScheme().border, shell_->style_.borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), radius - half,
                                radius - half);
    }

private:
    VexoFloatingWindowShell *shell_;
};

class VexoFloatingWindowShell::Frame : public QWidget {
public:
    explicit Frame(VexoFloatingWindowShell *shell) : shell_(shell) {
        strip_ = new Strip(shell);
        strip_->setParent(this);
        outline_ = new Outline(shell, this);
    }
    Strip *strip() const { return strip_; }

    void place() {
        const VexoFloatingWindowStyle &style = shell_->style_;
        const int border = style.borderWidth;
        const int inner = width() - 2 * border;
        strip_->setGeometry(border, border, inner, style.stripHeight);
        if (QWidget *child = shell_->props_.child) {
            const int top = border + style.stripHeight;
            child->setGeometry(border, top, inner, std::max(0, height() - top - border));
        }
        outline_->setGeometry(rect());
        outline_->raise();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), shell_->theme().colorScheme().surface);
    }
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    VexoFloatingWindowShell *shell_;
    Strip *strip_;
    Outline *outline_;
};

VexoFloatingWindowShell::VexoFloatingWindowShell(Props props, const VexoThemeData &theme, QWidget *parent)
    : QWidget(parent), props_(std::move(props)), theme_(&theme) {
    setLayoutDirection(Qt::LeftToRight);
    frame_ = new Frame(this);
    scope_ = new VexoThemeScope(theme, frame_, this);
    auto *shadow = new VexoShadowEffect(this);
    shadow->setShadow(theme.shadows().high, theme.radii().large);
    shadow->setClipsSource(true);
    setGraphicsEffect(shadow);
    applyProps(nullptr);
}

void VexoFloatingWindowShell::setProps(Props props) {
    const Props previous = std::exchange(props_, std::move(props));
    applyProps(&previous);
}

void VexoFloatingWindowShell::applyProps(const Props *previous) {
    setObjectName(props_.key);
    setFixedSize(props_.size);
    if (previous != nullptr && previous->child != nullptr && previous->child != props_.child) {
        previous->child->deleteLater();
    }
    if (props_.child != nullptr) {
        props_.child->setParent(frame_);
        props_.child->show();
    }
    const auto onClose = props_.onClose;
    frame_->strip()->close()->setProps({.onPressed = onClose ? std::function<void()>([this] {
                                            const auto close = props_.onClose;
                                            invokeCallback(close);
                                        })
                                                             : std::function<void()>(),
                                        .tooltip = QStringLiteral("Закрыть"),
                                        .color = stripTextColor(),
                                        .key = props_.closeKey});
    frame_->strip()->layoutClose();
    scope_->setGeometry(rect());
    frame_->place();
    update();
    frame_->strip()->update();
}

void VexoFloatingWindowShell::place(const VexoFloatingWindowPlacement &placement) {
    const QSize size = placement.size.toSize();
    if (props_.size != size) {
        auto next = props_;
        next.size = size;
        setProps(std::move(next));
    }
    move(placement.offset.toPoint());
    raise();
}

QWidget *VexoFloatingWindowShell::strip() const {
    return frame_->strip();
}

VexoCloseButton *VexoFloatingWindowShell::closeButton() const {
    return frame_->strip()->close();
}

QColor VexoFloatingWindowShell::stripFill() const {
    const VexoColorScheme &colors = theme_->colorScheme();
    switch (props_.tone) {
        case VexoFloatingWindowTone::neutral:
            return colors.surfaceSunken;
        case VexoFloatingWindowTone::accent:
            return colors.accentSoft;
        case VexoFloatingWindowTone::success:
            return colors.successSoft;
        case VexoFloatingWindowTone::danger:
            return colors.dangerSoft;
    }
    return colors.surfaceSunken;
}

QColor VexoFloatingWindowShell::stripTextColor() const {
    const VexoColorScheme &colors = theme_->colorScheme();
    switch (props_.tone) {
        case VexoFloatingWindowTone::neutral:
            return colors.textPrimary;
        case VexoFloatingWindowTone::accent:
            return colors.accent;
        case VexoFloatingWindowTone::success:
            return colors.success;
        case VexoFloatingWindowTone::danger:
            return colors.danger;
    }
    return colors.textPrimary;
}

void VexoFloatingWindowShell::resizeEvent(QResizeEvent *) {
    scope_->setGeometry(rect());
}

}  // namespace vexo
