#pragma once

// The supervisor's details card of one call: its fields in two columns, a button per stage of its
// chain, a copy button, and the call's recording in the recording player, driven by the workspace
// host's recording controller. The page host shows it over the page and places it: the card is
// 780 px wide, or the width offered when that is smaller, and its field columns follow its inner
// width. It takes the keyboard focus when shown; Escape closes it.
//
// The recording is kept in step after the current frame: the card opens it when first shown and
// again whenever the record, the controller or the recording's address changes, and closes the
// controller when there is no recording or the card goes. Only the latest of several changes within
// one frame reaches the controller.
//
//     auto *card = new VexoCallHistoryV2Details({.row = row, .chainRows = chain,
//                                                .onSelectStage = [this](const auto &r) { show(r); },
//                                                .onClose = [this] { hide(); },
//                                                .recording = reference,
//                                                .recordingController = &recordings});

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/async/lifetime.h"
#include "platform/async/timer.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/history/presentation/vexo_call_history_presentation.h"
#include "vexo_ui/history/presentation/vexo_call_recording_playback.h"
#include "vexo_ui/history/vexo_call_history_v2_details_style.h"

class QLabel;
class QVBoxLayout;

namespace vexo {

class VexoCallRecordingPlayer;

struct VexoCallHistoryDetailsField {
    QString label;
    QString value;
    friend bool operator==(const VexoCallHistoryDetailsField &,
                           const VexoCallHistoryDetailsField &) = default;
};

struct VexoCallHistoryDetailsFields {
    std::vector<VexoCallHistoryDetailsField> first;
    std::vector<VexoCallHistoryDetailsField> second;
};

// The fields the card shows for `row`, by column; the second column leaves out what the record
// does not have.
VexoCallHistoryDetailsFields vexoCallHistoryV2DetailsFields(const VexoCallHistoryV2Row &row);
// What the copy button puts on the clipboard: date and time, then every shown field as a line.
QString vexoCallHistoryV2DetailsCopyText(const VexoCallHistoryV2Row &row);
// The queue's result in words ("Пропущен", ...).
QString vexoCallHistoryQueueResultText(CallHistoryV2QueueStatus status);

class VexoCallHistoryV2Details : public QWidget {
    Q_OBJECT
public:
    struct Props {
        VexoCallHistoryV2Row row;
        // Oldest first, the shown call among them.
        std::vector<VexoCallHistoryV2Row> chainRows = {};
        std::function<void(const VexoCallHistoryV2Row &)> onSelectStage = {};
        std::function<void()> onClose = {};
        // Once the owner has resolved it.
        std::optional<VexoCallRecordingReference> recording = {};
        bool recordingPreparing = false;
        VexoCallRecordingPlaybackController *recordingController = nullptr;
    };

    explicit VexoCallHistoryV2Details(Props props, QWidget *parent = nullptr);
    ~VexoCallHistoryV2Details() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    // The card's width within `offered` pixels.
    static int widthFor(int offered);
    // The steps that reached the recording controller, and the latest scheduled.
    quint64 syncCounter() const { return syncCounter_; }
    VexoCallRecordingPlayer *player() const { return player_; }

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void renderTexts();
    void renderStages();
    void renderFields();
    void renderRecording();
    void scheduleSync();
    void sync(quint64 counter);
    void copy();

    Props props_;
    VexoCallHistoryV2DetailsStyle style_;
    VexoThemeCache theme_{this};
    quint64 syncCounter_ = 0;
    async::Timer syncStep_;

    QLabel *title_ = nullptr;
    QLabel *dateLine_ = nullptr;
    QWidget *strip_ = nullptr;
    QWidget *stages_ = nullptr;
    QWidget *fieldsScroll_ = nullptr;
    QWidget *fields_ = nullptr;
    QWidget *divider_ = nullptr;
    QWidget *recordingPart_ = nullptr;
    QVBoxLayout *recordingLayout_ = nullptr;
    VexoCallRecordingPlayer *player_ = nullptr;
    QLabel *note_ = nullptr;
    async::Alive alive_;
};

}  // namespace vexo
