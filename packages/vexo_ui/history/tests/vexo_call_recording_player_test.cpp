#include "vexo_ui/history/vexo_call_recording_player.h"

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/history/testing/fake_recording_controller.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Phase = VexoCallRecordingPlaybackPhase;

template <class T = QWidget>
T *child(QWidget &root, const char *key) {
    auto *found = root.findChild<T *>(QString::fromLatin1(key));
    EXPECT_NE(found, nullptr) << key;
    return found;
}

struct Seen {
    bool play;
    bool playShown;
    bool loading;
    bool stop;
    bool slider;
    int sliderValue;
    int sliderMaximum;
    QString time;
    bool timeAvailable;  // textMuted, else textDisabled
    bool download;
    QString downloadTooltip;
    QString playTooltip;
    std::optional<QString> error;
};

Seen seen(VexoCallRecordingPlayer &player) {
    // The parts a phase does not show are not there at all.
    const auto find = [&]<class T = QWidget>(const char *key) {
        return player.findChild<T *>(QString::fromLatin1(key));
    };
    auto *play = find.operator()<VexoIconButton>("vexo-call-details-recording-play");
    auto *stop = find("vexo-call-details-recording-stop");
    auto *slider = find.operator()<VexoSlider>("vexo-call-details-recording-position");
    auto *time = find.operator()<QLabel>("vexo-call-details-recording-time");
    auto *download = child<VexoIconButton>(player, "vexo-call-details-recording-download");
    auto *error = find.operator()<QLabel>("vexo-call-details-recording-error");
    const auto &colors = VexoTheme::of(&player).colorScheme();
    return {.play = play != nullptr && play->isEnabled(),
            .playShown = play != nullptr,
            .loading = find("vexo-call-details-recording-loading") != nullptr,
            .stop = stop != nullptr && stop->isEnabled(),
            .slider = slider != nullptr && slider->isEnabled(),
            .sliderValue = slider != nullptr ? slider->value() : 0,
            .sliderMaximum = slider != nullptr ? slider->maximum() : 1,
            .time = time != nullptr ? time->text() : QString(),
            .timeAvailable = player.timeColor() == colors.textMuted,
            .download = download->isEnabled(),
            .downloadTooltip = download->props().tooltip,
            .playTooltip = play != nullptr ? play->props().tooltip : QString(),
            .error = error != nullptr ? std::optional<QString>(error->text()) : std::nullopt};
}

struct StateCase {
    const char *name;
    std::optional<VexoCallRecordingPlaybackState> state;  // none: no controller
    bool interactive;
    bool loading;
    int sliderValue;
    int sliderMaximum;
    const char *time;
    bool timeAvailable;
    bool download;
    const char *downloadTooltip;
    const char *playTooltip;
    const char *error;
};

