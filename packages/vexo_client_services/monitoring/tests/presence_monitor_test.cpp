// The presence watch on virtual time over the scripted transport: the recovery sequences, the
// maximum stream age, the epochs that silence replaced work, and the selection and update rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo/v1alpha6/monitor_service.pb.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_client_services/monitoring/vexo_api_presence_gateway.h"
#include "vexo_client_services/monitoring/vexo_managed_presence_monitor.h"
#include "vexo_client_services/testing/scripted_transport.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using ::vexo::api::ConnectCode;
using ::vexo::api::ConnectException;
using ::vexo::testing::ScriptedTransport;
using ::vexo::v1alpha6::MonitorServiceWatchPresencesRequest;
using ::vexo::v1alpha6::MonitorServiceWatchPresencesResponse;
using Call = ScriptedTransport::Call;

const QString watchPresences = QStringLiteral("/vexo.v1alpha6.MonitorService/WatchPresences");

MonitorServiceWatchPresencesResponse userUpdate(
    const std::string &id,
    ::vexo::v1alpha6::MonitorPresence presence = ::vexo::v1alpha6::MONITOR_PRESENCE_BUSY) {
    MonitorServiceWatchPresencesResponse response;
    response.set_user_id(id);
    response.set_presence(presence);
    return response;
}

