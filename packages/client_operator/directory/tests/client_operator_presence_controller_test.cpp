#include "client_operator/directory/client_operator_presence_controller.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Presence = VexoPresenceValue;

// Records every selection it is asked for and holds it until the test answers; publishes the
// snapshots the test gives it.
class FakePresenceLease : public PresenceMonitorLease {
public:
    const PresenceSnapshot &snapshot() const override { return snapshot_; }
    async::Stream<PresenceSnapshot> snapshots() const override { return snapshots_.stream(); }
    async::Future<void> updateSelection(PresenceWatchSelection selection) override {
        selections.push_back(selection);
        answers.emplace_back();
        return answers.back().future();
    }
    async::Future<void> close() override {
        closed = true;
        co_return;
    }

    void publish(PresenceSnapshotFields fields) {
        snapshot_ = PresenceSnapshot(std::move(fields));
        snapshots_.add(snapshot_);
    }

    std::vector<PresenceWatchSelection> selections;
    std::deque<async::Completer<void>> answers;
    bool closed = false;

private:
    PresenceSnapshot snapshot_;
    async::StreamController<PresenceSnapshot> snapshots_{
        async::StreamController<PresenceSnapshot>::replayLatest(async::Delivery::synchronous,
                                                                PresenceSnapshot())};
};

class FakePresenceMonitor : public PresenceMonitor {
public:
    std::shared_ptr<PresenceMonitorLease> openLease() override { return lease; }
    async::Future<void> close() override { co_return; }
    std::shared_ptr<FakePresenceLease> lease = std::make_shared<FakePresenceLease>();
};

ClientOperatorDirectoryEntryPointer user(const QString &id) {
    return std::make_shared<const ClientOperatorDirectoryEntry>(
        ClientOperatorDirectoryEntry{.kind = ClientOperatorDirectoryTargetKind::user, .id = id, .title = id});
}

ClientOperatorDirectoryEntryPointer queue(const QString &id) {
    return std::make_shared<const ClientOperatorDirectoryEntry>(ClientOperatorDirectoryEntry{
        .kind = ClientOperatorDirectoryTargetKind::groupNumber, .id = id, .title = id});
}

QByteArray values(std::initializer_list<Presence> presences) {
    QByteArray bytes;
    for (const Presence p : presences) bytes.append(static_cast<char>(p));
    return bytes;
}

VexoClientFailure streamFailure(const QString &code) {
    return VexoClientFailure(code, QStringLiteral("Stream failed."), QStringLiteral("monitor.watch"),
                             QStringLiteral("monitor"));
}

struct PresenceControllerTest : ::testing::Test {
    PresenceControllerTest()
        : monitor(std::make_shared<FakePresenceMonitor>()),
          lease(monitor->lease),
          controller(monitor, [this](const VexoClientFailure &f) { reported.append(f.code()); }) {
        scheduler.flushMicrotasks();  // the lease's current snapshot reaches the controller
    }

