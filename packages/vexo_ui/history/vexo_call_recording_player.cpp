#include "vexo_ui/history/vexo_call_recording_player.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <chrono>

#include "vexo_ui/controls/vexo_text_lines.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_text_style.h"

namespace vexo {

namespace {

using Phase = VexoCallRecordingPlaybackPhase;

const VexoCallRecordingPlaybackState unboundState{.phase = Phase::ready};

qint64 wholeMilliseconds(Duration value) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(value).count();
}

int sliderValue(qint64 milliseconds) {
    return int(std::clamp<qint64>(milliseconds, 0, std::numeric_limits<int>::max()));
}

// The failure text: a few lines, the last one cut with an ellipsis.
class ElidedLines : public QLabel {
public:
    ElidedLines(int maxLines, QWidget *parent) : QLabel(parent), maxLines_(maxLines) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override {
        const QStringList lines = vexoTextLines(text(), font(), std::max(width(), 1), maxLines_);
        return {0, fontMetrics().height() * int(std::max<qsizetype>(lines.size(), 1))};
    }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QStringList lines = vexoTextLines(text(), font(), std::max(width, 1), maxLines_);
        return fontMetrics().height() * int(std::max<qsizetype>(lines.size(), 1));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        vexoDrawTextLines(painter, rect(), text(), font(), maxLines_);
    }

private:
    int maxLines_;
};

QColor blended(const QColor &from, const QColor &to, double amount) {
    const auto mix = [amount](float a, float b) { return a + (b - a) * float(amount); };
    QColor mixed = from;
    mixed.setRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                  mix(from.alphaF(), to.alphaF()));
    return mixed;
}

// The play button: a box filled and framed in the button's colour with a white glyph, so that the
// main action stands out of the row; sunken and framed in the strong border while disabled.
class RecordingControlButton : public VexoIconButton {
public:
    using VexoIconButton::VexoIconButton;

protected:
    void paintEvent(QPaintEvent *) override {
        const VexoColorScheme &colors = VexoTheme::of(this).colorScheme();
        const QColor color = props().color.value_or(colors.accent);
        QColor fill = color;
        if (!isEnabled())
            fill = colors.surfaceSunken;
        else if (isDown())
            fill = blended(color, colors.background, style_.pressedTowardBackground);
        else if (underMouse())
            fill = blended(color, style_.controlGlyph, style_.hoveredTowardWhite);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double inset = style_.controlBorderWidth / 2;
        const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        QPainterPath shape;
        shape.addRoundedRect(box, style_.controlRadius, style_.controlRadius);
        painter.fillPath(shape, fill);
        painter.setPen(QPen(isEnabled() ? color : colors.borderStrong, style_.controlBorderWidth));
        painter.drawPath(shape);
        VexoIcon::paint(painter, QRectF(rect()), props().glyph, props().iconSize,
                        isEnabled() ? style_.controlGlyph : colors.textDisabled);
    }

private:
    VexoCallRecordingPlayerStyle style_;
};

}  // namespace

QString vexoRecordingTimeText(Duration value) {
    const qint64 seconds =
        std::max<qint64>(std::chrono::duration_cast<std::chrono::seconds>(value).count(), 0);
    const auto two = [](qint64 n) { return QString::number(n).rightJustified(2, u'0'); };
    return two(seconds / 3600) + u':' + two(seconds / 60 % 60) + u':' + two(seconds % 60);
}

VexoCallRecordingDownloadButton::VexoCallRecordingDownloadButton(
    VexoCallRecordingPlaybackController *controller, QWidget *parent)
    : VexoIconButton({.key = "vexo-call-details-recording-download"}, parent), controller_(controller) {
    render();
}

void VexoCallRecordingDownloadButton::setController(VexoCallRecordingPlaybackController *controller) {
    if (controller == controller_) return;
    controller_ = controller;
    render();
}

void VexoCallRecordingDownloadButton::render() {
    Props next{.glyph = VexoIcon::download,
               .iconSize = style_.iconSize,
               .size = style_.buttonSize,
               .key = "vexo-call-details-recording-download"};
    if (downloading_) {
        next.tooltip = QStringLiteral("Сохранение записи...");
        next.icon =
            props().icon != nullptr
                ? props().icon
                : new VexoProgressRing({.size = style_.savingRingSize, .stroke = style_.savingRingStroke});
    } else if (controller_ == nullptr) {
        next.tooltip = QStringLiteral("Скачивание записи недоступно");
    } else {
        next.tooltip = QStringLiteral("Скачать запись разговора");
        next.onPressed = [this] { download(); };
    }
    setProps(std::move(next));
}

void VexoCallRecordingDownloadButton::download() {
    if (downloading_ || controller_ == nullptr) return;
    downloading_ = true;
    render();
    async::Future<void> saving;
    try {
        saving = controller_->downloadLoadedRecording();
    } catch (...) {
        saving = async::Future<void>::failed(std::current_exception());
    }
    saving.onComplete([alive = alive_.token(), this](const async::Future<void> &done) {
        if (alive) {
            downloading_ = false;
            render();
        }
        // The controller has told the user already; the error still must not vanish.
        if (done.hasError()) async::Scheduler::current().reportUncaughtError(done.error());
    });
}

VexoCallRecordingPlayer::VexoCallRecordingPlayer(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(style_.gap);

    download_ = new VexoCallRecordingDownloadButton(nullptr, this);
    row->addWidget(download_);

    listen();
    render();
}

void VexoCallRecordingPlayer::setProps(Props props) {
    if (props == props_) return;
    props_ = std::move(props);
    listen();
    render();
}

bool VexoCallRecordingPlayer::event(QEvent *event) {
    const bool handled = QWidget::event(event);
    if (theme_.refreshOn(event)) render();
    return handled;
}

