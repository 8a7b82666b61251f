#include "apps/vexo/settings/client_microphone_test_panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <cmath>
#include <limits>
#include <memory>

#include "apps/vexo/session/application_microphone_test_controller.h"
#include "apps/vexo/session/vexo_microphone_test_backend.h"
#include "platform/async/fake_scheduler.h"
#include "platform/engine/engine.h"
#include "testing/support/qt_printers.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_webrtc/testing/scripted_webrtc_plugin.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Status = ClientMicrophoneTestStatus;

async::FakeScheduler &scheduler() {
    return static_cast<async::FakeScheduler &>(async::Scheduler::current());
}

// Plays nothing: the test moves the position and ends the playback itself.
class FakeRecordingPlayer final : public ApplicationMicrophoneRecordingPlayer {
public:
    int plays = 0;

    async::Future<void> play(QByteArray) override {
        ++plays;
        return async::Future<void>::completed();
    }
    async::Future<void> stop() override { return async::Future<void>::completed(); }
    async::Future<void> dispose() override {
        completions_.close().ignore();
        positions_.close().ignore();
        return async::Future<void>::completed();
    }
    async::Stream<audio::PlaybackCompleted> completions() const override { return completions_.stream(); }
    async::Stream<std::optional<async::Duration>> positions() const override { return positions_.stream(); }

    void reach(std::optional<async::Duration> position) { positions_.add(position); }
    void complete() { completions_.add({}); }

private:
    async::StreamController<audio::PlaybackCompleted> completions_{async::Delivery::synchronous};
    async::StreamController<std::optional<async::Duration>> positions_{async::Delivery::synchronous};
};

// The landed controller over the scripted audio plugin, which records five seconds at a level of
// 0.4 and answers every poll with a finished recording.
struct Microphone {
    Microphone() {
        auto owned = std::make_unique<FakeRecordingPlayer>();
        player = owned.get();
        controller = std::make_unique<ApplicationMicrophoneTestController>(
            createVexoMicrophoneTestBackend(engine.messenger()), nullptr, std::move(owned));
    }
    ~Microphone() {
        auto disposed = controller->dispose();
        scheduler().runUntilIdle();
    }
    int requests(const QString &method) const {
        int count = 0;
        for (const auto &request : plugin.requests()) count += request.method == method ? 1 : 0;
        return count;
    }

    engine::Engine engine{scheduler()};
    ScriptedWebRtcPlugin plugin{engine};
    FakeRecordingPlayer *player = nullptr;
    std::unique_ptr<ApplicationMicrophoneTestController> controller;
};

struct Stage {
    Stage() {
        host = new VexoThemeScope(VexoThemeData::defaultLight(), nullptr, &window);
        window.resize(600, 200);
        window.show();
    }
    ClientMicrophoneTestPanel *open(ApplicationMicrophoneTestController *controller) {
        auto *panel = new ClientMicrophoneTestPanel(
            {.controller = controller,
             .onFailure = [this](const ClientFailure &f) { failures.push_back(f); }},
            host);
        panel->resize(560, 120);
        panel->show();
        scheduler().flushMicrotasks();
        return panel;
    }
    void settle(async::Duration by = {}) { scheduler().advance(by); }

    QWidget window;
    QWidget *host;
    std::vector<ClientFailure> failures;
};

ClientMicrophoneTestState stateOf(Status status, bool canStart, bool hasRecording = false,
                                  std::optional<QString> message = {}) {
    ClientMicrophoneTestState state;
    state.status = status;
    state.canStart = canStart;
    state.hasRecording = hasRecording;
    state.message = std::move(message);
    return state;
}

