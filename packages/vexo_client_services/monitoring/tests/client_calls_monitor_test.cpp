// The client calls watch on virtual time: the headers deadline, the unbounded doubling back-off
// and its stable period, the errors that stop the watch, the cancellation chain and the lease
// hand-over, snapshot order under a reentrant listener, and the selection's membership rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo/v1alpha6/monitor_service.pb.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_client_services/monitoring/vexo_api_client_calls_gateway.h"
#include "vexo_client_services/monitoring/vexo_managed_client_calls_monitor.h"
#include "vexo_client_services/testing/scripted_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using ::vexo::api::ConnectCode;
using ::vexo::api::ConnectException;
using ::vexo::testing::ScriptedTransport;
using ::vexo::v1alpha6::MonitorServiceWatchCallsRequest;
using ::vexo::v1alpha6::MonitorServiceWatchCallsResponse;
using Call = ScriptedTransport::Call;

const QString watchCalls = QStringLiteral("/vexo.v1alpha6.MonitorService/WatchCalls");

MonitorServiceWatchCallsResponse presenceOf(const std::string &userId) {
    MonitorServiceWatchCallsResponse response;
    response.set_user_id(userId);
    response.set_presence(::vexo::v1alpha6::MONITOR_PRESENCE_BUSY);
    return response;
}

MonitorServiceWatchCallsResponse activeCallOf(const std::string &userId, const std::string &callId) {
    MonitorServiceWatchCallsResponse response;
    response.set_user_id(userId);
    response.mutable_active_call()->set_call_id(callId);
    return response;
}

// "C-- e1", "-LI e3 monitor.calls_unavailable": connecting, live, interrupted, stream epoch,
// failure code.
QString lineOf(const ClientCallsMonitorSnapshot &s) {
    QString line = QString(s.connecting() ? "C" : "-") + (s.live() ? "L" : "-") +
                   (s.interrupted() ? "I" : "-") + QStringLiteral(" e%1").arg(s.streamEpoch());
    if (s.failure()) line += QStringLiteral(" ") + s.failure()->code();
    return line;
}

qint64 seconds(Duration duration) {
    return std::chrono::duration_cast<std::chrono::seconds>(duration).count();
}

struct Rig {
    explicit Rig(std::shared_ptr<VexoClientCallsGateway> given = nullptr) {
        gateway = given ? std::move(given) : std::make_shared<VexoApiClientCallsGateway>(transport);
        monitor = std::make_unique<VexoManagedClientCallsMonitor>(gateway, scheduler);
    }
    ~Rig() {
        monitor->close().ignore();
        scheduler.runUntilIdle();
    }

    std::shared_ptr<ClientCallsMonitorLease> open() {
        auto lease = monitor->openLease();
        snapshots = lease->snapshots().listen([this](const ClientCallsMonitorSnapshot &s) {
            published.append(lineOf(s));
            revisions.push_back(s.revision());
        });
        events = lease->events().listen([this](const ClientCallsMonitorEvent &e) { received.push_back(e); });
        scheduler.flushMicrotasks();
        return lease;
    }

    std::shared_ptr<ClientCallsMonitorLease> watch(const QStringList &userIds) {
        auto lease = open();
        lease->updateSelection(ClientCallsWatchSelection(userIds)).ignore();
        scheduler.flushMicrotasks();
        return lease;
    }

    // The seconds after the first call at which each call of the watch was made.
    std::vector<qint64> callTimes() {
        std::vector<qint64> times;
        const auto calls = transport->callsTo(watchCalls);
        for (Call *call : calls) times.push_back(seconds(call->startedAt() - calls.front()->startedAt()));
        return times;
    }

    async::FakeScheduler scheduler;
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    std::shared_ptr<VexoClientCallsGateway> gateway;
    std::unique_ptr<VexoManagedClientCallsMonitor> monitor;
    async::StreamSubscription snapshots;
    async::StreamSubscription events;
    QStringList published;
    std::vector<qint64> revisions;
    std::vector<ClientCallsMonitorEvent> received;
};

