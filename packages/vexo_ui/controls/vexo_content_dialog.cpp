#include "vexo_ui/controls/vexo_content_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/foundation/vexo_overlay_layer.h"

namespace vexo {

namespace {

// The window under an open dialog, dimmed: it fills the overlay layer and follows its size.
class DialogBackdrop : public QWidget {
public:
    explicit DialogBackdrop(VexoOverlayLayer &layer) : QWidget(&layer) {
        setObjectName(VexoContentDialog::backdropKey);
        layer.installEventFilter(this);
        setGeometry(layer.rect());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), theme_.data().colorScheme().scrim);
    }

private:
    VexoThemeCache theme_{this};
};

}  // namespace

async::Future<bool> VexoContentDialog::ask(QWidget *parent, Props props) {
    auto *dialog = new VexoContentDialog(std::move(props), parent);
    async::Future<bool> answer = dialog->answer();
    dialog->open();
    return answer;
}

VexoContentDialog::VexoContentDialog(Props props, QWidget *parent)
    : QDialog(parent != nullptr ? parent->window() : nullptr), props_(std::move(props)) {
    setObjectName(props_.key);
    setWindowTitle(props_.title);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(style_.minimumWidth);
    setMaximumWidth(style_.maximumWidth);
    answer_ = completer_.future();

    auto *layout = new QVBoxLayout(this);
    const int inset = style_.padding + style_.borderWidth;
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(0);
    title_ = new QLabel(props_.title, this);
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    layout->addWidget(title_);
    layout->addSpacing(style_.titleGap);
    if (props_.content != nullptr) layout->addWidget(props_.content, 1);
    layout->addSpacing(style_.buttonGap);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(style_.buttonSpacing);
    buttons->addStretch(1);
    cancel_ =
        new VexoButton({.text = props_.cancelText,
                        .onPressed = [this] { reject(); },
                        .variant = VexoButtonVariant::secondary,
                        .key = props_.key.isEmpty() ? QString() : props_.key + QStringLiteral("-cancel")},
                       this);
    confirm_ =
        new VexoButton({.text = props_.confirmText,
                        .onPressed = [this] { accept(); },
                        .variant = VexoButtonVariant::primary,
                        .key = props_.key.isEmpty() ? QString() : props_.key + QStringLiteral("-confirm")},
                       this);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    layout->addLayout(buttons);
    confirm_->setFocus();
    applyTheme();
}

VexoContentDialog::~VexoContentDialog() {
    dropBackdrop();
    settle(false);
}

void VexoContentDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Taken into a page as a plain widget, the dialog has no window of its own to stand over.
    if (backdrop_ || !isWindow() || parentWidget() == nullptr) return;
    VexoOverlayLayer &layer = VexoOverlayLayer::of(parentWidget());
    backdrop_ = new DialogBackdrop(layer);
    backdrop_->show();
    layer.bringToFront();
}

void VexoContentDialog::hideEvent(QHideEvent *event) {
    dropBackdrop();
    QDialog::hideEvent(event);
}

void VexoContentDialog::dropBackdrop() {
    delete backdrop_.data();
    backdrop_ = nullptr;
}

void VexoContentDialog::done(int result) {
    // Esc and the window's close button end in reject(): both are the first answer.
    settle(result == QDialog::Accepted);
    QDialog::done(result);
}

void VexoContentDialog::settle(bool value) {
    if (settled_) return;
    settled_ = true;
    completer_.complete(value);
}

bool VexoContentDialog::event(QEvent *event) {
    if (theme_.refreshOn(event)) {
        applyTheme();
        update();
    }
    return QDialog::event(event);
}

void VexoContentDialog::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    const VexoTextStyle text =
        theme.toolkitTheme().typography().title.withColor(theme.colorScheme().textPrimary);
    title_->setFont(text.font());
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, text.color);
    title_->setPalette(palette);
}

void VexoContentDialog::paintEvent(QPaintEvent *) {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), colors.surface);
    const qreal half = style_.borderWidth / 2.0;
    painter.setPen(QPen(colors.border, style_.borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

}  // namespace vexo
