#include "client_operator/sos/memory_operator_sos_chat_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QStringList>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

DateTime at(int second) {
    return DateTime::utc(2024, 3, 1, 10, 0, 0).add(std::chrono::seconds(second));
}

OperatorSosMessage received(const QString &id, int second, const QString &body = QStringLiteral("SOS")) {
    return OperatorSosMessage({.messageId = id,
                               .body = body,
                               .sentAt = at(second),
                               .incoming = true,
                               .deliveryState = OperatorSosDeliveryState::received});
}

OperatorSosMessage own(const QString &id, int second, OperatorSosDeliveryState state) {
    return OperatorSosMessage({.messageId = id,
                               .body = QStringLiteral("Нужна помощь"),
                               .sentAt = at(second),
                               .incoming = false,
                               .deliveryState = state,
                               .read = true});
}

QStringList idsOf(const OperatorSosChatSnapshot &snapshot) {
    QStringList ids;
    for (const OperatorSosMessage &message : snapshot.messages()) ids << message.messageId();
    return ids;
}

class MemoryOperatorSosChatStoreTest : public ::testing::Test {
protected:
    MemoryOperatorSosChatStoreTest() {
        store.snapshots().listen(lifetime,
                                 [this](const OperatorSosChatSnapshot &s) { published.push_back(s); });
        scheduler.flushMicrotasks();
        published.clear();  // the replayed current one
    }

    async::FakeScheduler scheduler;
    MemoryOperatorSosChatStore store;
    std::vector<OperatorSosChatSnapshot> published;
    async::Lifetime lifetime;
};

TEST_F(MemoryOperatorSosChatStoreTest, ANewListenerGetsTheCurrentChatFirst) {
    store.upsert(received(QStringLiteral("a"), 1));
    std::vector<QStringList> seen;
    async::Lifetime late;
    store.snapshots().listen(late, [&](const OperatorSosChatSnapshot &s) { seen.push_back(idsOf(s)); });
    scheduler.flushMicrotasks();
    store.upsert(received(QStringLiteral("b"), 2));
    EXPECT_EQ(seen, (std::vector<QStringList>{{"a"}, {"a", "b"}}));
}

TEST_F(MemoryOperatorSosChatStoreTest, AnUpsertOfAKnownIdReplacesItInPlace) {
    store.upsert(own(QStringLiteral("a"), 1, OperatorSosDeliveryState::pending));
    store.upsert(received(QStringLiteral("b"), 2));
    store.upsert(own(QStringLiteral("a"), 1, OperatorSosDeliveryState::sent));
    const auto chat = store.snapshot();
    EXPECT_EQ(idsOf(chat), (QStringList{"a", "b"}));
    EXPECT_EQ(chat.messages()[0].deliveryState(), OperatorSosDeliveryState::sent);
    EXPECT_EQ(published.size(), 3u);
}

TEST_F(MemoryOperatorSosChatStoreTest, MessagesAreOrderedBySendingTimeAndEqualTimesKeepTheirOrder) {
    store.upsert(received(QStringLiteral("late"), 5));
    store.upsert(received(QStringLiteral("tie-1"), 3));
    store.upsert(received(QStringLiteral("tie-2"), 3));
    store.upsert(received(QStringLiteral("oldest"), 0));
    EXPECT_EQ(idsOf(store.snapshot()), (QStringList{"oldest", "tie-1", "tie-2", "late"}));
}

TEST_F(MemoryOperatorSosChatStoreTest, BeyondTwoHundredTheOldestBySendingTimeGoes) {
    // The first inserted is not the oldest: the oldest is inserted last but one.
    for (int i = 0; i < 199; ++i) store.upsert(received(QStringLiteral("m%1").arg(i), 10 + i));
    store.upsert(received(QStringLiteral("oldest"), 0));
    ASSERT_EQ(store.snapshot().messages().size(), 200);
    store.upsert(received(QStringLiteral("newest"), 1000));
    const QStringList ids = idsOf(store.snapshot());
    EXPECT_EQ(ids.size(), 200);
    EXPECT_FALSE(ids.contains(QStringLiteral("oldest")));
    EXPECT_EQ(ids.front(), QStringLiteral("m0"));
    EXPECT_EQ(ids.back(), QStringLiteral("newest"));
}

