#include "client_application/views/client_settings_dialog_rows.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <optional>

#include "platform/async/fake_scheduler.h"
#include "platform/audio/testing/fake_audio_player.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_integration/vexo_calling_audio_signal_preview_adapter.h"
#include "vexo_calling_integration/vexo_calling_audio_signals.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_slider.h"
#include "vexo_ui/foundation/vexo_animation.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

TEST(AudioSignalSetting, AStoredVolumeBetweenStepsShowsUnchangedAndAMoveLandsOnAStep) {
    async::FakeScheduler scheduler;
    VexoThemeScope scope(VexoThemeData::defaultLight(), nullptr);
    std::vector<double> changes;
    int previews = 0;
    auto *row = new AudioSignalSetting({.label = s("Входящий вызов"),
                                        .volume = 0.33,
                                        .onChanged = [&](double volume) { changes.push_back(volume); },
                                        .onPreview = [&] { ++previews; }});
    scope.setChild(row);
    scope.resize(520, 40);
    scope.show();
    EXPECT_EQ(row->slider()->value(), 330);
    EXPECT_EQ(row->percentage()->text(), s("33%"));
    EXPECT_TRUE(changes.empty());

    row->slider()->setFocus();
    QTest::keyClick(row->slider(), Qt::Key_Right);  // one step of the slider lands beside 0.33
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_DOUBLE_EQ(changes.front(), 0.325);

    QTest::mouseClick(row->play(), Qt::LeftButton);
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(row->play()->toolTip(), s("Прослушать"));
    // Every row has a slider and a play button; their names tell the rows apart.
    EXPECT_EQ(row->slider()->accessibleName(), s("Громкость: Входящий вызов"));
    EXPECT_EQ(row->play()->accessibleName(), s("Прослушать: Входящий вызов"));
    EXPECT_EQ(row->label()->width(), 205);
    EXPECT_EQ(row->percentage()->width(), 42);
}

TEST(AudioSignalSetting, ThePercentageRoundsHalvesAwayFromZero) {
    for (const auto &[volume, text] : std::initializer_list<std::pair<double, const char *>>{
             {0.025, "3%"}, {0.005, "1%"}, {0.0, "0%"}, {0.33, "33%"}, {0.675, "68%"}, {1.0, "100%"}}) {
        EXPECT_EQ(audioSignalPercentText(volume), s(text)) << volume;
    }
}

struct Strip {
    Strip() : scope(VexoThemeData::defaultLight(), nullptr) {
        auto *row = new QWidget;
        sound = new SettingsSectionButton(
            {.label = s("Звук"), .selected = true, .onPressed = [this] { ++soundPresses; }}, row);
        look = new SettingsSectionButton({.label = s("Оформление"), .onPressed = [this] { ++lookPresses; }},
                                         row);
        look->move(120, 0);
        sound->resize(120, 48);
        look->resize(120, 48);
        scope.setChild(row);
        scope.resize(240, 48);
        scope.show();
    }
    QWidget *bar(const char *label) const {
        return scope.findChild<QWidget *>(s("client-settings-tab-") + s(label));
    }

    async::FakeScheduler scheduler;
    VexoThemeScope scope;
    SettingsSectionButton *sound;
    SettingsSectionButton *look;
    int soundPresses = 0;
    int lookPresses = 0;
};

TEST(SettingsSectionButton, ASelectionChangeAnimatesBothBarsAtOnce) {
    Strip strip;
    ASSERT_NE(strip.bar("Звук"), nullptr);
    EXPECT_EQ(strip.bar("Звук")->width(), 28);
    EXPECT_EQ(strip.bar("Оформление")->width(), 0);
    EXPECT_EQ(strip.sound->labelColor(), VexoThemeData::defaultLight().colorScheme().textPrimary);
    EXPECT_EQ(strip.look->labelColor(), VexoThemeData::defaultLight().colorScheme().textSecondary);

    strip.sound->setProps({.label = s("Звук"), .onPressed = [] {}});
    strip.look->setProps({.label = s("Оформление"), .selected = true, .onPressed = [] {}});
    strip.scheduler.advance(100ms);
    const int shrinking = strip.bar("Звук")->width();
    const int growing = strip.bar("Оформление")->width();
    EXPECT_GT(shrinking, 0);
    EXPECT_LT(shrinking, 28);
    EXPECT_GT(growing, 0);
    EXPECT_LT(growing, 28);
    // Ease-out: past the middle of the width at the middle of the time.
    EXPECT_GT(growing, 14);
    strip.scheduler.advance(150ms);
    EXPECT_EQ(strip.bar("Звук")->width(), 0);
    EXPECT_EQ(strip.bar("Оформление")->width(), 28);
    EXPECT_EQ(strip.bar("Оформление")->geometry(), QRect(46, 45, 28, 3));
    EXPECT_TRUE(strip.bar("Оформление")->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(SettingsSectionButton, WithoutAnActionATabIgnoresPressesAndShowsTheArrow) {
    Strip strip;
    EXPECT_EQ(strip.look->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(strip.look, Qt::LeftButton);
    EXPECT_EQ(strip.lookPresses, 1);
    strip.look->setProps({.label = s("Оформление")});
    QTest::mouseClick(strip.look, Qt::LeftButton);
    EXPECT_EQ(strip.lookPresses, 1);
    EXPECT_EQ(strip.look->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(strip.look->isEnabled());
}

TEST(PreviewAudioSignal, AFailingPreviewHandsOverTheFailureWithItsCode) {
    async::FakeScheduler scheduler;
    audio::FakeAudioPlayers players;
    VexoCallingAudioSignals sounds(players.factory());
    VexoCallingAudioSignalPreviewAdapter adapter(sounds);
    sounds.dispose().ignore();
    scheduler.runUntilIdle();
    std::optional<ClientFailure> failure;
    auto done = previewAudioSignal(adapter, VexoCallingAudioSignalKind::incomingCall, {},
                                   [&](const ClientFailure &raised) { failure = raised; });
    scheduler.runUntilIdle();
    EXPECT_TRUE(done.hasValue());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code(), s("settings.audio_preview_failed"));
    EXPECT_EQ(failure->message(), s("Не удалось воспроизвести сигнал."));
    EXPECT_EQ(failure->operation(), s("settings.audio.preview"));
    EXPECT_EQ(failure->source(), ClientFailureSource::audio);
    ASSERT_TRUE(failure->error());
    EXPECT_TRUE(failure->error()->contains(s("disposed")));
}

}  // namespace
}  // namespace vexo
