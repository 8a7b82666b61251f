#include <QVBoxLayout>
#include <chrono>
#include <deque>
#include <memory>

#include "apps/ui_gallery/gallery_page.h"
#include "apps/ui_gallery/gallery_widgets.h"
#include "vexo_ui/history/testing/fake_recording_controller.h"
#include "vexo_ui/history/testing/vexo_call_history_samples.h"
#include "vexo_ui/history/testing/vexo_call_history_table_samples.h"
#include "vexo_ui/history/vexo_call_details_window.h"
#include "vexo_ui/history/vexo_call_history_chain_panel.h"
#include "vexo_ui/history/vexo_call_history_table.h"
#include "vexo_ui/history/vexo_call_history_v2_details.h"

namespace vexo::gallery {

namespace {

using namespace std::chrono_literals;
using Phase = VexoCallRecordingPlaybackPhase;

// The operator's table under the details window's scope, which shows call 503; the recording of
// call 501 is being saved, and that save never ends.
class OperatorHistory : public QWidget {
public:
    OperatorHistory() {
        setFixedSize(1100, 290);
        auto *table = new VexoCallHistoryTable(
            {.rows = vexoSampleOperatorRows(),
             .onOpen = [](const VexoCallHistoryTable::Row &) {},
             .onDownloadRecording =
                 [this](const VexoCallHistoryTable::Row &) { return saves_.emplace_back().future(); }});
        scope_ = new VexoCallDetailsSelectionScope(table, this);
        scope_->setGeometry(rect());
        scope_->setSelection(VexoCallHistorySelectionKey{503, "u1"});
        table_ = table;
    }

protected:
    // The rows are built once the table has its size, which it gets when shown.
    void showEvent(QShowEvent *) override {
        if (std::exchange(saving_, true)) return;
        if (auto *download =
                table_->findChild<QAbstractButton *>("client-operator-call-history-recording-501"))
            download->click();
    }

public:
    ~OperatorHistory() override { delete scope_; }

private:
    std::deque<async::Completer<void>> saves_;
    bool saving_ = false;
    VexoCallDetailsSelectionScope *scope_;
    VexoCallHistoryTable *table_;
};

std::vector<VexoCallHistoryResultTable::Row> supervisorRows() {
    std::vector<VexoCallHistoryResultTable::Row> rows;
    for (const VexoCallHistoryV2Row &row : vexoSampleV2Rows())
        rows.push_back(std::make_shared<const VexoCallHistoryV2Row>(row));
    return rows;
}

// The supervisor's layout: the results with a menu per row, the picked stage selected and the
// active one outlined, the chain panel of its chain below.
QWidget *supervisorLayout() {
    auto *page = new QWidget;
    page->setFixedSize(1200, 420);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(
        new VexoCallHistoryResultTable(
            {.rows = supervisorRows(),
             .activeRowKey = "12",
             .selectedRowKeys = {"12"},
             .onSelect = [](const VexoCallHistoryResultTable::Row &) {},
             .onContextMenu = [](QWidget *, const VexoCallHistoryResultTable::Row &,
                                 std::optional<QPoint>) {},
             .onDownloadRecording =
                 [](const VexoCallHistoryResultTable::Row &) { return async::Future<void>::completed(); },
             .onSortTap = [] {},
             .minWidth = 1100,
             .keyPrefix = "gallery-supervisor-history"}),
        1);
    std::vector<VexoCallHistoryChainItem> items;
    for (const VexoCallHistoryV2Row &row : vexoSampleChainRows(1))
        items.push_back(vexoCallHistoryChainItem(row));
    column->addWidget(new VexoCallHistoryChainPanel(
        {.items = items,
         .selectedId = "12",
         .onSelectStage = [](const QString &) {},
         .onClose = [] {},
         .hint =
             QStringLiteral("Связи показаны только среди найденных записей. Фильтр или лимит могли исключить "
                            "другие этапы.")}));
    return page;
}

// One chain panel of `count` cards in `width` pixels.
QWidget *chainPanel(int count, int width) {
    std::vector<VexoCallHistoryChainItem> items;
    const auto rows = vexoSampleV2Rows();
    for (int i = 0; i < count; ++i) items.push_back(vexoCallHistoryChainItem(rows[std::size_t(i % 6)]));
    items[1].id = QStringLiteral("picked");
    auto *panel = new VexoCallHistoryChainPanel({.items = items, .selectedId = "picked"});
    panel->setFixedWidth(width);
    return panel;
}

// A details card with its recording in one of its states; the card keeps its controller.
class DetailsCard : public QWidget {
public:
    DetailsCard(const char *id, int width, int height, std::optional<VexoCallRecordingReference> recording,
                bool preparing) {
        // Room around the card for its shadow.
        const int room = 16;
        setFixedSize(width + 2 * room, height + 2 * room);
        VexoCallHistoryV2Row shown = vexoSampleV2Rows().front();
        for (const VexoCallHistoryV2Row &row : vexoSampleV2Rows()) {
            if (row.recordId() == QLatin1String(id)) shown = row;
        }
        recordings_.publish({.phase = Phase::paused, .position = 40s, .duration = 2min + 5s});
        const int chain = QByteArray(id).startsWith('2') ? 2 : 1;
        card_ = new VexoCallHistoryV2Details({.row = shown,
                                              .chainRows = vexoSampleChainRows(chain),
                                              .onSelectStage = [](const VexoCallHistoryV2Row &) {},
                                              .onClose = [] {},
                                              .recording = std::move(recording),
                                              .recordingPreparing = preparing,
                                              .recordingController = &recordings_},
                                             this);
        card_->setGeometry(room, room, VexoCallHistoryV2Details::widthFor(width), height);
    }
    // The card closes its recording on the way out, so it goes before the controller.
    ~DetailsCard() override { delete card_; }

private:
    FakeRecordingController recordings_;
    VexoCallHistoryV2Details *card_;
};

VexoCallRecordingReference reference(qint64 id) {
    return {.callId = id, .url = QUrl(QStringLiteral("https://records.test/%1").arg(id))};
}

}  // namespace

std::vector<GallerySpecimen> callHistorySpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    const QMargins padding(24, 24, 24, 24);
    const QMargins cardPadding(8, 8, 8, 8);
    specimens.push_back(
        {QStringLiteral("operator_table"), specimenFrame(theme, new OperatorHistory, padding)});
    specimens.push_back(
        {QStringLiteral("supervisor_layout"), specimenFrame(theme, supervisorLayout(), padding)});
    specimens.push_back(
        {QStringLiteral("details_wide_recording"),
         specimenFrame(theme, new DetailsCard("11", 780, 620, reference(11), false), cardPadding)});
    specimens.push_back(
        {QStringLiteral("details_narrow_preparing"),
         specimenFrame(theme, new DetailsCard("12", 520, 720, std::nullopt, true), cardPadding)});
    specimens.push_back(
        {QStringLiteral("details_unavailable"),
         specimenFrame(theme, new DetailsCard("21", 780, 560, std::nullopt, false), cardPadding)});
    specimens.push_back(
        {QStringLiteral("details_no_recording"),
         specimenFrame(theme, new DetailsCard("13", 780, 560, std::nullopt, false), cardPadding)});
    auto *panels = new QWidget;
    auto *column = new QVBoxLayout(panels);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(chainPanel(3, 1100));
    column->addWidget(chainPanel(5, 1100));
    specimens.push_back({QStringLiteral("chain_panel"), specimenFrame(theme, panels, padding)});
    return specimens;
}

}  // namespace vexo::gallery
