#include "client_application/views/client_settings_dialog_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "client_application/views/client_settings_dialog_style.h"
#include "vexo_calling_integration/vexo_calling_audio_signal_preview_adapter.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_slider.h"
#include "vexo_ui/foundation/vexo_animation.h"
#include "vexo_ui/foundation/vexo_callback.h"

namespace vexo {

namespace {

// The tab's accent bar: drawn by its tab, it only carries the key and lets every press through.
class SettingsSectionBar : public QWidget {
public:
    SettingsSectionBar(QWidget *parent, const VexoThemeCache &theme, const SettingsSectionButtonStyle &style)
        : QWidget(parent), theme_(theme), style_(style) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (width() <= 0) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal radius = std::min<qreal>(style_.barRadius, width() / 2.0);
        QPainterPath path;
        const QRectF box(rect());
        path.moveTo(box.bottomLeft());
        path.lineTo(box.left(), box.top() + radius);
        path.quadTo(box.topLeft(), QPointF(box.left() + radius, box.top()));
        path.lineTo(box.right() - radius, box.top());
        path.quadTo(box.topRight(), QPointF(box.right(), box.top() + radius));
        path.lineTo(box.bottomRight());
        path.closeSubpath();
        painter.fillPath(path, theme_.data().colorScheme().accent);
    }

private:
    const VexoThemeCache &theme_;
    const SettingsSectionButtonStyle &style_;
};

}  // namespace

SettingsSectionButton::SettingsSectionButton(Props props, QWidget *parent)
    : QAbstractButton(parent), props_(std::move(props)) {
    bar_ = new SettingsSectionBar(this, theme_, style_);
    barFrom_ = barTo_ = props_.selected ? style_.barWidth : 0;
    setFixedWidth(style_.width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setFocusPolicy(Qt::TabFocus);
    animation_ = std::make_unique<VexoAnimation>(async::Scheduler::current(), std::chrono::milliseconds(200),
                                                 VexoCurve::easeOutCubic, [this] { placeBar(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (props_.onPressed) invokeCallback(props_.onPressed);
    });
    setProps(props_);
}

SettingsSectionButton::~SettingsSectionButton() = default;

void SettingsSectionButton::setProps(Props props) {
    props_ = std::move(props);
    bar_->setObjectName(QStringLiteral("client-settings-tab-") + props_.label);
    setText(props_.label);
    setToolTip(props_.label);
    setEnabled(static_cast<bool>(props_.onPressed));
    setCursor(props_.onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const int target = props_.selected ? style_.barWidth : 0;
    if (target != barTo_) {
        barFrom_ = barWidth();
        barTo_ = target;
        animation_->start();
    }
    placeBar();
    update();
}

int SettingsSectionButton::barWidth() const {
    if (!animation_->isRunning()) return barTo_;
    return static_cast<int>(std::lround(barFrom_ + (barTo_ - barFrom_) * animation_->value()));
}

void SettingsSectionButton::placeBar() {
    const int width = barWidth();
    bar_->setGeometry((this->width() - width) / 2, height() - style_.barHeight, width, style_.barHeight);
    bar_->update();
}

QColor SettingsSectionButton::labelColor() const {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    return props_.selected ? colors.textPrimary : colors.textSecondary;
}

QColor SettingsSectionButton::fillColor() const {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    if (!isEnabled()) return ClientSettingsSectionButtonStyle().restFill;
    if (isDown()) return colors.border;
    if (underMouse()) return colors.surfaceHover;
    return ClientSettingsSectionButtonStyle().restFill;
}

QSize SettingsSectionButton::sizeHint() const {
    return {style_.width, 48};
}

bool SettingsSectionButton::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) update();
    return QAbstractButton::event(event);
}

void SettingsSectionButton::resizeEvent(QResizeEvent *event) {
    QAbstractButton::resizeEvent(event);
    placeBar();
}

void SettingsSectionButton::paintEvent(QPaintEvent *) {
    const VexoThemeData &theme = theme_.data();
    QPainter painter(this);
    const QColor fill = fillColor();
    if (fill.alpha() > 0) painter.fillRect(rect(), fill);
    painter.setFont(theme.toolkitTheme().typography().caption.font());
    painter.setPen(labelColor());
    const QRect text = rect().adjusted(style_.padding, 0, -style_.padding, 0);
    painter.drawText(text, Qt::AlignCenter,
                     painter.fontMetrics().elidedText(props_.label, Qt::ElideRight, text.width()));
}

QString audioSignalPercentText(double volume) {
    return QString::number(static_cast<long long>(std::round(volume * 100.0))) + QLatin1Char('%');
}

AudioSignalSetting::AudioSignalSetting(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setFixedWidth(style_.labelWidth);
    row->addWidget(label_);
    slider_ = new VexoSlider({.maximum = style_.steps}, this);
    row->addWidget(slider_, 1);
    row->addSpacing(style_.gap);
    percent_ = new QLabel(this);
    percent_->setFixedWidth(style_.percentWidth);
    percent_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(percent_);
    row->addSpacing(style_.gap);
    play_ = new VexoIconButton({.glyph = VexoIcon::play, .tooltip = QStringLiteral("Прослушать")}, this);
    row->addWidget(play_);
    setProps(props_);
    applyTheme();
}

void AudioSignalSetting::setProps(Props props) {
    props_ = std::move(props);
    label_->setText(props_.label);
    // A stored volume between two steps shows as it is; only a move by the user lands on a step.
    const int position = static_cast<int>(std::lround(std::clamp(props_.volume, 0.0, 1.0) * style_.steps));
    slider_->setProps({.maximum = style_.steps, .value = position, .onChanged = [this](int value) {
                           const int snapped =
                               static_cast<int>(std::lround(double(value) / style_.snap)) * style_.snap;
                           const auto onChanged = props_.onChanged;
                           if (onChanged) onChanged(double(snapped) / style_.steps);
                       }});
    percent_->setText(audioSignalPercentText(props_.volume));
    play_->setProps({.glyph = VexoIcon::play, .tooltip = QStringLiteral("Прослушать"), .onPressed = [this] {
                         const auto onPreview = props_.onPreview;
                         if (onPreview) onPreview();
                     }});
    // Every row has a slider and a play button: assistive technology tells them apart by the row.
    slider_->setAccessibleName(QStringLiteral("Громкость: ") + props_.label);
    play_->setAccessibleName(QStringLiteral("Прослушать: ") + props_.label);
}

bool AudioSignalSetting::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

void AudioSignalSetting::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    for (QLabel *label : {label_, percent_}) {
        label->setFont(theme.toolkitTheme().typography().body.font());
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, theme.colorScheme().textPrimary);
        label->setPalette(palette);
    }
}

async::Future<void> previewAudioSignal(VexoCallingAudioSignalPreviewAdapter &adapter,
                                       VexoCallingAudioSignalKind kind,
                                       VexoCallingAudioSignalsConfiguration configuration,
                                       std::function<void(const ClientFailure &)> onFailure) {
    return adapter.preview(kind, std::move(configuration))
        .catchError([onFailure = std::move(onFailure)](std::exception_ptr error) {
            const ClientFailure failure(
                QStringLiteral("settings.audio_preview_failed"), ClientFailureSource::audio,
                QStringLiteral("Не удалось воспроизвести сигнал."), QStringLiteral("settings.audio.preview"),
                ClientFailureOptions::fromError(error));
            if (onFailure) onFailure(failure);
        });
}

}  // namespace vexo