TEST(ClientMicrophoneTestPanelView, OffersTheButtonsOnlyWhenNothingRunsAndNamesWhatWentWrong) {
    const QString check = u"Проверить микрофон"_s;
    const QString again = u"Повторить запись"_s;
    const QString unavailable = u"Проверка микрофона сейчас недоступна."_s;
    const QString failed = u"Не удалось выполнить проверку микрофона."_s;
    struct Case {
        const char *name;
        ClientMicrophoneTestState state;
        std::optional<QString> error;
        ClientMicrophoneTestPanelView view;
    };
    const Case cases[] = {
        {"idle", stateOf(Status::idle, true), {}, {false, false, check, true, {}}},
        {"unavailable without a message, even with canStart",
         stateOf(Status::unavailable, true),
         {},
         {false, false, check, false, unavailable}},
        {"unavailable with a message",
         stateOf(Status::unavailable, false, false, u"Завершите звонок."_s),
         {},
         {false, false, check, false, u"Завершите звонок."_s}},
        {"failed without a sample", stateOf(Status::failed, true), {}, {false, false, check, true, failed}},
        {"failed with a kept sample",
         stateOf(Status::failed, true, true),
         {},
         {true, true, again, true, failed}},
        {"failed with a message",
         stateOf(Status::failed, false, false, u"Микрофон занят."_s),
         {},
         {false, false, check, false, u"Микрофон занят."_s}},
        {"ready", stateOf(Status::ready, true, true), {}, {true, true, again, true, {}}},
        {"ready but not startable", stateOf(Status::ready, false, true), {}, {true, false, again, false, {}}},
        {"starting", stateOf(Status::starting, true), {}, {false, false, check, false, {}}},
        {"running", stateOf(Status::running, true), {}, {false, false, check, false, {}}},
        {"recording", stateOf(Status::recording, true), {}, {false, false, check, false, {}}},
        {"playing", stateOf(Status::playing, true, true), {}, {true, false, again, false, {}}},
        {"stopping", stateOf(Status::stopping, true, true), {}, {true, false, again, false, {}}},
        {"the panel's own failure first",
         stateOf(Status::failed, true, false, u"Микрофон занят."_s),
         failed,
         {false, false, check, true, failed}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto view = microphoneTestPanelView(c.state, c.error);
        EXPECT_EQ(view.playShown, c.view.playShown);
        EXPECT_EQ(view.playEnabled, c.view.playEnabled);
        EXPECT_EQ(view.toggleText, c.view.toggleText);
        EXPECT_EQ(view.toggleEnabled, c.view.toggleEnabled);
        EXPECT_EQ(view.message, c.view.message);
    }
}

TEST(ClientMicrophoneLevel, ShowsALevelWithinTheBarAndNoDataAsAnEmptyBar) {
    struct Case {
        const char *name;
        std::optional<double> level;
        double bar;
        QString text;
        QString spoken;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"above full", 1.7, 1.0, u"100%"_s, u"100%"_s},
        {"not a number", nan, 0.0, u"—"_s, u"Нет данных"_s},
        {"infinite", inf, 0.0, u"—"_s, u"Нет данных"_s},
        {"absent", std::nullopt, 0.0, u"—"_s, u"Нет данных"_s},
        {"below zero", -0.2, 0.0, u"0%"_s, u"0%"_s},
        {"a half rounds up", 0.425, 0.425, u"43%"_s, u"43%"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClientMicrophoneLevel level;
        level.setLevel(0.5);
        level.setLevel(c.level);
        // Never the sweeping bar of work going on.
        ASSERT_TRUE(level.bar()->props().value.has_value());
        EXPECT_DOUBLE_EQ(*level.bar()->props().value, c.bar);
        EXPECT_EQ(level.percentage()->text(), c.text);
        EXPECT_EQ(level.bar()->objectName(), u"client-microphone-processed-level"_s);
        EXPECT_EQ(level.bar()->accessibleName(), u"Уровень микрофона"_s);
        EXPECT_EQ(level.bar()->accessibleDescription(), c.spoken);
        EXPECT_EQ(level.percentage()->width(), 45);
    }
}

TEST(ClientMicrophoneTestPanel, RecordsWithTheLevelThenPlaysWithBothButtonsOff) {
    Microphone microphone;
    Stage stage;
    auto *panel = stage.open(microphone.controller.get());
    EXPECT_FALSE(panel->play()->isVisible());
    EXPECT_EQ(panel->toggle()->props().text, u"Проверить микрофон"_s);
    EXPECT_EQ(panel->level()->percentage()->text(), u"—"_s);

    QTest::mouseClick(panel->toggle(), Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(microphone.controller->state().status, Status::recording);
    EXPECT_FALSE(panel->toggle()->isEnabled());
    EXPECT_EQ(panel->level()->percentage()->text(),
              microphoneLevelText(microphone.controller->state().processedLevel));
    EXPECT_NE(panel->level()->percentage()->text(), u"—"_s);

    stage.settle(6s);
    ASSERT_EQ(microphone.controller->state().status, Status::ready);
    EXPECT_TRUE(panel->play()->isVisible());
    EXPECT_TRUE(panel->play()->isEnabled());
    EXPECT_EQ(panel->toggle()->props().text, u"Повторить запись"_s);
    EXPECT_TRUE(panel->toggle()->isEnabled());

    QTest::mouseClick(panel->play(), Qt::LeftButton);
    stage.settle();
    ASSERT_EQ(microphone.controller->state().status, Status::playing);
    EXPECT_EQ(microphone.player->plays, 1);
    EXPECT_FALSE(panel->play()->isEnabled());
    EXPECT_FALSE(panel->toggle()->isEnabled());
    for (const auto position : {100ms, 2500ms}) {
        microphone.player->reach(position);
        stage.settle();
        EXPECT_EQ(panel->level()->percentage()->text(),
                  microphoneLevelText(microphone.controller->state().processedLevel));
    }
    microphone.player->complete();
    stage.settle();
    EXPECT_EQ(microphone.controller->state().status, Status::ready);
    EXPECT_TRUE(panel->play()->isEnabled());
    EXPECT_TRUE(stage.failures.empty());
}

TEST(ClientMicrophoneTestPanel, ATabLeftAndOpenedAgainStartsWithoutTheKeptSample) {
    Microphone microphone;
    Stage stage;
    auto *panel = stage.open(microphone.controller.get());
    QTest::mouseClick(panel->toggle(), Qt::LeftButton);
    stage.settle(6s);
    ASSERT_TRUE(microphone.controller->state().hasRecording);

    delete panel;
    stage.settle();
    EXPECT_FALSE(microphone.controller->state().hasRecording);

    panel = stage.open(microphone.controller.get());
    EXPECT_FALSE(panel->play()->isVisible());
    EXPECT_EQ(panel->toggle()->props().text, u"Проверить микрофон"_s);
    EXPECT_TRUE(panel->toggle()->isEnabled());
    EXPECT_TRUE(stage.failures.empty());
}

TEST(ClientMicrophoneTestPanel, AnotherControllerDiscardsThroughTheOldOne) {
    Microphone first;
    Microphone second;
    Stage stage;
    auto *panel = stage.open(first.controller.get());
    QTest::mouseClick(panel->toggle(), Qt::LeftButton);
    stage.settle(6s);
    ASSERT_TRUE(first.controller->state().hasRecording);

    panel->setProps({.controller = second.controller.get(), .onFailure = {}});
    stage.settle();
    EXPECT_FALSE(first.controller->state().hasRecording);
    QTest::mouseClick(panel->toggle(), Qt::LeftButton);
    stage.settle();
    EXPECT_EQ(second.controller->state().status, Status::recording);
    EXPECT_EQ(first.controller->state().status, Status::idle);
}

}  // namespace
}  // namespace vexo
