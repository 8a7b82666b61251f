#pragma once

// The settings dialog's own pieces, kept out of every public header: one tab of its section strip
// and one call-signal row of its sound section. Both show exactly what the dialog hands them and
// report the user's actions through the callbacks they are given; the dialog owns the working copy
// that these change. Only the settings dialog includes this header.
//
//     auto *sound = new SettingsSectionButton({.label = "Звук", .selected = true, .onPressed = selectSound});
//     auto *ring = new AudioSignalSetting({.label = "Входящий вызов", .volume = 0.33,
//         .onChanged = [this](double volume) { setIncomingVolume(volume); },
//         .onPreview = [this] { preview(VexoCallingAudioSignalKind::incomingCall); }});

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <memory>

#include "client_application/failures/client_failure.h"
#include "platform/async/future.h"
#include "vexo_calling_integration/vexo_calling_audio_signal_kind.h"
#include "vexo_calling_integration/vexo_calling_audio_signals_configuration.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;

namespace vexo {

class VexoAnimation;
class VexoIconButton;
class VexoSlider;
class VexoCallingAudioSignalPreviewAdapter;

struct SettingsSectionButtonStyle {
    int width = 120;
    int padding = 12;
    int barHeight = 3;
    int barRadius = 2;
    int barWidth = 28;
};

// One tab: the label in the primary text colour when selected, the secondary one otherwise, over
// no fill at rest, the hover fill, the pressed fill; the accent bar at the bottom grows in or
// shrinks away over 200 ms. Without onPressed the tab is disabled and shows the arrow.
class SettingsSectionButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Props {
        QString label = {};
        bool selected = false;
        std::function<void()> onPressed = {};
    };

    explicit SettingsSectionButton(Props props, QWidget *parent = nullptr);
    ~SettingsSectionButton() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    QWidget *bar() const { return bar_; }
    // The bar's width now, in the middle of its animation too.
    int barWidth() const;
    QColor labelColor() const;
    QColor fillColor() const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeBar();

    Props props_;
    SettingsSectionButtonStyle style_;
    VexoThemeCache theme_{this};
    QWidget *bar_;
    std::unique_ptr<VexoAnimation> animation_;
    int barFrom_ = 0;
    int barTo_ = 0;
};

struct AudioSignalSettingStyle {
    int labelWidth = 205;
    int gap = 8;
    int percentWidth = 42;
    int rowSpacing = 4;  // between rows, for the dialog's column
    int steps = 1000;    // the slider's range for 0..1
    int snap = 25;       // a user's move lands on steps of 0.025
};

// One call-signal row: the label, the volume slider, the percentage and the play button.
class AudioSignalSetting : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString label = {};
        double volume = 0;  // 0..1
        std::function<void(double)> onChanged = {};
        std::function<void()> onPreview = {};
    };

    explicit AudioSignalSetting(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    QLabel *label() const { return label_; }
    VexoSlider *slider() const { return slider_; }
    QLabel *percentage() const { return percent_; }
    VexoIconButton *play() const { return play_; }

protected:
    bool event(QEvent *event) override;

private:
    void applyTheme();

    Props props_;
    AudioSignalSettingStyle style_;
    VexoThemeCache theme_{this};
    QLabel *label_;
    VexoSlider *slider_;
    QLabel *percent_;
    VexoIconButton *play_;
};

// "33%": the volume as a whole percentage, halves rounded away from zero.
QString audioSignalPercentText(double volume);

// Plays `kind` with the configuration being edited; an error becomes the failure
// "settings.audio_preview_failed", handed to onFailure, with the error and its stack.
async::Future<void> previewAudioSignal(VexoCallingAudioSignalPreviewAdapter &adapter,
                                       VexoCallingAudioSignalKind kind,
                                       VexoCallingAudioSignalsConfiguration configuration,
                                       std::function<void(const ClientFailure &)> onFailure);

}  // namespace vexo
