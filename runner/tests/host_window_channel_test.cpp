#include "runner/host_window_channel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "platform/engine/engine.h"
#include "platform/engine/method_channel.h"
#include "platform/engine/platform_exception.h"
#include "runner/host/host_services.h"

namespace vexo {
namespace {

using async::testing::CompletesWith;
using async::testing::FailsWith;

struct Host {
    async::FakeScheduler &scheduler = static_cast<async::FakeScheduler &>(async::Scheduler::current());
    engine::Engine engine{scheduler};
    QWidget window;
    HostWindowChannel channel{engine.registrar().messenger(), &window};
    HostOperatorHotkeysStandIn hotkeys{engine.registrar().messenger()};

    async::Future<value::Value> call(const QString &channelName, const QString &method) {
        auto reply = engine::MethodChannel(engine.messenger(), channelName).invokeMethod(method);
        scheduler.runUntilIdle();
        return reply;
    }
};

TEST(HostWindowChannel, TellsAHiddenOrMinimisedWindowAsMinimizedAndRestoresItOnActivate) {
    Host h;
    EXPECT_THAT(h.call(HostWindowChannel::channelName, "getVisibility"),
                CompletesWith(value::Value("minimized")));
    h.window.showMinimized();
    EXPECT_THAT(h.call(HostWindowChannel::channelName, "getVisibility"),
                CompletesWith(value::Value("minimized")));

    EXPECT_THAT(h.call(HostWindowChannel::channelName, "activate"), CompletesWith(value::Value()));
    EXPECT_FALSE(h.window.isMinimized());
    EXPECT_TRUE(h.window.isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h.window));
    EXPECT_THAT(h.call(HostWindowChannel::channelName, "getVisibility"),
                CompletesWith(value::Value("foreground")));

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_THAT(h.call(HostWindowChannel::channelName, "getVisibility"),
                CompletesWith(value::Value("background")));
}

TEST(HostWindowChannel, ActivateRestoresOnlyAMinimisedWindowAndKeepsAMaximisedOneMaximised) {
    struct Case {
        const char *name;
        Qt::WindowStates before;
        Qt::WindowStates after;
    };
    for (const Case &c : {
             Case{"maximised", Qt::WindowMaximized, Qt::WindowMaximized},
             Case{"minimised", Qt::WindowMinimized, Qt::WindowNoState},
             Case{"minimised from maximised", Qt::WindowMinimized | Qt::WindowMaximized, Qt::WindowMaximized},
             Case{"normal", Qt::WindowNoState, Qt::WindowNoState},
         }) {
        SCOPED_TRACE(c.name);
        Host h;
        h.window.setWindowState(c.before);
        h.window.show();
        EXPECT_THAT(h.call(HostWindowChannel::channelName, "activate"), CompletesWith(value::Value()));
        EXPECT_EQ(h.window.windowState() & ~Qt::WindowActive, c.after);
        EXPECT_TRUE(h.window.isVisible());
    }
}

TEST(HostWindowChannel, ActivateWithoutAWindowStillAnswersNull) {
    async::FakeScheduler &scheduler = static_cast<async::FakeScheduler &>(async::Scheduler::current());
    engine::Engine engine{scheduler};
    HostWindowChannel channel{engine.registrar().messenger(), nullptr};
    auto reply =
        engine::MethodChannel(engine.messenger(), HostWindowChannel::channelName).invokeMethod("activate");
    scheduler.runUntilIdle();
    EXPECT_THAT(reply, CompletesWith(value::Value()));
}

TEST(HostWindowChannel, AnswersOtherMethodsAsNotImplemented) {
    Host h;
    // Names compare exactly: another letter case is another method.
    for (const char *method : {"setTitle", "GetVisibility", "Activate", "activate "}) {
        SCOPED_TRACE(method);
        EXPECT_THAT(h.call(HostWindowChannel::channelName, method),
                    FailsWith<engine::MissingPluginException>());
    }
}

// A service of one slot that writes when it is made and when it goes.
template <typename Base>
class LoggedService final : public Base {
public:
    LoggedService(std::vector<std::string> &log, std::string name) : log_(log), name_(std::move(name)) {
        log_.push_back(name_ + " made");
    }
    ~LoggedService() override { log_.push_back(name_ + " gone"); }