void VexoCallRecordingPlayer::listen() {
    lifetime_.end();
    if (props_.controller == nullptr) {
        shown_ = unboundState;
        return;
    }
    shown_ = props_.controller->state();
    props_.controller->states().listen(lifetime_,
                                       alive_.guard([this](const VexoCallRecordingPlaybackState &state) {
                                           shown_ = state;
                                           render();
                                       }));
}

void VexoCallRecordingPlayer::render() {
    const auto &colors = theme_.data().colorScheme();
    auto *controller = props_.controller;
    const bool failed = controller != nullptr && shown_.phase == Phase::failed;
    const bool loading = shown_.phase == Phase::loading;
    rebuildBody(failed ? Body::failed : loading ? Body::loading : Body::controls);

    const qint64 durationMs = wholeMilliseconds(shown_.duration);
    const qint64 maximum = std::max<qint64>(durationMs, 1);
    const qint64 shownPosition = std::clamp<qint64>(wholeMilliseconds(shown_.position), 0, maximum);
    const bool available = controller != nullptr && durationMs > 0;
    const bool interactive = available && shown_.phase != Phase::loading;
    timeColor_ = available ? colors.textMuted : colors.textDisabled;
    download_->setController(available || failed ? controller : nullptr);

    if (failed) {
        QFont font = error_->font();
        font.setPixelSize(style_.errorPixelSize);
        error_->setFont(font);
        QPalette palette = error_->palette();
        palette.setColor(QPalette::WindowText, colors.danger);
        error_->setPalette(palette);
        error_->setText(
            shown_.errorMessage.value_or(QStringLiteral("Не удалось загрузить запись разговора")));
        return;
    }

    const bool playing = shown_.phase == Phase::playing;
    if (play_ != nullptr)
        play_->setProps(
            {.glyph = playing ? VexoIcon::pause : VexoIcon::play,
             .iconSize = style_.iconSize,
             .tooltip = playing ? QStringLiteral("Пауза") : QStringLiteral("Воспроизвести"),
             .onPressed = interactive ? std::function<void()>([controller] { controller->togglePlayback(); })
                                      : std::function<void()>(),
             .color = colors.accent,
             .size = style_.buttonSize,
             .key = "vexo-call-details-recording-play"});
    stop_->setProps({.glyph = VexoIcon::stop,
                     .iconSize = style_.iconSize,
                     .tooltip = QStringLiteral("Остановить"),
                     .onPressed = interactive ? std::function<void()>([controller] { controller->stop(); })
                                              : std::function<void()>(),
                     .color = colors.textMuted,
                     .size = style_.buttonSize,
                     .key = "vexo-call-details-recording-stop"});
    position_->setProps({.maximum = sliderValue(maximum),
                         .value = sliderValue(shownPosition),
                         .onChanged = interactive ? std::function<void(int)>([controller](int milliseconds) {
                             controller->seek(std::chrono::milliseconds(milliseconds));
                         })
                                                  : std::function<void(int)>(),
                         .key = "vexo-call-details-recording-position"});

    const VexoTextStyle timeStyle =
        vexoMonospaceTextStyle({.pixelSize = style_.timePixelSize, .color = timeColor_});
    QFont timeFont = timeStyle.font();
    time_->setFont(timeFont);
    QPalette timePalette = time_->palette();
    timePalette.setColor(QPalette::WindowText, timeColor_);
    time_->setPalette(timePalette);
    time_->setText(vexoRecordingTimeText(std::chrono::milliseconds(shownPosition)) + u'/' +
                   vexoRecordingTimeText(std::chrono::milliseconds(durationMs)));
}

void VexoCallRecordingPlayer::rebuildBody(Body body) {
    if (body_ != nullptr && body == shownBody_) return;
    if (body_ != nullptr) {
        // Out of the tree at once, deleted later: a press inside it may still be running.
        body_->hide();
        body_->setParent(nullptr);
        body_->deleteLater();
    }
    shownBody_ = body;
    play_ = nullptr;
    stop_ = nullptr;
    position_ = nullptr;
    time_ = nullptr;
    error_ = nullptr;
    if (body == Body::failed) {
        error_ = new ElidedLines(style_.errorMaxLines, this);
        error_->setObjectName("vexo-call-details-recording-error");
        body_ = error_;
    } else {
        body_ = new QWidget(this);
        auto *controls = new QHBoxLayout(body_);
        controls->setContentsMargins(0, 0, 0, 0);
        controls->setSpacing(style_.gap);
        if (body == Body::loading) {
            auto *box = new QWidget(body_);
            box->setFixedSize(style_.buttonSize, style_.buttonSize);
            auto *boxLayout = new QHBoxLayout(box);
            boxLayout->setContentsMargins(0, 0, 0, 0);
            boxLayout->addWidget(
                new VexoProgressRing(
                    {.stroke = style_.loadingRingStroke, .key = "vexo-call-details-recording-loading"}, box),
                0, Qt::AlignCenter);
            controls->addWidget(box);
        } else {
            play_ = new RecordingControlButton({.key = "vexo-call-details-recording-play"}, body_);
            controls->addWidget(play_);
        }
        stop_ = new VexoIconButton({.key = "vexo-call-details-recording-stop"}, body_);
        position_ = new VexoSlider({.key = "vexo-call-details-recording-position"}, body_);
        time_ = new QLabel(body_);
        time_->setObjectName("vexo-call-details-recording-time");
        controls->addWidget(stop_);
        controls->addWidget(position_, 1);
        controls->addWidget(time_);
    }
    static_cast<QHBoxLayout *>(layout())->insertWidget(0, body_, 1);
}

}  // namespace vexo
