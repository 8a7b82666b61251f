#pragma once

// The calling toolbar's microphone control.
//   - MicrophoneAmplitudeIcon: the microphone glyph filled from below in the level colour as far as
//     the live input level reaches, redrawn on every change of the level.
//   - MutedMicrophoneIcon: the crossed microphone, as large as the face; while `attention` holds it
//     shakes, grows and fades in over a repeating five-second elastic run.
//   - MicrophoneButton: a 32 px face clipped to its square in a HoverZoomButton; the level icon while
//     live, the crossed one while muted (moving only while the microphone can be toggled).
//
//     auto *mic = new MicrophoneButton({.muted = state.microphoneMuted, .enabled = canMute,
//                                       .level = &microphoneLevel_, .onToggle = [this] { toggleMute(); }});

#include <QWidget>
#include <functional>
#include <memory>

#include "platform/async/stream.h"
#include "vexo_calling_widget/vexo_calling_widget_style.h"
#include "vexo_ui/foundation/vexo_animation.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/foundation/vexo_value_notifier.h"

namespace vexo {

class HoverZoomButton;

// How the level icon is painted for a level (clamped to 0..1 first).
struct MicrophoneLevelFill {
    enum class Kind { plain, gradient, full };
    Kind kind = Kind::plain;
    // For a gradient, top to bottom: the text colour down to `start`, the level colour from `end`.
    double start = 0;
    double end = 0;
    friend bool operator==(const MicrophoneLevelFill &, const MicrophoneLevelFill &) = default;
};
MicrophoneLevelFill microphoneLevelFill(double level, const VexoMicrophoneStyle &style = {});

class MicrophoneAmplitudeIcon : public QWidget {
    Q_OBJECT
public:
    struct Props {
        const VexoValueNotifier<double> *level = nullptr;  // must outlive the icon; none reads as 0
        int size = 22;
    };

    explicit MicrophoneAmplitudeIcon(Props props, QWidget *parent = nullptr);
    double level() const;
    QColor levelColor() const;

    QSize sizeHint() const override { return {props_.size, props_.size}; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    Props props_;
    VexoMicrophoneStyle style_;
    VexoThemeCache theme_{this};
    async::StreamSubscription subscription_;
};

class MutedMicrophoneIcon : public QWidget {
    Q_OBJECT
public:
    struct Props {
        bool attention = false;
        int size = 22;
    };

    explicit MutedMicrophoneIcon(Props props, QWidget *parent = nullptr);
    ~MutedMicrophoneIcon() override;
    void setProps(Props props);
    bool isAnimating() const { return attention_ != nullptr && attention_->isRunning(); }

    // The attention run at its current point: rotation in radians, scale, opacity.
    struct Pose {
        double rotation = 0;
        double scale = 1;
        double opacity = 1;
    };
    Pose pose() const;

    QSize sizeHint() const override { return {style_.faceSize, style_.faceSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Props props_;
    VexoMicrophoneStyle style_;
    VexoThemeCache theme_{this};
    std::unique_ptr<VexoAnimation> attention_;
};

class MicrophoneButton : public QWidget {
    Q_OBJECT
public:
    struct Props {
        bool muted = false;
        bool enabled = true;
        const VexoValueNotifier<double> *level = nullptr;  // must outlive the button
        std::function<void()> onToggle = {};
    };

    explicit MicrophoneButton(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    HoverZoomButton *zoom() const { return zoom_; }

    QSize sizeHint() const override { return {style_.faceSize, style_.faceSize}; }

private:
    class Face;
    void applyProps(const Props *previous);

    Props props_;
    VexoMicrophoneStyle style_;
    HoverZoomButton *zoom_;
    Face *face_;
};

}  // namespace vexo