TEST(VexoCallRecordingPlayerTest, ShowsEachStateAsTheControllerPublishesIt) {
    const StateCase cases[] = {
        {"no controller", std::nullopt, false, false, 0, 1, "00:00:00/00:00:00", false, false,
         "Скачивание записи недоступно", "Воспроизвести", nullptr},
        {"ready with zero", VexoCallRecordingPlaybackState{.phase = Phase::ready}, false, false, 0, 1,
         "00:00:00/00:00:00", false, false, "Скачивание записи недоступно", "Воспроизвести", nullptr},
        {"paused mid-way",
         VexoCallRecordingPlaybackState{
             .phase = Phase::paused, .position = 61'900'400us, .duration = 1h + 2min + 5s},
         true, false, 61'900, 3'725'000, "00:01:01/01:02:05", true, true, "Скачать запись разговора",
         "Воспроизвести", nullptr},
        {"playing past the end",
         VexoCallRecordingPlaybackState{.phase = Phase::playing, .position = 12s, .duration = 10s}, true,
         false, 10'000, 10'000, "00:00:10/00:00:10", true, true, "Скачать запись разговора", "Пауза",
         nullptr},
        {"loading with a duration", VexoCallRecordingPlaybackState{.phase = Phase::loading, .duration = 30s},
         false, true, 0, 30'000, "00:00:00/00:00:30", true, true, "Скачать запись разговора", "", nullptr},
        {"loading without one", VexoCallRecordingPlaybackState{.phase = Phase::loading}, false, true, 0, 1,
         "00:00:00/00:00:00", false, false, "Скачивание записи недоступно", "", nullptr},
        {"failed without a message", VexoCallRecordingPlaybackState{.phase = Phase::failed}, false, false, 0,
         1, "00:00:00/00:00:00", false, true, "Скачать запись разговора", "Воспроизвести",
         "Не удалось загрузить запись разговора"},
        {"failed with one",
         VexoCallRecordingPlaybackState{.phase = Phase::failed,
                                        .errorMessage = "Сервер вернул пустую запись."},
         false, false, 0, 1, "00:00:00/00:00:00", false, true, "Скачать запись разговора", "Воспроизвести",
         "Сервер вернул пустую запись."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        async::FakeScheduler scheduler;
        FakeRecordingController controller;
        VexoCallRecordingPlayer player({.controller = c.state ? &controller : nullptr});
        if (c.state) controller.publish(*c.state);
        scheduler.runUntilIdle();
        const Seen s = seen(player);
        EXPECT_EQ(s.play, c.interactive);
        EXPECT_EQ(s.stop, c.interactive);
        EXPECT_EQ(s.slider, c.interactive);
        EXPECT_EQ(s.loading, c.loading);
        EXPECT_EQ(s.playShown, !c.loading && !c.error);
        EXPECT_EQ(s.sliderValue, c.sliderValue);
        EXPECT_EQ(s.sliderMaximum, c.sliderMaximum);
        if (!c.error) {
            EXPECT_EQ(s.time, QString::fromUtf8(c.time));
            EXPECT_EQ(s.timeAvailable, c.timeAvailable);
            EXPECT_EQ(s.playTooltip, QString::fromUtf8(c.playTooltip));
        }
        EXPECT_EQ(s.download, c.download);
        EXPECT_EQ(s.downloadTooltip, QString::fromUtf8(c.downloadTooltip));
        EXPECT_EQ(s.error, c.error ? std::optional<QString>(QString::fromUtf8(c.error)) : std::nullopt);
    }
}

class PlayerFixture : public ::testing::Test {
protected:
    PlayerFixture() {
        controller.publish({.phase = Phase::ready, .duration = 90s});
        player = std::make_unique<VexoCallRecordingPlayer>(
            VexoCallRecordingPlayer::Props{.controller = &controller});
        player->resize(400, 28);
        scheduler.runUntilIdle();
    }
    void press(const char *key) { QTest::mouseClick(child(*player, key), Qt::LeftButton); }

    async::FakeScheduler scheduler;
    FakeRecordingController controller;
    std::unique_ptr<VexoCallRecordingPlayer> player;
};

TEST_F(PlayerFixture, PlayStopAndSliderReachTheController) {
    press("vexo-call-details-recording-play");
    press("vexo-call-details-recording-stop");
    auto *slider = child<VexoSlider>(*player, "vexo-call-details-recording-position");
    slider->setSliderDown(true);
    slider->setSliderPosition(45'250);
    slider->setSliderDown(false);
    EXPECT_EQ(controller.toggleCount, 1);
    EXPECT_EQ(controller.stopCount, 1);
    ASSERT_FALSE(controller.seeks.isEmpty());
    EXPECT_EQ(controller.seeks.back(), Duration(45'250ms));
    // A published position moves the slider without seeking.
    const auto seeksBefore = controller.seeks.size();
    controller.publish({.phase = Phase::playing, .position = 10s, .duration = 90s});
    scheduler.runUntilIdle();
    EXPECT_EQ(slider->value(), 10'000);
    EXPECT_EQ(controller.seeks.size(), seeksBefore);
}

QColor pixelAt(QWidget &widget, QPoint point) {
    return widget.grab().toImage().pixelColor(point);
}

bool near(const QColor &seen, const QColor &expected) {
    return std::abs(seen.red() - expected.red()) <= 2 && std::abs(seen.green() - expected.green()) <= 2 &&
           std::abs(seen.blue() - expected.blue()) <= 2;
}

TEST(VexoCallRecordingPlayerTest, PlayButtonIsAFramedFilledBoxThatFollowsItsState) {
    async::FakeScheduler scheduler;
    FakeRecordingController controller;
    VexoCallRecordingPlayer player({.controller = &controller});
    player.resize(400, 28);
    const auto &colors = VexoTheme::of(&player).colorScheme();
    const auto mixed = [](QColor from, QColor to, double amount) {
        return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * amount,
                                from.greenF() + (to.greenF() - from.greenF()) * amount,
                                from.blueF() + (to.blueF() - from.blueF()) * amount);
    };
    const QPoint edge(0, 14);
    const QPoint inside(4, 14);
    const QPoint glyph(14, 14);
    // The glyph is drawn in outline, so its colour is the lightest pixel of the icon's box.
    const auto lightestAround = [](QWidget &widget, QPoint centre) {
        const QImage image = widget.grab().toImage();
        QColor lightest(0, 0, 0);
        for (int y = centre.y() - 6; y <= centre.y() + 6; ++y)
            for (int x = centre.x() - 6; x <= centre.x() + 6; ++x)
                if (image.pixelColor(x, y).lightness() > lightest.lightness())
                    lightest = image.pixelColor(x, y);
        return lightest;
    };

    controller.publish({.phase = Phase::ready});  // nothing to play
    scheduler.runUntilIdle();
    auto *play = child(player, "vexo-call-details-recording-play");
    EXPECT_TRUE(near(pixelAt(*play, edge), colors.borderStrong)) << pixelAt(*play, edge).name().toStdString();
    EXPECT_TRUE(near(pixelAt(*play, inside), colors.surfaceSunken))
        << pixelAt(*play, inside).name().toStdString();

    controller.publish({.phase = Phase::ready, .duration = 90s});
    scheduler.runUntilIdle();
    play = child(player, "vexo-call-details-recording-play");
    EXPECT_TRUE(near(pixelAt(*play, edge), colors.accent)) << pixelAt(*play, edge).name().toStdString();
    EXPECT_TRUE(near(pixelAt(*play, inside), colors.accent)) << pixelAt(*play, inside).name().toStdString();
    EXPECT_GT(lightestAround(*play, glyph).lightness(), colors.accent.lightness() + 100)
        << lightestAround(*play, glyph).name().toStdString();

    QTest::mousePress(play, Qt::LeftButton, {}, inside);
    const QColor pressed = mixed(colors.accent, colors.background, 0.2);
    EXPECT_TRUE(near(pixelAt(*play, inside), pressed)) << pixelAt(*play, inside).name().toStdString();
    EXPECT_TRUE(near(pixelAt(*play, edge), colors.accent)) << pixelAt(*play, edge).name().toStdString();
    QTest::mouseRelease(play, Qt::LeftButton, {}, inside);
}

TEST_F(PlayerFixture, ThrowingToggleReachesTheUncaughtErrorHandler) {
    controller.onToggle = [] { throw std::runtime_error("audio device lost"); };
    press("vexo-call-details-recording-play");
    ASSERT_EQ(scheduler.uncaughtErrors().size(), 1u);
    EXPECT_EQ(async::errorText(scheduler.uncaughtErrors().front().exception),
              QStringLiteral("audio device lost"));
}

TEST_F(PlayerFixture, TwoQuickDownloadPressesStartOneDownload) {
    press("vexo-call-details-recording-download");
    press("vexo-call-details-recording-download");
    auto *download = child<VexoCallRecordingDownloadButton>(*player, "vexo-call-details-recording-download");
    EXPECT_EQ(controller.downloads.size(), 1u);
    EXPECT_FALSE(download->isEnabled());
    EXPECT_EQ(download->props().tooltip, QStringLiteral("Сохранение записи..."));
    controller.downloads.front().complete();
    scheduler.runUntilIdle();
    EXPECT_TRUE(download->isEnabled());
    EXPECT_EQ(download->props().tooltip, QStringLiteral("Скачать запись разговора"));
    EXPECT_TRUE(scheduler.uncaughtErrors().empty());
}

TEST_F(PlayerFixture, FailedDownloadClearsTheFlagAndReportsOnce) {
    press("vexo-call-details-recording-download");
    controller.downloads.front().completeError(std::runtime_error("disk full"));
    scheduler.runUntilIdle();
    auto *download = child<VexoCallRecordingDownloadButton>(*player, "vexo-call-details-recording-download");
    EXPECT_FALSE(download->isDownloading());
    EXPECT_TRUE(download->isEnabled());
    ASSERT_EQ(scheduler.uncaughtErrors().size(), 1u);
    EXPECT_EQ(async::errorText(scheduler.uncaughtErrors().front().exception), QStringLiteral("disk full"));
}

TEST_F(PlayerFixture, PlayerRemovedMidDownloadStaysHarmless) {
    press("vexo-call-details-recording-download");
    player.reset();
    controller.publish({.phase = Phase::playing, .duration = 90s});
    controller.downloads.front().completeError(std::runtime_error("cancelled"));
    scheduler.runUntilIdle();
    EXPECT_EQ(scheduler.uncaughtErrors().size(), 1u);
}

}  // namespace
}  // namespace vexo
