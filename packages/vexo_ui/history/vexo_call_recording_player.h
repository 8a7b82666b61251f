#pragma once

// VexoCallRecordingPlayer: the compact player under a call's details. It shows whatever the
// recording controller publishes (play or pause, stop, a position slider, elapsed and total time,
// a download button; in the failed phase the error and the download button) and forwards presses
// to it; without a controller everything is disabled. VexoCallRecordingDownloadButton saves the
// loaded recording and shows that it is saving until the controller is done.
//
//     auto *player = new VexoCallRecordingPlayer({.controller = &recordings});
//
// A failed download is the controller's to tell the user about; the button only hands the error
// to the scheduler's uncaught-error handler, since a press has no caller to give it to.

#include <QLabel>
#include <QWidget>

#include "platform/async/lifetime.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_slider.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/history/presentation/vexo_call_recording_playback.h"
#include "vexo_ui/history/vexo_call_recording_player_style.h"

namespace vexo {

class VexoCallRecordingDownloadButton : public VexoIconButton {
    Q_OBJECT
public:
    // None: the download is unavailable.
    explicit VexoCallRecordingDownloadButton(VexoCallRecordingPlaybackController *controller,
                                             QWidget *parent = nullptr);
    void setController(VexoCallRecordingPlaybackController *controller);
    bool isDownloading() const { return downloading_; }

private:
    void render();
    void download();

    VexoCallRecordingPlaybackController *controller_;
    VexoCallRecordingPlayerStyle style_;
    bool downloading_ = false;
    async::Alive alive_;
};

class VexoCallRecordingPlayer : public QWidget {
    Q_OBJECT
public:
    struct Props {
        VexoCallRecordingPlaybackController *controller = nullptr;
        friend bool operator==(const Props &, const Props &) = default;
    };

    explicit VexoCallRecordingPlayer(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    // What the player shows now: the controller's latest state, or ready, zero, zero without one.
    const VexoCallRecordingPlaybackState &shownState() const { return shown_; }
    QColor timeColor() const { return timeColor_; }

protected:
    bool event(QEvent *event) override;

private:
    enum class Body { controls, loading, failed };
    void listen();
    void render();
    // The part left of the download button: the controls, the controls with the loading ring in
    // the play button's place, or the failure text. Made anew when it changes.
    void rebuildBody(Body body);

    Props props_;
    VexoCallRecordingPlayerStyle style_;
    VexoThemeCache theme_{this};
    VexoCallRecordingPlaybackState shown_;
    QColor timeColor_;
    QWidget *body_ = nullptr;
    Body shownBody_ = Body::controls;
    VexoIconButton *play_ = nullptr;
    VexoIconButton *stop_ = nullptr;
    VexoSlider *position_ = nullptr;
    QLabel *time_ = nullptr;
    QLabel *error_ = nullptr;
    VexoCallRecordingDownloadButton *download_;
    async::Lifetime lifetime_;
    async::Alive alive_;
};

// "HH:MM:SS", whole hours not capped at 24; fractions dropped.
QString vexoRecordingTimeText(Duration value);

}  // namespace vexo