    void deliverResult() { log_.push_back(name_ + " result"); }
    bool handleHotkeyMessage(std::uint32_t message, std::uintptr_t, std::intptr_t) {
        log_.push_back(name_ + " message");
        return message == kHotkeyPressedMessage;
    }

private:
    std::vector<std::string> &log_;
    std::string name_;
};

class LoggedPlugin final : public engine::Plugin {
public:
    explicit LoggedPlugin(std::vector<std::string> &log) : log_(log) {}
    ~LoggedPlugin() override { log_.push_back("engine gone"); }

private:
    std::vector<std::string> &log_;
};

TEST(HostServices, MakesProbeHotkeysAndWindowChannelInOrderAndLetsTheEngineGoLast) {
    async::FakeScheduler &scheduler = static_cast<async::FakeScheduler &>(async::Scheduler::current());
    std::vector<std::string> log;
    QWidget window;
    auto engine = std::make_unique<engine::Engine>(scheduler);
    engine->registrar().addPlugin(std::make_unique<LoggedPlugin>(log));
    {
        HostServices services(
            std::move(engine), &window,
            HostServices::Factories{
                .probe = [&log](const HostServiceContext &) -> std::unique_ptr<HostProbeService> {
                    return std::make_unique<LoggedService<HostProbeService>>(log, "probe");
                },
                .hotkeys = [&log](const HostServiceContext &) -> std::unique_ptr<HostHotkeyService> {
                    return std::make_unique<LoggedService<HostHotkeyService>>(log, "hotkeys");
                },
                .windowChannel =
                    [&log, &window](const HostServiceContext &context) -> std::unique_ptr<HostService> {
                    EXPECT_EQ(context.window, &window);
                    return std::make_unique<LoggedService<HostService>>(log, "window channel");
                },
            });
        EXPECT_EQ(log, (std::vector<std::string>{"probe made", "hotkeys made", "window channel made"}));

        // The services' messages reach them through the poster they were given.
        log.clear();
        EXPECT_TRUE(services.poster().post(kAudioProbeResultMessage, 0, 0));
        EXPECT_TRUE(services.poster().post(kHotkeyPressedMessage, 1, 2));
        scheduler.runUntilIdle();
        EXPECT_EQ(log, (std::vector<std::string>{"probe result", "hotkeys message"}));
        log.clear();
    }
    EXPECT_EQ(log,
              (std::vector<std::string>{"hotkeys gone", "probe gone", "window channel gone", "engine gone"}));
}

TEST(HostServices, TheLandedHostServesItsChannelsFromTheirSlots) {
    async::FakeScheduler &scheduler = static_cast<async::FakeScheduler &>(async::Scheduler::current());
    QWidget window;
    auto engine = std::make_unique<engine::Engine>(scheduler);
    engine::Engine &app = *engine;
    std::optional<HostServices> services;
    services.emplace(
        std::move(engine), &window,
        HostServices::Factories{
            .probe = nullptr,
            .hotkeys = [](const HostServiceContext &context) -> std::unique_ptr<HostHotkeyService> {
                return std::make_unique<HostOperatorHotkeysStandIn>(context.messenger);
            },
            .windowChannel = [](const HostServiceContext &context) -> std::unique_ptr<HostService> {
                return std::make_unique<HostWindowChannel>(context.messenger, context.window);
            },
        });
    auto visibility =
        engine::MethodChannel(app.messenger(), HostWindowChannel::channelName).invokeMethod("getVisibility");
    auto supported = engine::MethodChannel(app.messenger(), HostOperatorHotkeysStandIn::channelName)
                         .invokeMethod("isSupported");
    scheduler.runUntilIdle();
    EXPECT_THAT(visibility, CompletesWith(value::Value("minimized")));
    EXPECT_THAT(supported, CompletesWith(value::Value(false)));
    // Without a probe its result is consumed all the same; the stand-in takes no hotkey message.
    EXPECT_EQ(services->router().route(kAudioProbeResultMessage, 0, 0), 0);
    EXPECT_EQ(services->router().route(kHotkeyPressedMessage, 0, 0), std::nullopt);
}

TEST(HostOperatorHotkeysStandIn, SaysGlobalHotkeysAreUnsupportedAndImplementsNothingElse) {
    Host h;
    EXPECT_THAT(h.call(HostOperatorHotkeysStandIn::channelName, "isSupported"),
                CompletesWith(value::Value(false)));
    EXPECT_THAT(h.call(HostOperatorHotkeysStandIn::channelName, "register"),
                FailsWith<engine::MissingPluginException>());
}

}  // namespace
}  // namespace vexo
