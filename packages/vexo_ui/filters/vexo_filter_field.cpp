#include "vexo_ui/filters/vexo_filter_field.h"

#include <QPainter>

#include "vexo_ui/controls/vexo_text_lines.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

class FilterFieldFrame::Caption : public QWidget {
public:
    Caption(const QString &label, QWidget *parent) : QWidget(parent), label_(label) {
        setObjectName(QStringLiteral("vexo-filter-field-label-") + label);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    VexoTextStyle textStyle() const {
        VexoTextStyle text = theme_.data().toolkitTheme().typography().caption;
        text.pixelSize = style_.captionPixelSize;
        return text.withColor(theme_.data().colorScheme().textMuted);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(textStyle().font());
        // Line height 1.0: the box is exactly the font size high.
        return {metrics.horizontalAdvance(label_) + 2 * style_.captionPadding, style_.captionPixelSize};
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) {
            updateGeometry();
            update();
        }
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), theme_.data().colorScheme().surfaceSunken);
        const VexoTextStyle text = textStyle();
        painter.setFont(text.font());
        painter.setPen(text.color);
        painter.drawText(rect().adjusted(style_.captionPadding, 0, -style_.captionPadding, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, label_);
    }

private:
    QString label_;
    VexoFilterFieldStyle style_;
    VexoThemeCache theme_{this};
};

FilterFieldFrame::FilterFieldFrame(QString label, QWidget *child, QWidget *parent)
    : QWidget(parent), label_(std::move(label)), child_(child) {
    child_->setParent(this);
    caption_ = new Caption(label_, this);
    caption_->raise();
    setSizePolicy(child_->sizePolicy());
}

QWidget *FilterFieldFrame::caption() const {
    return caption_;
}

QSize FilterFieldFrame::sizeHint() const {
    return child_->sizeHint() + QSize(0, style_.captionRise);
}

QSize FilterFieldFrame::minimumSizeHint() const {
    return child_->minimumSizeHint() + QSize(0, style_.captionRise);
}

void FilterFieldFrame::resizeEvent(QResizeEvent *) {
    child_->setGeometry(0, style_.captionRise, width(), height() - style_.captionRise);
    const QSize caption = caption_->sizeHint();
    caption_->setGeometry(style_.captionInset, 0, std::min(caption.width(), width() - style_.captionInset),
                          caption.height());
}

// The picker button's row: the icon, then the value's text in up to two lines.
class PickerButton::Content : public QWidget {
public:
    explicit Content(PickerButton *owner) : QWidget(), owner_(owner) {}

    QSize sizeHint() const override {
        const VexoFilterFieldStyle &style = owner_->style_;
        const QFontMetrics metrics(font());
        int width = metrics.horizontalAdvance(owner_->shownText());
        if (owner_->props_.icon) width += style.iconSize + style.iconGap;
        return {width, metrics.height()};
    }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        const VexoThemeData &theme = theme_.data();
        const VexoFilterFieldStyle &style = owner_->style_;
        QPainter painter(this);
        int left = 0;
        if (owner_->props_.icon) {
            VexoIcon::paint(painter,
                            QRectF(0, (height() - style.iconSize) / 2.0, style.iconSize, style.iconSize),
                            *owner_->props_.icon, style.iconSize, theme.colorScheme().textMuted);
            left = style.iconSize + style.iconGap;
        }
        const VexoTextStyle text = theme.toolkitTheme().typography().body.withColor(
            owner_->props_.valueText ? theme.colorScheme().textPrimary : theme.colorScheme().textMuted);
        painter.setFont(text.font());
        painter.setPen(text.color);
        const QRect box = rect().adjusted(left, 0, 0, 0);
        vexoDrawTextLines(painter, box, owner_->shownText(), text.font(), style.valueLines);
    }

private:
    PickerButton *owner_;
    VexoThemeCache theme_{this};
};

PickerButton::PickerButton(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    build();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PickerButton::build() {
    content_ = new Content(this);
    button_ = new VexoToolkitButton({.content = content_,
                                     .onPressed = [this] { invokeCallback(props_.onPressed); },
                                     .padding = QMargins(style_.contentPadding, 0, style_.contentPadding, 0),
                                     .height = style_.fieldHeight,
                                     .key = QStringLiteral("vexo-filter-field-frame-") + props_.label});
    button_->setCursor(Qt::PointingHandCursor);
    frame_ = new FilterFieldFrame(props_.label, button_, this);
    frame_->setGeometry(rect());
    frame_->show();
    setToolTip(props_.label);
    // The frame's caption is painted: the button carries the field's label for assistive technology,
    // and what it shows as its description.
    button_->setAccessibleName(props_.label);
    button_->setAccessibleDescription(shownText());
}

void PickerButton::setProps(Props props) {
    const bool relabel = props.label != props_.label;
    props_ = std::move(props);
    if (relabel) {
        // The label names the keys: a new label is a new field.
        delete frame_;
        build();
    }
    button_->setAccessibleDescription(shownText());
    content_->updateGeometry();
    content_->update();
    updateGeometry();
}

QString PickerButton::shownText() const {
    return props_.valueText.value_or(QStringLiteral("Не выбрано"));
}

QSize PickerButton::sizeHint() const {
    return frame_->sizeHint();
}

void PickerButton::resizeEvent(QResizeEvent *) {
    frame_->setGeometry(rect());
}

}  // namespace vexo
