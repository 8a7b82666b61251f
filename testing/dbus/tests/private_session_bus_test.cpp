#include "testing/dbus/private_session_bus.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QJsonObject>

namespace vexo::testing {
namespace {

quint32 notify(QDBusConnection &connection, quint32 replaces) {
    auto call =
        QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                       "org.freedesktop.Notifications", "Notify");
    call.setArguments({QString("test"), QVariant::fromValue(replaces), QString(), QString("Title"),
                       QString("Body"), QStringList(), QVariantMap(), -1});
    const QDBusMessage reply = connection.call(call, QDBus::Block, 15000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    return reply.arguments().value(0).toUInt();
}

TEST(StandInNotificationServer, KeepsTheIdOfAnOpenNotificationAndGivesAFreshOneForAClosedOne) {
    PrivateSessionBus bus;
    StandInNotificationServer server(bus, {"body"});
    QDBusConnection client = bus.connect("client");
    ASSERT_TRUE(client.isConnected());
    const quint32 first = notify(client, 0);
    EXPECT_EQ(notify(client, first), first);
    server.close(first, 2);
    const quint32 fresh = notify(client, first);
    EXPECT_NE(fresh, first);
    EXPECT_NE(fresh, 0u);
    const QJsonArray calls = server.calls("Notify");
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[2].toObject()["replaces_id"].toInteger(), first);
    bus.disconnect("client");
}

TEST(StandInNotificationServer, LeavesTheBusWhenStoppedAndComesBackWhenStarted) {
    PrivateSessionBus bus;
    StandInNotificationServer server(bus, {"body"});
    server.stop();
    EXPECT_FALSE(bus.hasOwner("org.freedesktop.Notifications"));
    server.start();
    EXPECT_TRUE(bus.hasOwner("org.freedesktop.Notifications"));
}

TEST(DunstNotificationServer, RunsOnThePrivateBusAndShowsNothingAtFirst) {
    PrivateSessionBus bus;
    DunstNotificationServer dunst(bus);
    EXPECT_TRUE(bus.hasOwner("org.freedesktop.Notifications"));
    EXPECT_EQ(dunst.dunstctl({"count", "displayed"}), "0");
}

}  // namespace
}  // namespace vexo::testing
