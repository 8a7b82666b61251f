#include "vexo_calling/sip_engine/transport/testing/fake_transport.h"

#include <gtest/gtest.h>

#include "platform/async/fake_scheduler.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

// Kinds of the events in order, to compare at a glance.
std::vector<std::size_t> kinds(const std::vector<SipTransportEvent> &events) {
    std::vector<std::size_t> result;
    for (const auto &event : events) result.push_back(event.index());
    return result;
}

constexpr std::size_t stateChanged = 0, data = 1, frame = 2, error = 4;

TEST(FakeSipTransport, BehavesLikeTheRealTransportSeenFromAbove) {
    async::FakeScheduler fake;
    SystemCallingScheduler scheduler(fake);
    FakeSipTransport transport(scheduler);
    std::vector<SipTransportEvent> events;
    auto subscription = transport.events().listen([&](const SipTransportEvent &e) { events.push_back(e); });

    EXPECT_EQ(async::errorText(transport.send("early").error().exception),
              "SipTransportException: SIP WebSocket is not connected.");
    EXPECT_TRUE(transport.connect("wss://example.org", false, 10s, {}, {}).hasValue());
    EXPECT_TRUE(transport.send("OPTIONS").hasValue());
    transport.receive("SIP/2.0 200 OK");
    fake.flushMicrotasks();
    EXPECT_EQ(transport.sent(), (std::vector<QByteArray>{"OPTIONS"}));
    EXPECT_EQ(kinds(events), (std::vector<std::size_t>{stateChanged, stateChanged, data, frame, frame}));

    events.clear();
    transport.loseConnection(SipTransportFailureKind::keepAliveTimeout, "gone");
    EXPECT_EQ(kinds(events), (std::vector<std::size_t>{error, stateChanged}));
    EXPECT_EQ(transport.state(), SipTransportState::disconnected);

    transport.failConnects(SipTransportException("refused", SipTransportFailureKind::connection));
    auto failed = transport.connect("wss://example.org", false, 10s, {}, {});
    EXPECT_EQ(async::errorText(failed.error().exception),
              "SipTransportException: Unable to connect SIP WebSocket transport.");
    EXPECT_EQ(transport.connects().size(), 2u);
    EXPECT_TRUE(transport.dispose().isValid());
    fake.flushMicrotasks();
    EXPECT_FALSE(subscription.isActive());
}

}  // namespace
}  // namespace vexo