TEST_F(MemoryOperatorSosChatStoreTest, AReceivedMessageNeverReplacesAnOwnOne) {
    store.upsert(own(QStringLiteral("sos-alice-1"), 1, OperatorSosDeliveryState::sent));
    published.clear();
    store.upsert(received(QStringLiteral("sos-alice-1"), 2, QStringLiteral("forged")));
    const auto chat = store.snapshot();
    ASSERT_EQ(chat.messages().size(), 1);
    EXPECT_FALSE(chat.messages()[0].incoming());
    EXPECT_EQ(chat.messages()[0].body(), QStringLiteral("Нужна помощь"));
    EXPECT_TRUE(published.empty());
}

TEST_F(MemoryOperatorSosChatStoreTest, AReceivedMessageStillReplacesAReceivedOne) {
    store.upsert(received(QStringLiteral("r"), 1, QStringLiteral("first")));
    store.upsert(received(QStringLiteral("r"), 1, QStringLiteral("again")));
    ASSERT_EQ(store.snapshot().messages().size(), 1);
    EXPECT_EQ(store.snapshot().messages()[0].body(), QStringLiteral("again"));
}

TEST_F(MemoryOperatorSosChatStoreTest, OperationsThatChangeNothingPublishNothing) {
    store.clear();
    store.upsert(received(QStringLiteral("a"), 1));
    store.markRead(QStringLiteral("a"));
    published.clear();
    store.remove(QStringLiteral("unknown"));
    store.markRead(QStringLiteral("a"));
    store.markRead(QStringLiteral("unknown"));
    EXPECT_TRUE(published.empty());
    store.clear();
    store.clear();
    EXPECT_EQ(published.size(), 1u);
}

TEST_F(MemoryOperatorSosChatStoreTest, MarkReadLowersTheUnreadCountOnce) {
    store.upsert(received(QStringLiteral("a"), 1));
    store.upsert(received(QStringLiteral("b"), 2));
    store.markRead(QStringLiteral("b"));
    EXPECT_EQ(store.snapshot().unreadCount(), 1);
    EXPECT_TRUE(store.snapshot().messages()[1].read());
}

TEST_F(MemoryOperatorSosChatStoreTest, RemoveTakesEveryMessageWithTheId) {
    store.upsert(received(QStringLiteral("a"), 1));
    store.upsert(received(QStringLiteral("b"), 2));
    published.clear();
    store.remove(QStringLiteral("a"));
    EXPECT_EQ(idsOf(store.snapshot()), (QStringList{"b"}));
    EXPECT_EQ(published.size(), 1u);
}

TEST_F(MemoryOperatorSosChatStoreTest, AfterCloseNothingChangesAndNothingIsPublished) {
    store.upsert(received(QStringLiteral("a"), 1));
    bool done = false;
    async::Lifetime watching;
    store.snapshots().listen(
        watching, [](const OperatorSosChatSnapshot &) {}, nullptr, [&] { done = true; });
    scheduler.flushMicrotasks();
    published.clear();
    auto closing = store.close();
    EXPECT_TRUE(store.close().isValid());
    store.upsert(received(QStringLiteral("b"), 2));
    store.markRead(QStringLiteral("a"));
    store.clear();
    scheduler.runUntilIdle();
    EXPECT_TRUE(closing.isCompleted());
    EXPECT_TRUE(done);
    EXPECT_TRUE(published.empty());
    EXPECT_TRUE(store.snapshot().messages().isEmpty());
}

}  // namespace
}  // namespace vexo
