#include <QGridLayout>
#include <QVBoxLayout>
#include <chrono>
#include <deque>

#include "apps/ui_gallery/gallery_page.h"
#include "apps/ui_gallery/gallery_widgets.h"
#include "vexo_ui/controls/vexo_page_content.h"
#include "vexo_ui/history/testing/fake_recording_controller.h"
#include "vexo_ui/history/testing/vexo_call_history_samples.h"
#include "vexo_ui/history/vexo_call_details_window.h"
#include "vexo_ui/history/vexo_call_recording_player.h"

namespace vexo::gallery {

namespace {

using namespace std::chrono_literals;
using Phase = VexoCallRecordingPlaybackPhase;

// The player in each phase, every one with a controller of its own that the specimen keeps.
class PlayerPhases : public QWidget {
public:
    explicit PlayerPhases(const VexoThemeData &theme) {
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(theme.spacing().md);
        grid->setVerticalSpacing(theme.spacing().xs);
        const VexoTextStyle caption = theme.toolkitTheme().typography().caption;
        int row = 0;
        const auto add = [&](const QString &text, std::optional<VexoCallRecordingPlaybackState> state,
                             bool downloading = false) {
            VexoCallRecordingPlaybackController *controller = nullptr;
            if (state) {
                auto &fake = controllers_.emplace_back();
                fake.publish(*state);
                controller = &fake;
            }
            auto *player = new VexoCallRecordingPlayer({.controller = controller});
            player->setFixedWidth(360);
            grid->addWidget(new TextLine(text, caption), row, 0, Qt::AlignVCenter);
            grid->addWidget(player, row, 1);
            ++row;
            if (downloading) {
                if (auto *download =
                        player->findChild<VexoIconButton *>("vexo-call-details-recording-download"))
                    download->click();
            }
        };
        add(QStringLiteral("Без записи"), std::nullopt);
        add(QStringLiteral("Загрузка"), VexoCallRecordingPlaybackState{.phase = Phase::loading});
        add(QStringLiteral("Загрузка, длина известна"),
            VexoCallRecordingPlaybackState{.phase = Phase::loading, .duration = 2min + 5s});
        add(QStringLiteral("Готово"),
            VexoCallRecordingPlaybackState{.phase = Phase::ready, .duration = 2min + 5s});
        add(QStringLiteral("Воспроизведение"),
            VexoCallRecordingPlaybackState{
                .phase = Phase::playing, .position = 61s, .duration = 1h + 2min + 5s});
        add(QStringLiteral("Пауза"),
            VexoCallRecordingPlaybackState{.phase = Phase::paused, .position = 95s, .duration = 2min + 5s});
        add(QStringLiteral("Ошибка"), VexoCallRecordingPlaybackState{.phase = Phase::failed});
        add(QStringLiteral("Ошибка с текстом"),
            VexoCallRecordingPlaybackState{.phase = Phase::failed,
                                           .errorMessage = "Сервер вернул пустую запись разговора."});
        add(QStringLiteral("Сохранение"),
            VexoCallRecordingPlaybackState{.phase = Phase::ready, .duration = 2min + 5s}, true);
    }

    // The players go before the controllers they listen to.
    ~PlayerPhases() override { qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly)); }

private:
    std::deque<FakeRecordingController> controllers_;
};

// The details window open over a page, where a first show puts it.
class WindowOverPage : public QWidget {
public:
    explicit WindowOverPage(const VexoThemeData &theme) {
        setFixedSize(720, 460);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(
            new TextLine(QStringLiteral("История звонков"), theme.toolkitTheme().typography().title));
        column->addStretch(1);
        recordings_.publish({.phase = Phase::paused, .position = 40s, .duration = 2min + 5s});
        auto *host = new VexoCallDetailsWindowHost(
            {.child = page, .controller = &details_, .recordingController = &recordings_}, this);
        host->setGeometry(rect());
    }
    // Once inside the preset's scope, so that the window takes its theme from there.
    void open() { details_.show(vexoSampleCallDetailsData()); }

    // The window closes its recording on the way out, so it goes before the controllers.
    ~WindowOverPage() override { qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly)); }

private:
    VexoCallDetailsWindowController details_;
    FakeRecordingController recordings_;
};

}  // namespace

std::vector<GallerySpecimen> historySpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    specimens.push_back({QStringLiteral("recording_player"), specimenFrame(theme, new PlayerPhases(theme))});
    auto *window = new WindowOverPage(theme);
    auto frame = specimenFrame(theme, window);
    window->open();
    specimens.push_back({QStringLiteral("details_window"), std::move(frame)});
    return specimens;
}

}  // namespace vexo::gallery