    PresenceWatchSelection selectionOf(const QStringList &users, const QStringList &queues = {}) {
        return PresenceWatchSelection({.userIds = users, .queueIds = queues});
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<FakePresenceMonitor> monitor;
    std::shared_ptr<FakePresenceLease> lease;
    QStringList reported;
    ClientOperatorPresenceController controller;
};

TEST_F(PresenceControllerTest, MovesTheHoldersOfTheCurrentSelectionOnly) {
    auto placeholder = std::make_shared<const ClientOperatorDirectoryEntry>(
        ClientOperatorDirectoryEntry{.id = "gone", .placeholder = true});
    controller.watchEntries({user("U2"), user("u1"), queue("q1"), placeholder});
    ASSERT_EQ(lease->selections.size(), 1u);
    EXPECT_EQ(lease->selections[0].canonicalUserIds(), (QStringList{"u1", "u2"}));
    EXPECT_EQ(lease->selections[0].canonicalQueueIds(), QStringList{"q1"});
    auto u1 = controller.notifierFor(*user(" U1 "));
    auto q1 = controller.notifierFor(*queue("q1"));
    EXPECT_EQ(controller.notifierFor(*user("u1")), u1);

    const auto selection = selectionOf({"u1", "u2"}, {"q1"});
    lease->publish({.selection = selection,
                    .userValues = values({Presence::busy, Presence::away}),
                    .queueValues = values({Presence::available}),
                    .live = true});
    EXPECT_EQ(u1->value(), Presence::busy);
    EXPECT_EQ(q1->value(), Presence::available);
    lease->publish({.selection = selection,
                    .userValues = values({Presence::offline, Presence::offline}),
                    .queueValues = values({Presence::offline}),
                    .changedUserId = "U1"});
    EXPECT_EQ(u1->value(), Presence::offline);
    EXPECT_EQ(q1->value(), Presence::available);  // only the changed user moves

    // A holder made later starts from the lease's snapshot of the current selection.
    EXPECT_EQ(controller.notifierFor(*user("u2"))->value(), Presence::offline);

    lease->publish({.selection = selectionOf({"u1"}), .userValues = values({Presence::away})});
    EXPECT_EQ(u1->value(), Presence::offline);  // another selection's snapshot
    EXPECT_EQ(controller.notifierFor(*queue("q2"))->value(), Presence::unspecified);
}

TEST_F(PresenceControllerTest, TheSameSelectionLeavesTheLeaseAndANewOneClearsEveryHolderFirst) {
    controller.watchEntries({user("u1")});
    auto u1 = controller.notifierFor(*user("u1"));
    lease->publish({.selection = selectionOf({"u1"}), .userValues = values({Presence::busy})});
    ASSERT_EQ(u1->value(), Presence::busy);
    controller.watchEntries({user(" U1 ")});
    EXPECT_EQ(lease->selections.size(), 1u);
    EXPECT_EQ(u1->value(), Presence::busy);
    controller.watchEntries({user("u1"), user("u2")});
    EXPECT_EQ(lease->selections.size(), 2u);
    EXPECT_EQ(u1->value(), Presence::unspecified);
}

TEST_F(PresenceControllerTest, ReportsEachFailureCodeOnceUntilTheWatchDelivers) {
    controller.watchEntries({user("u1")});
    const auto selection = selectionOf({"u1"});
    for (const char *code : {"monitor.stream_failed", "monitor.stream_failed", "monitor.exhausted"})
        lease->publish({.selection = selection, .failure = streamFailure(QString::fromUtf8(code))});
    EXPECT_EQ(reported, (QStringList{"monitor.stream_failed", "monitor.exhausted"}));
    lease->publish({.selection = selection, .live = true});
    lease->publish({.selection = selection, .failure = streamFailure("monitor.exhausted")});
    EXPECT_EQ(reported, (QStringList{"monitor.stream_failed", "monitor.exhausted", "monitor.exhausted"}));
}

TEST_F(PresenceControllerTest, AFailedSelectionIsReportedWithItsCountsUnlessReplacedOrDisposed) {
    std::optional<VexoClientFailure> seen;
    ClientOperatorPresenceController counted(monitor, [&seen](const VexoClientFailure &f) { seen = f; });
    counted.watchEntries({user("u1"), user("u2"), queue("q1")});
    lease->answers.back().completeError(StateError(QStringLiteral("Lease is not current.")));
    scheduler.flushMicrotasks();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->code(), QStringLiteral("monitor.presence_selection_failed"));
    EXPECT_EQ(seen->message(), QStringLiteral("Presence selection could not be replaced."));
    EXPECT_EQ(seen->retryability(), VexoClientFailureRetryability::afterReconnect);
    EXPECT_EQ(seen->details(),
              value::ValueMap({{QStringLiteral("userCount"), value::Value(static_cast<qint64>(2))},
                               {QStringLiteral("queueCount"), value::Value(static_cast<qint64>(1))}}));
    EXPECT_TRUE(seen->cause());

    seen.reset();
    counted.watchEntries({user("u3")});
    auto &replaced = lease->answers.back();
    counted.watchEntries({user("u4")});
    replaced.completeError(StateError(QStringLiteral("Lease is not current.")));
    scheduler.flushMicrotasks();
    EXPECT_FALSE(seen);

    controller.watchEntries({user("u5")});
    controller.dispose();
    EXPECT_TRUE(lease->closed);
    lease->answers.back().completeError(StateError(QStringLiteral("Lease is not current.")));
    lease->publish({.selection = selectionOf({"u5"}), .failure = streamFailure("monitor.exhausted")});
    scheduler.flushMicrotasks();
    EXPECT_TRUE(reported.isEmpty());
}

}  // namespace
}  // namespace vexo