TEST(ClientCallsHeaders, AStreamWithoutHeadersFailsAtTheDeadlineAndIsRetriedOneSecondLater) {
    Rig rig;
    auto lease = rig.watch({"u1"});
    ASSERT_EQ(rig.transport->count(watchCalls), 1);
    EXPECT_EQ(rig.transport->last(watchCalls).requestAs<MonitorServiceWatchCallsRequest>().user_ids_size(),
              1);
    rig.scheduler.advance(15s - 1us);
    EXPECT_FALSE(rig.transport->call(0).isSettled());
    EXPECT_EQ(rig.published.last(), "C-- e1");
    rig.scheduler.advance(1us);
    EXPECT_TRUE(rig.transport->call(0).isSettled());
    ASSERT_TRUE(lease->snapshot().failure().has_value());
    EXPECT_EQ(lease->snapshot().failure()->code(), QStringLiteral("monitor.calls_deadline_exceeded"));
    EXPECT_EQ(lease->snapshot().failure()->message(),
              QStringLiteral("Client calls response headers were not received in time."));
    EXPECT_EQ(lease->snapshot().failure()->retryability(), VexoClientFailureRetryability::safe);
    EXPECT_EQ(rig.published.last(), "C-I e1 monitor.calls_deadline_exceeded");
    rig.scheduler.advance(1s - 1us);
    EXPECT_EQ(rig.transport->count(watchCalls), 1);
    rig.scheduler.advance(1us);
    EXPECT_EQ(rig.transport->count(watchCalls), 2);
    EXPECT_EQ(rig.published.last(), "C-- e2");
    lease->close().ignore();
}

TEST(ClientCallsBackoff, ConsecutiveFailuresDoubleTheWaitUpToTwentySecondsWithoutEnd) {
    Rig rig;
    rig.transport->respond(
        watchCalls, [](Call &call) { call.fail(ConnectException(ConnectCode::unavailable, "Down.")); });
    auto lease = rig.watch({"u1"});
    rig.scheduler.advance(200s);
    // Waits of 1, 2, 4, 8, 16, 20, 20 ... s between the calls.
    const std::vector<qint64> expected{0, 1, 3, 7, 15, 31, 51, 71, 91, 111, 131, 151, 171, 191};
    EXPECT_EQ(rig.callTimes(), expected);
    QStringList lines;
    for (int epoch = 1; epoch <= 3; ++epoch) {
        lines << QStringLiteral("C-- e%1").arg(epoch)
              << QStringLiteral("C-I e%1 monitor.calls_unavailable").arg(epoch);
    }
    EXPECT_EQ(rig.published.mid(1, 6), lines);
    EXPECT_EQ(lease->snapshot().streamEpoch(), static_cast<qint64>(expected.size()));
    EXPECT_EQ(lease->snapshot().failure()->message(), QStringLiteral("Down."));
    lease->close().ignore();
}

TEST(ClientCallsBackoff, AStreamThatLivesThroughTheStablePeriodResetsTheWaitAndPublishesLive) {
    struct Case {
        const char *name;
        Duration failAfter;
        qint64 nextWait;
        bool livePublishedAtStable;
    };
    for (const Case &c : std::initializer_list<Case>{{"a failure at 29 s keeps doubling", 29s, 2, false},
                                                     {"30 s of life reset the back-off", 30s, 1, true}}) {
        SCOPED_TRACE(c.name);
        Rig rig;
        int made = 0;
        rig.transport->respond(watchCalls, [&made](Call &call) {
            if (made++ == 0) {
                call.fail(ConnectException(ConnectCode::unavailable, "Down."));
            } else {
                call.sendHeaders();
            }
        });
        auto lease = rig.watch({"u1"});
        rig.scheduler.advance(1s);
        ASSERT_EQ(rig.transport->count(watchCalls), 2);
        EXPECT_EQ(rig.published.last(), "-L- e2");
        const auto before = rig.published.size();
        rig.scheduler.advance(c.failAfter);
        EXPECT_EQ(rig.published.size() > before, c.livePublishedAtStable);
        if (c.livePublishedAtStable) {
            EXPECT_EQ(rig.published.last(), "-L- e2");
        }
        rig.transport->call(1).fail(ConnectException(ConnectCode::unavailable, "Down again."));
        rig.scheduler.advance(60s);
        const auto times = rig.callTimes();
        ASSERT_GE(times.size(), 3u);
        EXPECT_EQ(times.at(2) - times.at(1) - seconds(c.failAfter), c.nextWait);
        lease->close().ignore();
    }
}

