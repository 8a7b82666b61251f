#pragma once

// The operator's floating call-details window.
//   - VexoCallDetailsSelectionScope wraps the workspace and carries which call the window shows,
//     so that the history table below can mark that row; found from any descendant with of().
//   - VexoCallDetailsView: the call's lines in one selectable text area (select across lines, the
//     platform's copy menu), a copy button over its top right corner, and the recording player. It
//     opens the call's recording when made and closes it when removed.
//   - VexoCallDetailsWindowHost stacks the workspace and the window above it, keeps the window
//     inside its area and stores the corrected position in the controller.
//
//     auto *host = new VexoCallDetailsWindowHost({.child = workspace, .controller = &details,
//                                                 .recordingController = &recordings});

#include <QWidget>
#include <optional>

#include "platform/async/lifetime.h"
#include "platform/async/timer.h"
#include "vexo_ui/foundation/placement/vexo_floating_window_placement.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/foundation/vexo_value_notifier.h"
#include "vexo_ui/history/presentation/vexo_call_details_window_controller.h"
#include "vexo_ui/history/presentation/vexo_call_history_presentation.h"
#include "vexo_ui/history/presentation/vexo_call_recording_playback.h"
#include "vexo_ui/history/vexo_call_details_style.h"

class QScrollBar;
class QTextEdit;

namespace vexo {

class VexoCallRecordingPlayer;
class VexoFloatingWindowShell;

class VexoCallDetailsSelectionScope : public QWidget {
    Q_OBJECT
public:
    explicit VexoCallDetailsSelectionScope(QWidget *child, QWidget *parent = nullptr);

    // The nearest scope above `widget`; nullptr when there is none.
    static VexoCallDetailsSelectionScope *of(const QWidget *widget);

    const std::optional<VexoCallHistorySelectionKey> &selection() const { return selection_.value(); }
    // Replay-latest; told only when the selection changes by value.
    async::Stream<std::optional<VexoCallHistorySelectionKey>> changes() const { return selection_.changes(); }
    void setSelection(std::optional<VexoCallHistorySelectionKey> selection) {
        selection_.setValue(std::move(selection));
    }

private:
    VexoValueNotifier<std::optional<VexoCallHistorySelectionKey>> selection_;
};

class VexoCallDetailsView : public QWidget {
    Q_OBJECT
public:
    struct Props {
        VexoCallDetailsData data;
        VexoCallRecordingPlaybackController *recordingController = nullptr;  // required
    };

    explicit VexoCallDetailsView(Props props, QWidget *parent = nullptr);
    ~VexoCallDetailsView() override;

    QTextEdit *lines() const { return lines_; }
    // The lines' scroll bar, in the free strip at the right below the copy button.
    QScrollBar *scrollBar() const { return bar_; }
    VexoCallRecordingPlayer *player() const { return player_; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void renderLines();
    void placeOverlays();

    Props props_;
    VexoCallDetailsStyle style_;
    VexoThemeCache theme_{this};
    QTextEdit *lines_;
    QScrollBar *bar_;
    int renderedWidth_ = -1;
    QWidget *copy_;
    VexoCallRecordingPlayer *player_;
};

class VexoCallDetailsWindowHost : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QWidget *child = nullptr;  // the host takes it
        VexoCallDetailsWindowController *controller = nullptr;
        VexoCallRecordingPlaybackController *recordingController = nullptr;
        double margin = 12;
    };

    explicit VexoCallDetailsWindowHost(Props props, QWidget *parent = nullptr);

    VexoCallDetailsSelectionScope *scope() const { return scope_; }
    // The open window; nullptr while closed.
    VexoFloatingWindowShell *window() const { return shell_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild(const VexoCallDetailsWindowSnapshot &snapshot);
    VexoFloatingWindowPlacement placement(const VexoCallDetailsWindowSnapshot &snapshot) const;
    void place();

    Props props_;
    VexoCallDetailsSelectionScope *scope_;
    VexoFloatingWindowShell *shell_ = nullptr;
    quint64 shownSerial_ = 0;
    async::Timer storeOffset_;
    async::Lifetime lifetime_;
    async::Alive alive_;
};

}  // namespace vexo