qint64 millis(Duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// One monitor on a fresh virtual clock, its recovery events written as lines.
struct Rig {
    explicit Rig(double jitterRatio = 0.0, double r = 0.0) {
        monitor = std::make_unique<VexoManagedPresenceMonitor>(
            std::make_shared<VexoApiPresenceGateway>(transport), scheduler,
            VexoManagedPresenceMonitorOptions{.policy = PresenceRecoveryPolicy({.jitterRatio = jitterRatio}),
                                              .random = [r] { return r; }});
        events = monitor->recoveryEvents().listen([this](const PresenceRecoveryEvent &event) {
            QString line =
                clientEnumName(event.type()) +
                QStringLiteral(" %1 at %2ms").arg(event.attempt()).arg(millis(event.at().difference(start)));
            if (event.nextDelay()) line += QStringLiteral(" next %1ms").arg(millis(*event.nextDelay()));
            if (event.type() == PresenceRecoveryEventType::exhausted)
                line += QStringLiteral(" limit %1").arg(event.maxAttempts());
            log.append(line);
        });
    }
    ~Rig() {
        monitor->close().ignore();
        scheduler.runUntilIdle();
    }

    std::shared_ptr<PresenceMonitorLease> watch(PresenceWatchSelectionFields fields) {
        auto lease = monitor->openLease();
        snapshots = lease->snapshots().listen([this](const PresenceSnapshot &s) { published.push_back(s); });
        lease->updateSelection(PresenceWatchSelection(std::move(fields))).ignore();
        scheduler.flushMicrotasks();
        return lease;
    }

    async::FakeScheduler scheduler;
    DateTime start = scheduler.now();
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(scheduler);
    std::unique_ptr<VexoManagedPresenceMonitor> monitor;
    async::StreamSubscription events;
    async::StreamSubscription snapshots;
    QStringList log;
    std::vector<PresenceSnapshot> published;
};

// Each call of the watch is answered by its step of the script; the last step repeats.
enum class Step { failAtOnce, headersThenUnauthenticated, headersThenUpdateAfter2s, headersThenSilence };

TEST(PresenceRecovery, ScriptedSequencesGiveTheirRecoveryEvents) {
    struct Case {
        const char *name;
        std::vector<Step> script;
        double r;
        QStringList events;
        int calls;
    };
    const QStringList exhaustion{"started 0 at 0ms next 1000ms",  "attempt 1 at 1000ms",
                                 "attempt 2 at 3000ms",           "attempt 3 at 7000ms",
                                 "attempt 4 at 15000ms",          "attempt 5 at 31000ms",
                                 "exhausted 5 at 31000ms limit 5"};
    const std::vector<Case> cases{
        {"failures before the headers", {Step::failAtOnce}, -1, exhaustion, 6},
        {"headers then unauthenticated, every time", {Step::headersThenUnauthenticated}, -1, exhaustion, 6},
        {"jitter drawn at 0 shortens every wait to 0.8",
         {Step::failAtOnce},
         0.0,
         {"started 0 at 0ms next 800ms", "attempt 1 at 800ms", "attempt 2 at 2400ms", "attempt 3 at 5600ms",
          "attempt 4 at 12000ms", "attempt 5 at 24800ms", "exhausted 5 at 24800ms limit 5"},
         6},
        {"jitter drawn just under 1 lengthens every wait to 1.2",
         {Step::failAtOnce},
         std::nextafter(1.0, 0.0),
         {"started 0 at 0ms next 1200ms", "attempt 1 at 1200ms", "attempt 2 at 3600ms", "attempt 3 at 8400ms",
          "attempt 4 at 18000ms", "attempt 5 at 37200ms", "exhausted 5 at 37200ms limit 5"},
         6},
        {"an update after the headers ends the episode",
         {Step::failAtOnce, Step::headersThenUpdateAfter2s},
         -1,
         {"started 0 at 0ms next 1000ms", "attempt 1 at 1000ms", "recovered 1 at 3000ms"},
         2},
        {"a confirmation that lasts the stable period ends the episode",
         {Step::failAtOnce, Step::headersThenSilence},
         -1,
         {"started 0 at 0ms next 1000ms", "attempt 1 at 1000ms", "recovered 1 at 31000ms"},
         2},
        {"a failure within the stable period continues the episode",
         {Step::failAtOnce, Step::headersThenUnauthenticated, Step::headersThenSilence},
         -1,
         {"started 0 at 0ms next 1000ms", "attempt 1 at 1000ms", "attempt 2 at 3000ms",
          "recovered 2 at 33000ms"},
         3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.r < 0 ? 0.0 : 0.2, c.r < 0 ? 0.0 : c.r);
        int made = 0;
        rig.transport->respond(watchPresences, [&made, &rig, script = c.script](Call &call) {
            const auto index = std::min<std::size_t>(static_cast<std::size_t>(made++), script.size() - 1);
            switch (script.at(index)) {
                case Step::failAtOnce:
                    call.fail(ConnectException(ConnectCode::unavailable, "Down."));
                    break;
                case Step::headersThenUnauthenticated:
                    call.sendHeaders();
                    call.fail(ConnectException(ConnectCode::unauthenticated, "Who?"));
                    break;
                case Step::headersThenUpdateAfter2s:
                    call.sendHeaders();
                    rig.scheduler.schedule(2s, [&call] { call.send(userUpdate("u1")); }).detach();
                    break;
                case Step::headersThenSilence:
                    call.sendHeaders();
                    break;
            }
        });
        auto lease = rig.watch({.userIds = {"u1"}});
        rig.scheduler.advance(30s - 1us);
        if (c.events.last().startsWith("recovered") && c.events.last().endsWith("31000ms")) {
            EXPECT_FALSE(rig.log.last().startsWith("recovered"));
        }
        rig.scheduler.advance(120s);
        EXPECT_EQ(rig.log, c.events);
        EXPECT_EQ(made, c.calls);
        lease->close().ignore();
    }
}

TEST(PresenceRecovery, AHealthyStreamIsRenewedAtItsMaximumAgeWithOneNotLiveSnapshotBetween) {
    Rig rig;
    rig.transport->respond(watchPresences, [](Call &call) { call.sendHeaders(); });
    auto lease = rig.watch({.userIds = {"u1"}});
    ASSERT_EQ(rig.transport->count(watchPresences), 1);
    ASSERT_TRUE(lease->snapshot().live());
    const auto before = rig.published.size();
    rig.scheduler.advance(1200s - 1us);
    EXPECT_EQ(rig.transport->count(watchPresences), 1);
    rig.scheduler.advance(1us);
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(rig.transport->count(watchPresences), 2);
    EXPECT_TRUE(rig.transport->call(0).isSettled());
    ASSERT_EQ(rig.published.size(), before + 2);
    EXPECT_FALSE(rig.published.at(before).live());
    EXPECT_TRUE(rig.published.at(before + 1).live());
    EXPECT_TRUE(rig.log.isEmpty());
    lease->close().ignore();
}

// A gateway that keeps every stream it handed out open to the test, also after the lease let go
// of it, so late headers, updates and ends can be sent to a lease that no longer expects them.
class HeldGateway : public VexoPresenceGateway {
public:
    struct Watch {
        std::function<void()> onHeaders;
        async::StreamController<VexoPresenceUpdate> updates{async::Delivery::synchronous};
    };
    async::Stream<VexoPresenceUpdate> watch(const PresenceWatchSelection &, std::function<void()> onHeaders,
                                            async::CancellationSignal) override {
        watches.push_back(std::make_unique<Watch>());
        watches.back()->onHeaders = std::move(onHeaders);
        return watches.back()->updates.stream();
    }
    async::Future<void> close() override { return async::Future<void>::completed(); }
    std::vector<std::unique_ptr<Watch>> watches;
};

void sendLate(HeldGateway::Watch &watch) {
    watch.onHeaders();
    if (watch.updates.isClosed()) return;
    watch.updates.add({.isQueue = false, .id = "u1", .presence = VexoPresenceValue::busy});
    watch.updates.addError(ConnectException(ConnectCode::unavailable, "Late."));
}

TEST(PresenceEpochs, WorkOfAReplacedLeaseStreamOrSelectionChangesNothing) {
    async::FakeScheduler scheduler;
    auto gateway = std::make_shared<HeldGateway>();
    QStringList events;
    VexoManagedPresenceMonitor monitor(gateway, scheduler,
                                       {.policy = PresenceRecoveryPolicy({.jitterRatio = 0.0})});
    auto recovery = monitor.recoveryEvents().listen(
        [&events](const PresenceRecoveryEvent &event) { events.append(clientEnumName(event.type())); });

    // The first lease's late events after a second lease opened.
    auto first = monitor.openLease();
    first->updateSelection(PresenceWatchSelection({.userIds = {"u1"}})).ignore();
    scheduler.flushMicrotasks();
    auto second = monitor.openLease();
    second->updateSelection(PresenceWatchSelection({.userIds = {"u1"}})).ignore();
    scheduler.flushMicrotasks();
    ASSERT_EQ(gateway->watches.size(), 2u);
    const qint64 firstRevision = first->snapshot().revision();
    const qint64 secondRevision = second->snapshot().revision();
    sendLate(*gateway->watches.at(0));
    scheduler.advance(60s);
    EXPECT_EQ(first->snapshot().revision(), firstRevision);
    EXPECT_EQ(second->snapshot().revision(), secondRevision);
    EXPECT_EQ(gateway->watches.size(), 2u);

    // The old stream's events after updateSelection.
    second->updateSelection(PresenceWatchSelection({.userIds = {"u1", "u2"}})).ignore();
    scheduler.flushMicrotasks();
    ASSERT_EQ(gateway->watches.size(), 3u);
    const qint64 replaced = second->snapshot().revision();
    sendLate(*gateway->watches.at(1));
    scheduler.advance(60s);
    EXPECT_EQ(second->snapshot().revision(), replaced);
    EXPECT_EQ(second->snapshot().userPresence("u1"), VexoPresenceValue::unspecified);

    // The retry timer of a replaced selection.
    gateway->watches.at(2)->updates.addError(ConnectException(ConnectCode::unavailable, "Down."));
    scheduler.flushMicrotasks();
    ASSERT_EQ(events, (QStringList{"started"}));
    second->updateSelection(PresenceWatchSelection({.userIds = {"u3"}})).ignore();
    scheduler.flushMicrotasks();
    ASSERT_EQ(gateway->watches.size(), 4u);
    const qint64 settled = second->snapshot().revision();
    scheduler.advance(60s);
    EXPECT_EQ(gateway->watches.size(), 4u);
    EXPECT_EQ(second->snapshot().revision(), settled);
    EXPECT_EQ(events, (QStringList{"started"}));
    monitor.close().ignore();
    scheduler.runUntilIdle();
}

TEST(PresenceSelection, BlankEqualAndUnselectedChangesFollowTheirRules) {
    Rig rig;
    auto lease = rig.watch({.userIds = {" ", ""}});
    EXPECT_EQ(rig.transport->count(), 0);
    ASSERT_EQ(rig.published.size(), 1u);
    EXPECT_TRUE(rig.published.front().users().isEmpty());

    lease->updateSelection(PresenceWatchSelection({.userIds = {"U1"}, .queueIds = {"Q1"}})).ignore();
    rig.scheduler.flushMicrotasks();
    ASSERT_EQ(rig.transport->count(), 1);
    const auto request = rig.transport->last().requestAs<MonitorServiceWatchPresencesRequest>();
    EXPECT_EQ(request.user_ids(0), "u1");
    EXPECT_EQ(request.queue_ids(0), "Q1");
    const auto before = rig.published.size();
    lease->updateSelection(PresenceWatchSelection({.userIds = {" u1", ""}, .queueIds = {"q1 "}})).ignore();
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(rig.transport->count(), 1);
    EXPECT_EQ(rig.published.size(), before);

    Call &call = rig.transport->last();
    call.sendHeaders();
    call.send(userUpdate(" U1 ", ::vexo::v1alpha6::MONITOR_PRESENCE_AWAY));
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(lease->snapshot().userPresence("u1"), VexoPresenceValue::away);
    EXPECT_EQ(lease->snapshot().changedUserId(), QStringLiteral("u1"));
    EXPECT_TRUE(lease->snapshot().live());
    const auto published = rig.published.size();
    call.send(userUpdate("stranger"));
    rig.scheduler.flushMicrotasks();
    EXPECT_EQ(rig.published.size(), published);
    lease->close().ignore();
}

}  // namespace
}  // namespace vexo
