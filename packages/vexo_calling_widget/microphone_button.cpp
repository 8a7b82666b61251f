#include "vexo_calling_widget/microphone_button.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "vexo_calling_widget/hover_zoom_button.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

MicrophoneLevelFill microphoneLevelFill(double level, const VexoMicrophoneStyle &style) {
    const double clamped = std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 1.0);
    if (clamped <= style.silentLevel) return {};
    if (clamped >= style.fullLevel) return {.kind = MicrophoneLevelFill::Kind::full};
    return {.kind = MicrophoneLevelFill::Kind::gradient,
            .start = std::clamp(1.0 - clamped - style.levelEdge, 0.0, 1.0),
            .end = std::clamp(1.0 - clamped + style.levelEdge, 0.0, 1.0)};
}

MicrophoneAmplitudeIcon::MicrophoneAmplitudeIcon(Props props, QWidget *parent)
    : QWidget(parent), props_(props) {
    setObjectName(QStringLiteral("vexo-calling-microphone-level"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(props_.size, props_.size);
    if (props_.level != nullptr) {
        subscription_ = props_.level->changes().listen([this](const double &) { update(); });
    }
}

double MicrophoneAmplitudeIcon::level() const {
    return props_.level != nullptr ? props_.level->value() : 0.0;
}

QColor MicrophoneAmplitudeIcon::levelColor() const {
    return vexoMicrophoneLevelColor(theme_.data(), style_);
}

bool MicrophoneAmplitudeIcon::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    return QWidget::event(event);
}

void MicrophoneAmplitudeIcon::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QColor text = theme_.data().colorScheme().textPrimary;
    const QColor levelColour = levelColor();
    const MicrophoneLevelFill fill = microphoneLevelFill(level(), style_);
    switch (fill.kind) {
        case MicrophoneLevelFill::Kind::plain:
            VexoIcon::paint(painter, QRectF(rect()), VexoIcon::microphone, props_.size, text);
            return;
        case MicrophoneLevelFill::Kind::full:
            VexoIcon::paint(painter, QRectF(rect()), VexoIcon::microphone, props_.size, levelColour);
            return;
        case MicrophoneLevelFill::Kind::gradient:
            break;
    }
    // The glyph is the mask and the gradient its paint: drawn into a layer of its own so that
    // SourceIn keeps the glyph's shape and nothing of what lies below.
    const qreal ratio = devicePixelRatioF();
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(0u);  // transparent
    {
        QPainter mask(&layer);
        VexoIcon::paint(mask, QRectF(rect()), VexoIcon::microphone, props_.size, text);
        mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QLinearGradient gradient(QPointF(0, 0), QPointF(0, height()));
        gradient.setColorAt(0, text);
        gradient.setColorAt(fill.start, text);
        gradient.setColorAt(fill.end, levelColour);
        gradient.setColorAt(1, levelColour);
        mask.fillRect(rect(), gradient);
    }
    painter.drawImage(QPointF(0, 0), layer);
}

MutedMicrophoneIcon::MutedMicrophoneIcon(Props props, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vexo-calling-muted-microphone-animation"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setProps(props);
}

MutedMicrophoneIcon::~MutedMicrophoneIcon() = default;

void MutedMicrophoneIcon::setProps(Props props) {
    const bool started = attention_ != nullptr;
    props_ = props;
    // The whole face: the grown and shaking glyph reaches past its own square, up to the face's edge.
    setFixedSize(style_.faceSize, style_.faceSize);
    if (props_.attention && !started) {
        attention_ = std::make_unique<VexoAnimation>(async::Scheduler::current(), style_.attentionPeriod,
                                                     VexoCurve::elasticOut, [this] { update(); });
        attention_->setRepeating(true);
        attention_->start();
    } else if (!props_.attention && started) {
        attention_.reset();
    }
    update();
}

MutedMicrophoneIcon::Pose MutedMicrophoneIcon::pose() const {
    if (attention_ == nullptr) return {};
    const double t = attention_->progress();
    const double eased = attention_->value();
    const double seconds = t * std::chrono::duration<double>(style_.attentionPeriod).count();
    return {.rotation = style_.shakeRadians * std::sin(2 * std::numbers::pi * style_.shakeHertz * seconds),
            .scale = 1.0 + (style_.grownScale - 1.0) * eased,
            .opacity = std::clamp(eased, 0.0, 1.0)};
}

void MutedMicrophoneIcon::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const Pose now = pose();
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.rotate(now.rotation * 180 / std::numbers::pi);
    painter.scale(now.scale, now.scale);
    painter.translate(-centre);
    painter.setOpacity(now.opacity);
    VexoIcon::paint(painter, QRectF(rect()), VexoIcon::microphoneOff, props_.size,
                    theme_.data().colorScheme().danger);
}

// The square face: what lies outside it, a grown or shaking icon included, is cut off.
class MicrophoneButton::Face : public QWidget {
public:
    explicit Face(int size) {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setIcon(QWidget *icon) {
        delete icon_;
        icon_ = icon;
        icon_->setParent(this);
        icon_->move((width() - icon_->width()) / 2, (height() - icon_->height()) / 2);
        icon_->show();
    }
    QWidget *icon() const { return icon_; }

private:
    QWidget *icon_ = nullptr;
};

MicrophoneButton::MicrophoneButton(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setObjectName(QStringLiteral("vexo-calling-microphone"));
    face_ = new Face(style_.faceSize);
    zoom_ = new HoverZoomButton({.child = face_}, this);
    zoom_->setGeometry(0, 0, style_.faceSize, style_.faceSize);
    setFixedSize(style_.faceSize, style_.faceSize);
    applyProps(nullptr);
}

void MicrophoneButton::setProps(Props props) {
    const Props previous = std::exchange(props_, std::move(props));
    applyProps(&previous);
}

void MicrophoneButton::applyProps(const Props *previous) {
    const QString action =
        props_.muted ? QStringLiteral("Включить микрофон") : QStringLiteral("Выключить микрофон");
    setToolTip(action);
    zoom_->setAccessibleName(action);
    zoom_->setProps({.child = face_, .enabled = props_.enabled, .onTap = [this] {
                         if (props_.enabled) invokeCallback(props_.onToggle);
                     }});
    const bool kindChanged = previous == nullptr || previous->muted != props_.muted ||
                             (!props_.muted && previous->level != props_.level);
    if (props_.muted) {
        auto *muted = qobject_cast<MutedMicrophoneIcon *>(face_->icon());
        if (kindChanged || muted == nullptr) {
            face_->setIcon(new MutedMicrophoneIcon({.attention = props_.enabled, .size = style_.iconSize}));
        } else {
            muted->setProps({.attention = props_.enabled, .size = style_.iconSize});
        }
    } else if (kindChanged) {
        face_->setIcon(new MicrophoneAmplitudeIcon({.level = props_.level, .size = style_.iconSize}));
    }
}

}  // namespace vexo
