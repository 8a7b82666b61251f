#include "vexo_api/connect/connect_signals.h"

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_api/connect/connect_call_state.h"

namespace vexo::api {
namespace {

using namespace std::chrono_literals;

struct Fired {
    ConnectCode code;
    QString message;
};

Fired firedWith(const async::CancellationSignal &signal) {
    const ConnectException error = connectAbortError(signal);
    return {error.code(), error.message()};
}

TEST(ConnectSignals, FireWithTheErrorsOfTheirReasons) {
    async::FakeScheduler scheduler;
    struct Case {
        const char *name;
        std::function<async::CancellationSignal()> make;
        ConnectCode code;
        const char *message;
    };
    const std::vector<Case> cases{
        {"a text reason",
         [] {
             async::CancellationSignal s;
             s.cancel(StateError("Directory repository closed."));
             return s;
         },
         ConnectCode::canceled, "Bad state: Directory repository closed."},
        {"a Connect error, unchanged",
         [] {
             async::CancellationSignal s;
             s.cancel(ConnectException(ConnectCode::aborted, "Superseded."));
             return s;
         },
         ConnectCode::aborted, "Superseded."},
        {"no reason",
         [] {
             async::CancellationSignal s;
             s.cancel();
             return s;
         },
         ConnectCode::canceled, "operation canceled"},
        {"a second cancel changes nothing",
         [] {
             async::CancellationSignal s;
             s.cancel();
             s.cancel(ConnectException(ConnectCode::aborted, "Later."));
             return s;
         },
         ConnectCode::canceled, "operation canceled"},
        {"a child of a fired parent",
         [] {
             async::CancellationSignal parent;
             parent.cancel(ConnectException(ConnectCode::unavailable, "Gone."));
             return async::CancellationSignal::childOf(parent);
         },
         ConnectCode::unavailable, "Gone."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto signal = c.make();
        ASSERT_TRUE(signal.isCancelled());
        const Fired fired = firedWith(signal);
        EXPECT_EQ(fired.code, c.code);
        EXPECT_EQ(fired.message, QString::fromUtf8(c.message));
    }
}

TEST(ConnectSignals, ADeadlineFiresAtItsTimeWithItsReasonText) {
    async::FakeScheduler scheduler;
    async::CancellationSignal closing;
    auto signal =
        connectDeadlineSignal(scheduler, 15s, &closing, QStringLiteral("Directory request timed out."));
    scheduler.advance(15s - 1us);
    EXPECT_FALSE(signal.isCancelled());
    scheduler.advance(1us);
    ASSERT_TRUE(signal.isCancelled());
    const Fired fired = firedWith(signal);
    EXPECT_EQ(fired.code, ConnectCode::deadlineExceeded);
    EXPECT_EQ(fired.message, QStringLiteral("Directory request timed out."));
}

TEST(ConnectSignals, ADeadlineUnderAnEarlierParentFiresWithTheParentsError) {
    async::FakeScheduler scheduler;
    auto parent = connectDeadlineSignal(scheduler, 5s, nullptr, QStringLiteral("Session request timed out."));
    auto child = async::CancellationSignal::childOf(parent);
    EXPECT_EQ(child.deadline(), parent.deadline());
    auto request =
        connectDeadlineSignal(scheduler, 15s, &parent, QStringLiteral("Directory request timed out."));
    EXPECT_EQ(request.deadline(), parent.deadline());
    scheduler.advance(5s);
    ASSERT_TRUE(request.isCancelled());
    EXPECT_EQ(firedWith(request).message, QStringLiteral("Session request timed out."));
    EXPECT_EQ(firedWith(child).code, ConnectCode::deadlineExceeded);
}

TEST(ConnectException, PrintsTheConnectForm) {
    EXPECT_EQ(ConnectException(ConnectCode::invalidArgument, "bad id").toString(),
              QStringLiteral("[invalid_argument] bad id"));
    EXPECT_EQ(ConnectException(ConnectCode::dataLoss, "").toString(), QStringLiteral("[data_loss]"));
    for (int i = 0; i <= static_cast<int>(ConnectCode::unauthenticated); ++i) {
        const auto code = static_cast<ConnectCode>(i);
        EXPECT_EQ(connectCodeFromName(connectCodeName(code)), code);
    }
    EXPECT_EQ(connectCodeFromName(u"Unknown"), std::nullopt);
}

// A settled call must not leave its listener (and what it holds) on a signal that lives on.
TEST(ConnectCallState, ASettledCallLeavesNothingOnASignalThatLivesOn) {
    async::FakeScheduler scheduler;
    async::CancellationSignal session;
    std::vector<std::weak_ptr<QByteArray>> held;
    for (int i = 0; i < 50; ++i) {
        auto body = std::make_shared<QByteArray>(1024, 'b');
        held.push_back(body);
        ConnectCallState state;
        state.hook(session, [body] { ADD_FAILURE() << "a settled call was fired"; });
        EXPECT_TRUE(state.settle());
        EXPECT_FALSE(state.settle());
    }
    scheduler.flushMicrotasks();
    for (const auto &body : held) EXPECT_TRUE(body.expired());
    session.cancel();
    scheduler.flushMicrotasks();
}

TEST(ConnectCallState, AHookFiresOnceWhenItsSignalFiresBeforeTheCallSettles) {
    async::FakeScheduler scheduler;
    async::CancellationSignal session;
    int fired = 0;
    ConnectCallState running;
    running.hook(session, [&] { ++fired; });
    session.cancel();
    scheduler.flushMicrotasks();
    EXPECT_EQ(fired, 1);
    ConnectCallState late;
    late.hook(session, [&] { ++fired; });
    scheduler.flushMicrotasks();
    EXPECT_EQ(fired, 2);  // hooked on a fired signal: fires at once
}

}  // namespace
}  // namespace vexo::api