TEST(ClientCallsStop, ARefusalOrAnUnreadableCallStopsTheWatchUntilTheSelectionChanges) {
    struct Case {
        const char *name;
        std::function<void(Call &)> script;
        const char *code;
    };
    const std::vector<Case> cases{
        {"permission denied",
         [](Call &call) { call.fail(ConnectException(ConnectCode::permissionDenied, "No.")); },
         "monitor.calls_permission_denied"},
        {"unauthenticated after the headers",
         [](Call &call) {
             call.sendHeaders();
             call.fail(ConnectException(ConnectCode::unauthenticated, "Who?"));
         },
         "monitor.calls_unauthenticated"},
        {"an active call without id",
         [](Call &call) {
             call.sendHeaders();
             call.send(activeCallOf("u1", "  "));
         },
         "monitor.calls_unexpected"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.transport->respond(watchCalls, c.script);
        auto lease = rig.watch({"u1"});
        rig.scheduler.advance(120s);
        EXPECT_EQ(rig.transport->count(watchCalls), 1);
        EXPECT_FALSE(lease->snapshot().connecting());
        EXPECT_TRUE(lease->snapshot().interrupted());
        ASSERT_TRUE(lease->snapshot().failure().has_value());
        EXPECT_EQ(lease->snapshot().failure()->code(), QString::fromLatin1(c.code));
        EXPECT_EQ(lease->snapshot().failure()->retryability(), VexoClientFailureRetryability::never);
        EXPECT_EQ(lease->snapshot().failure()->operation(), QStringLiteral("monitor.calls.watch"));
        EXPECT_TRUE(rig.received.empty());
        // The same selection again changes nothing; an empty one calls nothing; another one calls.
        lease->updateSelection(ClientCallsWatchSelection({" U1 "})).ignore();
        lease->updateSelection(ClientCallsWatchSelection()).ignore();
        rig.scheduler.advance(1s);
        EXPECT_EQ(rig.transport->count(watchCalls), 1);
        EXPECT_EQ(rig.published.last(), QStringLiteral("--- e2"));
        lease->updateSelection(ClientCallsWatchSelection({"u2"})).ignore();
        rig.scheduler.advance(1s);
        EXPECT_EQ(rig.transport->count(watchCalls), 2);
        lease->close().ignore();
    }
}

// A gateway whose streams stay with the test, and whose subscription cancellations complete only
// when the test says so.
class HeldGateway : public VexoClientCallsGateway {
public:
    struct Watch {
        QStringList userIds;
        std::function<void()> onHeaders;
        async::StreamController<VexoClientCallsUpdate> updates{async::Delivery::synchronous};
        std::optional<async::Completer<void>> cancelled;
    };
    async::Stream<VexoClientCallsUpdate> watch(const ClientCallsWatchSelection &selection,
                                               std::function<void()> onHeaders,
                                               async::CancellationSignal) override {
        watches.push_back(std::make_unique<Watch>());
        Watch *watch = watches.back().get();
        watch->userIds = selection.userIds();
        watch->onHeaders = std::move(onHeaders);
        watch->updates.setOnCancel([watch]() -> async::Future<void> {
            watch->cancelled.emplace();
            return watch->cancelled->future();
        });
        return watch->updates.stream();
    }
    async::Future<void> close() override { return async::Future<void>::completed(); }
    void settleAll() {
        for (auto &watch : watches) {
            if (watch->cancelled && !watch->cancelled->isCompleted()) watch->cancelled->complete();
        }
    }
    std::vector<std::unique_ptr<Watch>> watches;
};

TEST(ClientCallsChain, TheNextStreamWaitsUntilThePreviousCancellationHasSettled) {
    auto gateway = std::make_shared<HeldGateway>();
    Rig rig(gateway);
    auto lease = rig.watch({"u1"});
    ASSERT_EQ(gateway->watches.size(), 1u);
    gateway->watches.at(0)->updates.addError(ConnectException(ConnectCode::unavailable, "Down."));
    ASSERT_TRUE(gateway->watches.at(0)->cancelled.has_value());
    rig.scheduler.advance(30s);
    EXPECT_EQ(gateway->watches.size(), 1u);
    gateway->watches.at(0)->cancelled->complete();
    rig.scheduler.flushMicrotasks();
    ASSERT_EQ(gateway->watches.size(), 2u);
    EXPECT_EQ(lease->snapshot().streamEpoch(), 2);

    // A selection change waits for the stop of the stream it replaces just the same.
    lease->updateSelection(ClientCallsWatchSelection({"u2"})).ignore();
    rig.scheduler.advance(30s);
    EXPECT_EQ(gateway->watches.size(), 2u);
    gateway->settleAll();
    rig.scheduler.flushMicrotasks();
    ASSERT_EQ(gateway->watches.size(), 3u);
    EXPECT_EQ(gateway->watches.at(2)->userIds, QStringList{"u2"});
    lease->close().ignore();
    gateway->settleAll();
}

TEST(ClientCallsLeases, ASecondLeaseOpensItsStreamOnlyAfterTheFirstHasFinishedClosing) {
    auto gateway = std::make_shared<HeldGateway>();
    Rig rig(gateway);
    auto first = rig.watch({"u1"});
    ASSERT_EQ(gateway->watches.size(), 1u);
    auto second = rig.monitor->openLease();
    bool firstClosed = false;
    first->close().then([&firstClosed] { firstClosed = true; }).ignore();
    second->updateSelection(ClientCallsWatchSelection({"u2"})).ignore();
    rig.scheduler.advance(30s);
    EXPECT_FALSE(firstClosed);
    EXPECT_EQ(gateway->watches.size(), 1u);
    gateway->settleAll();
    rig.scheduler.flushMicrotasks();
    EXPECT_TRUE(firstClosed);
    ASSERT_EQ(gateway->watches.size(), 2u);
    EXPECT_EQ(gateway->watches.at(1)->userIds, QStringList{"u2"});
    // The first lease is no longer current: its selection changes do nothing.
    first->updateSelection(ClientCallsWatchSelection({"u3"})).ignore();
    rig.scheduler.advance(1s);
    EXPECT_EQ(gateway->watches.size(), 2u);
    second->close().ignore();
    gateway->settleAll();
}

TEST(ClientCallsOrdering, AListenerThatReplacesTheSelectionGetsTheRestOfTheSnapshotsInOrder) {
    Rig rig;
    rig.transport->respond(watchCalls, [](Call &call) { call.sendHeaders(); });
    auto lease = rig.monitor->openLease();
    std::vector<qint64> seenByReplacer;
    bool replaced = false;
    auto replacer = lease->snapshots().listen([&](const ClientCallsMonitorSnapshot &s) {
        seenByReplacer.push_back(s.revision());
        if (s.connecting() && !replaced) {
            replaced = true;
            lease->updateSelection(ClientCallsWatchSelection({"u2"})).ignore();
        }
    });
    rig.scheduler.flushMicrotasks();
    rig.snapshots = lease->snapshots().listen([&rig](const ClientCallsMonitorSnapshot &s) {
        rig.revisions.push_back(s.revision());
        rig.published.append(lineOf(s));
    });
    rig.scheduler.flushMicrotasks();
    lease->updateSelection(ClientCallsWatchSelection({"u1"})).ignore();
    rig.scheduler.advance(1s);
    ASSERT_TRUE(replaced);
    const qint64 last = lease->snapshot().revision();
    std::vector<qint64> all(static_cast<std::size_t>(last) + 1);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(seenByReplacer, all);
    EXPECT_EQ(rig.revisions, all);
    EXPECT_EQ(rig.published.last(), "-L- e2");
    EXPECT_EQ(rig.transport->last(watchCalls).requestAs<MonitorServiceWatchCallsRequest>().user_ids(0), "u2");
    lease->close().ignore();
}

TEST(ClientCallsSelection, UpdatesOfUnselectedUsersAreDroppedAndDoNotConfirmTheStream) {
    Rig rig;
    auto lease = rig.watch({"u1"});
    Call &call = rig.transport->last(watchCalls);
    rig.scheduler.advance(5s);
    call.send(presenceOf("u9"));
    call.send(presenceOf("  "));
    rig.scheduler.flushMicrotasks();
    EXPECT_TRUE(rig.received.empty());
    EXPECT_FALSE(lease->snapshot().live());
    rig.scheduler.advance(10s);
    EXPECT_EQ(lease->snapshot().failure()->code(), QStringLiteral("monitor.calls_deadline_exceeded"));

    // A selected user spelled otherwise is accepted with the server's spelling and the epoch.
    rig.scheduler.advance(1s);
    Call &again = rig.transport->last(watchCalls);
    again.send(presenceOf(" U1 "));
    rig.scheduler.flushMicrotasks();
    ASSERT_EQ(rig.received.size(), 1u);
    EXPECT_EQ(userIdOf(rig.received.at(0)), QStringLiteral(" U1 "));
    EXPECT_EQ(streamEpochOf(rig.received.at(0)), 2);
    EXPECT_EQ(std::get<ClientCallsMonitorPresenceEvent>(rig.received.at(0)).presence,
              VexoPresenceValue::busy);
    EXPECT_TRUE(lease->snapshot().live());
    rig.scheduler.advance(60s);
    EXPECT_EQ(rig.transport->count(watchCalls), 2);
    lease->close().ignore();
}

TEST(ClientCallsSelection, TheLeaseItselfDropsAnUpdateOfAUserOutsideItsSelection) {
    auto gateway = std::make_shared<HeldGateway>();
    Rig rig(gateway);
    auto lease = rig.watch({"u1"});
    gateway->watches.at(0)->updates.add(VexoClientCallsEndedCallUpdate{.userId = "u9", .callId = "c1"});
    EXPECT_TRUE(rig.received.empty());
    EXPECT_FALSE(lease->snapshot().live());
    rig.scheduler.advance(15s);
    EXPECT_EQ(lease->snapshot().failure()->code(), QStringLiteral("monitor.calls_deadline_exceeded"));
    lease->close().ignore();
    gateway->settleAll();
}

TEST(ClientCallsClose, ClosingTheMonitorEndsTheStreamAndTheLeaseStreamsAndRefusesNewLeases) {
    Rig rig;
    rig.transport->respond(watchCalls, [](Call &call) { call.sendHeaders(); });
    auto lease = rig.watch({"u1"});
    bool eventsDone = false;
    bool snapshotsDone = false;
    auto events = lease->events().listen(nullptr, nullptr, [&eventsDone] { eventsDone = true; });
    auto snapshots = lease->snapshots().listen(nullptr, nullptr, [&snapshotsDone] { snapshotsDone = true; });
    rig.monitor->close().ignore();
    rig.scheduler.flushMicrotasks();
    EXPECT_TRUE(rig.transport->call(0).isSettled());
    EXPECT_TRUE(eventsDone);
    EXPECT_TRUE(snapshotsDone);
    EXPECT_THROW(rig.monitor->openLease(), StateError);
    rig.scheduler.advance(60s);
    EXPECT_EQ(rig.transport->count(watchCalls), 1);
}

}  // namespace
}  // namespace vexo
