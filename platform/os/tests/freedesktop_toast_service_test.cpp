#include "platform/os/freedesktop_toast_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <atomic>
#include <memory>

#include "platform/async/qt_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/dbus/private_session_bus.h"
#include "testing/support/event_loop_wait.h"

namespace vexo::os {
namespace {

using namespace std::chrono_literals;
using async::testing::outcomeText;
using ::testing::ElementsAre;
using testing::StandInNotificationServer;

template <class Condition>
bool runUntil(Condition condition, std::chrono::milliseconds bound = 10s) {
    return vexo::testing::runUntil(condition, bound);
}

template <class T>
const async::Future<T> &settled(const async::Future<T> &future) {
    EXPECT_TRUE(runUntil([&] { return future.isCompleted(); })) << "the future did not complete";
    return future;
}

DesktopToast toast(quint32 id, const QString &title, const QString &payload = QString()) {
    DesktopToast shown;
    shown.id = id;
    shown.title = title;
    shown.body = QStringLiteral("Body");
    shown.payload = payload;
    return shown;
}

const DesktopToastIdentity identity{"Kordel Call Center", "com.example.callcenter", "{00000000-0000}"};

QStringList texts(const QJsonValue &array) {
    QStringList list;
    for (const QJsonValue &value : array.toArray()) list << value.toString();
    return list;
}

// One private bus, the stand-in server on it, and the service on a connection of its own.
class FreedesktopToasts : public ::testing::Test {
protected:
    void start(QStringList capabilities) {
        server_ = std::make_unique<StandInNotificationServer>(bus_, std::move(capabilities));
        ASSERT_THAT(settled(initialize()), async::testing::CompletesWith(true));
    }

    async::Future<bool> initialize() {
        return service_.initialize(
            identity, [this](const DesktopToastResponse &r) { responses_.push_back(r.toString()); });
    }

    quint32 serverIdOf(int notifyIndex) {
        return quint32(server_->calls("Notify")[notifyIndex].toObject()["id"].toInteger());
    }

    void TearDown() override {
        service_.release().ignore();
        bus_.disconnect(connectionName_);
    }

    static QString uniqueName() {
        static std::atomic<int> next{0};
        return QStringLiteral("toasts-") + QString::number(++next);
    }

    async::QtScheduler scheduler_;
    vexo::testing::PrivateSessionBus bus_;
    QString connectionName_ = uniqueName();
    FreedesktopToastService service_{bus_.connect(connectionName_)};
    std::unique_ptr<StandInNotificationServer> server_;
    std::vector<QString> responses_;
};

TEST_F(FreedesktopToasts, InitializeStartsAgainstTheServerAndReportsItsCapabilities) {
    start({"body", "actions", "body-markup"});
    EXPECT_THAT(service_.capabilities(), ElementsAre("body", "actions", "body-markup"));
    EXPECT_THAT(server_->calls().size(), 2);
}

TEST_F(FreedesktopToasts, InitializeIsFalseWithinASecondWhenNoServerOwnsTheName) {
    QElapsedTimer timer;
    timer.start();
    EXPECT_THAT(settled(initialize()), async::testing::CompletesWith(false));
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST_F(FreedesktopToasts, InitializeIsFalseOnABusThatCannotBeReached) {
    FreedesktopToastService unreachable(
        QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "unreachable"));
    auto started = unreachable.initialize(identity, [](const DesktopToastResponse &) {});
    EXPECT_THAT(settled(started), async::testing::CompletesWith(false));
    QDBusConnection::disconnectFromBus("unreachable");
}

TEST(FreedesktopToastNotify, SendsWhatTheToastAndTheServersCapabilitiesCallFor) {
    struct Case {
        const char *name;
        QStringList capabilities;
        DesktopToastDuration duration;
        bool silent;
        std::vector<DesktopToastButton> buttons;
        QString title;
        QString body;
        int urgency;
        int expireTimeout;
        QStringList actions;
        QString sentBody;
    };
    const std::vector<DesktopToastButton> two{{"b1", "Принять"}, {"b2", "Reject"}};
    const std::vector<Case> cases{
        {"long", {"body"}, DesktopToastDuration::long_, false, {}, "T", "x", 2, 0, {}, "x"},
        {"short, silent", {"body"}, DesktopToastDuration::short_, true, {}, "T", "x", 1, -1, {}, "x"},
        {"buttons with actions",
         {"body", "actions"},
         DesktopToastDuration::short_,
         false,
         two,
         "T",
         "x",
         1,
         -1,
         {"default", "", "b1", "Принять", "b2", "Reject"},
         "x"},
        {"buttons without actions",
         {"body"},
         DesktopToastDuration::short_,
         false,
         two,
         "T",
         "x",
         1,
         -1,
         {},
         "x"},
        {"markup",
         {"body", "body-markup"},
         DesktopToastDuration::short_,
         false,
         {},
         "T",
         "A & <b>",
         1,
         -1,
         {},
         "A &amp; &lt;b&gt;"},
        {"no markup",
         {"body"},
         DesktopToastDuration::short_,
         false,
         {},
         "T",
         "A & <b>",
         1,
         -1,
         {},
         "A & <b>"},
        {"cyrillic",
         {"body", "body-markup"},
         DesktopToastDuration::long_,
         false,
         {},
         "Входящий вызов",
         "Анна Петрова, ёжик",
         2,
         0,
         {},
         "Анна Петрова, ёжик"},
    };
    async::QtScheduler scheduler;
    vexo::testing::PrivateSessionBus bus;
    int connection = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StandInNotificationServer server(bus, c.capabilities);
        const QString name = QStringLiteral("notify-") + QString::number(++connection);
        {
            FreedesktopToastService service(bus.connect(name));
            ASSERT_THAT(settled(service.initialize(identity, [](const DesktopToastResponse &) {})),
                        async::testing::CompletesWith(true));
            DesktopToast shown = toast(1, c.title);
            shown.body = c.body;
            shown.duration = c.duration;
            shown.audio.silent = c.silent;
            shown.buttons = c.buttons;
            ASSERT_EQ(outcomeText(settled(service.show(shown))), "<value>");
        }
        bus.disconnect(name);
        const QJsonArray notify = server.calls("Notify");
        ASSERT_EQ(notify.size(), 1);
        const QJsonObject call = notify[0].toObject();
        const QJsonObject hints = call["hints"].toObject();
        EXPECT_EQ(call["app_name"].toString(), "Kordel Call Center");
        EXPECT_EQ(call["app_icon"].toString(), "");
        EXPECT_EQ(call["replaces_id"].toInteger(), 0);
        EXPECT_EQ(call["summary"].toString(), c.title);
        EXPECT_EQ(call["body"].toString(), c.sentBody);
        EXPECT_EQ(texts(call["actions"]), c.actions);
        EXPECT_EQ(hints["desktop-entry"].toString(), "com.example.callcenter");
        EXPECT_EQ(hints["urgency"].toInteger(), c.urgency);
        EXPECT_EQ(hints.contains("suppress-sound"), c.silent);
        EXPECT_EQ(call["expire_timeout"].toInt(), c.expireTimeout);
    }
}

TEST_F(FreedesktopToasts, ReplacesAnOpenToastAndTakesTheNewIdOnceTheServerClosedIt) {
    start({"body"});
    ASSERT_EQ(outcomeText(settled(service_.show(toast(7, "First", "p")))), "<value>");
    ASSERT_EQ(outcomeText(settled(service_.show(toast(7, "Again", "p")))), "<value>");
    const quint32 first = serverIdOf(0);
    EXPECT_EQ(server_->calls("Notify")[1].toObject()["replaces_id"].toInteger(), first);
    server_->close(first, 2);
    ASSERT_TRUE(runUntil([&] { return responses_.size() == 1; }));
    ASSERT_EQ(outcomeText(settled(service_.show(toast(7, "Third", "p")))), "<value>");
    EXPECT_EQ(server_->calls("Notify")[2].toObject()["replaces_id"].toInteger(), 0);
    ASSERT_EQ(outcomeText(settled(service_.withdraw(7))), "<value>");
    const QJsonArray closes = server_->calls("CloseNotification");
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(closes[0].toObject()["id"].toInteger(), serverIdOf(2));
    EXPECT_NE(serverIdOf(2), first);
}

TEST_F(FreedesktopToasts, TakesTheIdTheServerGivesWhenTheToastClosedBeforeItsReplacementArrived) {
    start({"body"});
    ASSERT_EQ(outcomeText(settled(service_.show(toast(7, "First")))), "<value>");
    const quint32 first = serverIdOf(0);
    server_->close(first, 1);  // its signal is still on the way when the replacement goes out
    ASSERT_EQ(outcomeText(settled(service_.show(toast(7, "Again")))), "<value>");
    EXPECT_EQ(server_->calls("Notify")[1].toObject()["replaces_id"].toInteger(), first);
    ASSERT_NE(serverIdOf(1), first);
    ASSERT_EQ(outcomeText(settled(service_.withdraw(7))), "<value>");
    const QJsonArray closes = server_->calls("CloseNotification");
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(closes[0].toObject()["id"].toInteger(), serverIdOf(1));
}

TEST_F(FreedesktopToasts, WithdrawClosesTheToastOnceOnly) {
    start({"body"});
    ASSERT_EQ(outcomeText(settled(service_.show(toast(3, "Toast")))), "<value>");
    // Both before the server's close signal can arrive.
    auto first = service_.withdraw(3);
    auto second = service_.withdraw(3);
    ASSERT_EQ(outcomeText(settled(first)), "<value>");
    ASSERT_EQ(outcomeText(settled(second)), "<value>");
    const QJsonArray closes = server_->calls("CloseNotification");
    ASSERT_EQ(closes.size(), 1);
    EXPECT_EQ(closes[0].toObject()["id"].toInteger(), serverIdOf(0));
}

TEST_F(FreedesktopToasts, ReportsClicksButtonsAndDismissalsButNoOtherClose) {
    start({"body", "actions"});
    for (quint32 id = 1; id <= 4; ++id) {
        DesktopToast shown = toast(id, "Toast", QStringLiteral("payload-") + QString::number(id));
        shown.buttons = {{"b1", "One"}};
        ASSERT_EQ(outcomeText(settled(service_.show(shown))), "<value>");
    }
    server_->invokeAction(serverIdOf(0), "default");
    server_->invokeAction(serverIdOf(0), "b1");
    server_->close(serverIdOf(1), 1);
    server_->close(serverIdOf(2), 3);
    server_->close(serverIdOf(3), 2);
    // The server signals in order, so once the last dismissal is here the closes before it are too.
    ASSERT_TRUE(runUntil([&] { return responses_.size() >= 3; }));
    QCoreApplication::processEvents();
    EXPECT_THAT(responses_,
                ElementsAre("activated {payload-1}", "button b1 {payload-1}", "dismissed {payload-4}"));
}

TEST_F(FreedesktopToasts, ForgetsTheOldServersToastsWhenItRestarts) {
    start({"body"});
    ASSERT_EQ(outcomeText(settled(service_.show(toast(1, "One")))), "<value>");
    ASSERT_EQ(outcomeText(settled(service_.show(toast(2, "Two")))), "<value>");
    server_->stop();
    server_->start();
    // The bus tells of the new owner before it delivers the new server's answer.
    ASSERT_EQ(outcomeText(settled(service_.show(toast(3, "Three")))), "<value>");
    ASSERT_EQ(outcomeText(settled(service_.withdraw(2))), "<value>");
    EXPECT_EQ(server_->calls("CloseNotification").size(), 0);
    const QJsonArray notify = server_->calls("Notify");
    ASSERT_EQ(notify.size(), 1);
    EXPECT_EQ(notify[0].toObject()["replaces_id"].toInteger(), 0);
    server_->invokeAction(serverIdOf(0), "default");  // the new server's signals reach us too
    ASSERT_TRUE(runUntil([&] { return !responses_.empty(); }));
    EXPECT_THAT(responses_, ElementsAre("activated {}"));
}

TEST_F(FreedesktopToasts, ReleaseEndsTheResponsesAndLeavesTheToastsOnScreen) {
    start({"body"});
    ASSERT_EQ(outcomeText(settled(service_.show(toast(1, "One", "p1")))), "<value>");
    ASSERT_EQ(outcomeText(settled(service_.show(toast(2, "Two", "p2")))), "<value>");
    ASSERT_EQ(outcomeText(settled(service_.release())), "<value>");
    server_->invokeAction(serverIdOf(0), "default");
    server_->close(serverIdOf(1), 2);
    runUntil([] { return false; }, 300ms);
    EXPECT_TRUE(responses_.empty());
    EXPECT_EQ(server_->calls("CloseNotification").size(), 0);
}

TEST_F(FreedesktopToasts, AFailedNotifyFailsTheShowWithTheDBusError) {
    start({"body"});
    server_->failNext("org.freedesktop.Notifications.Error.Full", "Too many notifications");
    auto shown = service_.show(toast(1, "One"));
    ASSERT_TRUE(settled(shown).hasError());
    try {
        std::rethrow_exception(shown.error().exception);
    } catch (const DesktopToastException &error) {
        EXPECT_EQ(error.name(), "org.freedesktop.Notifications.Error.Full");
        EXPECT_EQ(error.message(), "Too many notifications");
    }
}

// dunst is a server nobody here wrote: what it does with our toasts checks our reading of the protocol.
// It keeps a toast on screen after its action, so the same toast is then closed.
TEST(FreedesktopToastsOnDunst, ShowsTheToastAndReportsTheClickAndTheDismissal) {
    async::QtScheduler scheduler;
    vexo::testing::PrivateSessionBus bus;
    vexo::testing::DunstNotificationServer dunst(bus);
    std::vector<QString> responses;
    {
        FreedesktopToastService service(bus.connect("dunst-client"));
        ASSERT_THAT(settled(service.initialize(
                        identity, [&](const DesktopToastResponse &r) { responses.push_back(r.toString()); })),
                    async::testing::CompletesWith(true));
        EXPECT_TRUE(service.capabilities().contains("actions"));
        DesktopToast shown = toast(1, "Входящий вызов", "call-1");
        shown.duration = DesktopToastDuration::long_;
        shown.buttons = {{"answer", "Ответить"}};
        ASSERT_EQ(outcomeText(settled(service.show(shown))), "<value>");
        EXPECT_TRUE(runUntil([&] { return dunst.dunstctl({"count", "displayed"}) == "1"; }));
        dunst.dunstctl({"action", "0"});
        ASSERT_TRUE(runUntil([&] { return !responses.empty(); }));
        dunst.dunstctl({"close"});
        ASSERT_TRUE(runUntil([&] { return responses.size() >= 2; }));
        EXPECT_TRUE(runUntil([&] { return dunst.dunstctl({"count", "displayed"}) == "0"; }));
        service.release().ignore();
    }
    bus.disconnect("dunst-client");
    EXPECT_THAT(responses, ElementsAre("activated {call-1}", "dismissed {call-1}"));
}

}  // namespace
}  // namespace vexo::os
