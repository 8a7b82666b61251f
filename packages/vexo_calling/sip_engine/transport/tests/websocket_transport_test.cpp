#include "vexo_calling/sip_engine/transport/websocket_transport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/async/fake_scheduler.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"
#include "vexo_calling/sip_engine/transport/testing/fake_websocket_channel.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

using FakeChannel = FakeSipWebSocketChannel;
using FakeConnector = FakeSipWebSocketConnector;

class FakeMonitor : public SipNetworkAvailabilityMonitor {
public:
    explicit FakeMonitor(bool *disposed) : disposed_(disposed) {}
    async::Stream<bool> availability() const override { return availability_.stream(); }
    async::Future<void> dispose() override {
        *disposed_ = true;
        return async::Future<void>::completed();
    }
    void set(bool available) { availability_.add(available); }

private:
    bool *disposed_;
    async::StreamController<bool> availability_{async::Delivery::synchronous};
};

QString describe(const SipTransportEvent &event) {
    return std::visit(
        [](const auto &e) -> QString {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, SipTransportStateChangedEvent>) {
                return "state " + wireName(e.state);
            } else if constexpr (std::is_same_v<E, SipTransportDataEvent>) {
                return "data " + QString::fromUtf8(e.bytes);
            } else if constexpr (std::is_same_v<E, SipTransportFrameEvent>) {
                return "frame " + wireName(e.direction) + " " + QString::fromUtf8(e.bytes);
            } else if constexpr (std::is_same_v<E, SipTransportKeepAliveEvent>) {
                return QStringLiteral("keepAlive");
            } else {
                return "error " + async::errorText(e.error);
            }
        },
        event);
}

QString failureText(const async::Future<void> &future) {
    if (!future.hasError())
        return future.isCompleted() ? QStringLiteral("<completed>") : QStringLiteral("<pending>");
    return async::errorText(future.error().exception);
}

// The transport exception of a failed future, to look at its kind and cause.
SipTransportException transportFailure(const async::Future<void> &future) {
    try {
        std::rethrow_exception(future.error().exception);
    } catch (const SipTransportException &e) {
        return e;
    } catch (...) {
    }
    ADD_FAILURE() << "not a SipTransportException: " << failureText(future).toStdString();
    return SipTransportException({}, SipTransportFailureKind::connection);
}

const SipTransportKeepAliveSettings keepAliveOff{};
const SipTransportKeepAliveSettings keepAlive30s{true, 30s, 5s};
const QByteArray options = "OPTIONS sip:example.org SIP/2.0\r\n\r\n";
const QByteArray ok = "SIP/2.0 200 OK\r\n\r\n";

class WebSocketSipTransportTest : public ::testing::Test {
protected:
    WebSocketSipTransportTest() {
        auto monitor = std::make_unique<FakeMonitor>(&monitorDisposed_);
        monitor_ = monitor.get();
        WebSocketSipTransport::Options options;
        options.scheduler = &scheduler_;
        options.networkMonitor = std::move(monitor);
        options.keyLog = &keyLog_;
        transport_ = std::make_unique<WebSocketSipTransport>(connector_, std::move(options));
        subscription_ = transport_->events().listen([this](const SipTransportEvent &event) {
            events_.push_back(describe(event));
            stamps_.push_back(occurredAt(event));
        });
    }

    async::Future<void> connect(const QString &uri = "ws://127.0.0.1:8080",
                                SipTransportKeepAliveSettings keepAlive = keepAliveOff,
                                Duration timeout = 10s) {
        return transport_->connect(uri, false, timeout, {}, keepAlive);
    }

    // Connected, with the events so far forgotten.
    FakeChannel &connected(SipTransportKeepAliveSettings keepAlive = keepAliveOff) {
        auto result = connect("ws://127.0.0.1:8080", keepAlive);
        connector_.last().completeHandshake();
        fake_.flushMicrotasks();
        EXPECT_TRUE(result.hasValue()) << failureText(result).toStdString();
        EXPECT_EQ(transport_->state(), SipTransportState::connected);
        events_.clear();
        return connector_.last();
    }

    std::vector<QString> takeEvents() { return std::exchange(events_, {}); }

    async::FakeScheduler fake_;
    SystemCallingScheduler scheduler_{fake_};
    FakeConnector connector_;
    QTemporaryDir directory_;
    SipTlsKeyLog keyLog_{directory_.filePath("keys.log")};
    bool monitorDisposed_ = false;
    FakeMonitor *monitor_ = nullptr;
    std::unique_ptr<WebSocketSipTransport> transport_;
    std::vector<QString> events_;
    std::vector<DateTime> stamps_;
    async::StreamSubscription subscription_;
};

TEST_F(WebSocketSipTransportTest, ConnectOpensOneChannelOfferingSipAndBecomesConnected) {
    auto result = connect("wss://sip.example.org:7443/ws", keepAliveOff);
    EXPECT_EQ(transport_->state(), SipTransportState::connecting);
    ASSERT_EQ(connector_.channels.size(), 1u);
    const SipWebSocketConnectRequest &request = connector_.last().request;
    EXPECT_EQ(request.uri, "wss://sip.example.org:7443/ws");
    EXPECT_FALSE(request.allowBadCertificate);
    EXPECT_EQ(request.headers, (std::vector<std::pair<QString, QString>>{{"Sec-WebSocket-Protocol", "sip"}}));
    EXPECT_TRUE(request.keyLogLine);  // wss with an active key log
    fake_.advance(1s);
    connector_.last().completeHandshake();
    fake_.flushMicrotasks();
    EXPECT_TRUE(result.hasValue());
    EXPECT_EQ(takeEvents(), (std::vector<QString>{"state connecting", "state connected"}));
    EXPECT_EQ(stamps_.back(), fake_.now());
}

// Registrars refuse a SIP WebSocket without the "sip" subprotocol, so it is always offered; headers
// of the configuration go as given, and its own offer (in whatever case) replaces ours.
TEST_F(WebSocketSipTransportTest, TheHeadersGoAsGivenBesideTheSipOfferUnlessTheyMakeTheirOwn) {
    using Headers = std::vector<std::pair<QString, QString>>;
    struct Case {
        const char *name;
        TextMap given;
        Headers sent;
    };
    const std::vector<Case> cases = {
        {"none", {}, {{"Sec-WebSocket-Protocol", "sip"}}},
        {"others",
         TextMap{{"Origin", "https://app.example"}, {"Cookie", "a=b"}},
         {{"Origin", "https://app.example"}, {"Cookie", "a=b"}, {"Sec-WebSocket-Protocol", "sip"}}},
        {"an own offer",
         TextMap{{"sec-websocket-protocol", "msrp, sip"}, {"Origin", "o"}},
         {{"sec-websocket-protocol", "msrp, sip"}, {"Origin", "o"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto result = transport_->connect("ws://127.0.0.1:8080", false, 10s, c.given, keepAliveOff);
        ASSERT_FALSE(connector_.channels.empty());
        EXPECT_EQ(connector_.last().request.headers, c.sent);
        transport_->disconnect().ignore();
        fake_.flushMicrotasks();
        fake_.advance(0s);
    }
}

TEST_F(WebSocketSipTransportTest, APlainWsConnectionHasNoKeyLog) {
    auto result = connect();
    EXPECT_FALSE(connector_.last().request.keyLogLine);
    connector_.last().completeHandshake();
    fake_.flushMicrotasks();
}

TEST_F(WebSocketSipTransportTest, ConnectRefusesBadArgumentsAndStates) {
    EXPECT_EQ(failureText(connect("ws://127.0.0.1:8080", keepAliveOff, 0s)),
              "Invalid argument(s) (connectionTimeout): SIP WebSocket connection timeout must be positive.");
    EXPECT_EQ(failureText(connect("http://127.0.0.1:8080")),
              "Invalid argument(s) (uri): SIP transport requires ws or wss.");
    EXPECT_EQ(failureText(connect("sip:127.0.0.1")),
              "Invalid argument(s) (uri): SIP transport requires ws or wss.");
    EXPECT_TRUE(connector_.channels.empty());

    connected();
    auto disconnecting = transport_->disconnect();
    EXPECT_EQ(transport_->state(), SipTransportState::disconnecting);
    EXPECT_EQ(failureText(connect()), "Bad state: Cannot connect while SIP transport is disconnecting.");
    fake_.flushMicrotasks();
    EXPECT_TRUE(disconnecting.hasValue());
}

TEST_F(WebSocketSipTransportTest, ConnectWhileConnectedOnlyAppliesTheKeepAliveEvenForAnotherUri) {
    FakeChannel &channel = connected();
    auto again = connect("wss://elsewhere.example.org", keepAlive30s);
    EXPECT_TRUE(again.hasValue());
    EXPECT_EQ(connector_.channels.size(), 1u);
    fake_.advance(30s);
    EXPECT_EQ(channel.sent, (std::vector<QByteArray>{"\r\n\r\n"}));
}

TEST_F(WebSocketSipTransportTest, ConnectWhileConnectingReturnsTheAttemptInFlight) {
    auto first = connect();
    auto second = connect("ws://other.example.org", keepAlive30s, 1s);
    EXPECT_EQ(first, second);
    EXPECT_EQ(connector_.channels.size(), 1u);
    connector_.last().completeHandshake();
    fake_.flushMicrotasks();
    EXPECT_TRUE(second.hasValue());
}

TEST_F(WebSocketSipTransportTest, DisconnectDuringConnectCancelsTheAttemptWithoutAnErrorEvent) {
    auto result = connect();
    auto disconnected = transport_->disconnect();
    fake_.flushMicrotasks();
    EXPECT_TRUE(disconnected.hasValue());
    EXPECT_EQ(failureText(result), "SipTransportException: Unable to connect SIP WebSocket transport.");
    const SipTransportException failure = transportFailure(result);
    EXPECT_EQ(failure.kind(), SipTransportFailureKind::connection);
    EXPECT_EQ(async::errorText(failure.cause()),
              "SipTransportException: SIP WebSocket connection was canceled.");
    EXPECT_EQ(connector_.last().closes, (std::vector<FakeChannel::Close>{{1000, "Client disconnect"}}));
    EXPECT_EQ(takeEvents(),
              (std::vector<QString>{"state connecting", "state disconnecting", "state disconnected"}));
    EXPECT_EQ(transport_->state(), SipTransportState::disconnected);
}

TEST_F(WebSocketSipTransportTest, AConnectionTimeOutFailsTheAttemptAndClosesWith4000) {
    auto result = connect("ws://127.0.0.1:8080", keepAliveOff, 5s);
    fake_.advance(4999ms);
    EXPECT_FALSE(result.isCompleted());
    fake_.advance(1ms);
    EXPECT_EQ(failureText(result), "SipTransportException: Unable to connect SIP WebSocket transport.");
    const SipTransportException failure = transportFailure(result);
    EXPECT_EQ(failure.kind(), SipTransportFailureKind::connection);
    EXPECT_EQ(async::errorText(failure.cause()),
              "SipTransportException: SIP WebSocket connection timed out after 5000 ms.");
    EXPECT_EQ(connector_.last().closes,
              (std::vector<FakeChannel::Close>{{4000, "Connection attempt failed"}}));
    EXPECT_EQ(takeEvents(),
              (std::vector<QString>{"state connecting",
                                    "error SipTransportException: SIP WebSocket connection timed out "
                                    "after 5000 ms.",
                                    "state disconnected"}));
    // Back to the start: another connect makes a new channel.
    auto again = connect();
    EXPECT_EQ(connector_.channels.size(), 2u);
    connector_.last().completeHandshake();
    fake_.flushMicrotasks();
    EXPECT_TRUE(again.hasValue());
}

TEST_F(WebSocketSipTransportTest, AHandshakeErrorIsReportedAndBecomesTheCause) {
    auto result = connect();
    connector_.last().failHandshake("WebSocket handshake failed: declined (HTTP 400 Bad Request)");
    fake_.flushMicrotasks();
    const SipTransportException failure = transportFailure(result);
    EXPECT_EQ(failure.kind(), SipTransportFailureKind::connection);
    EXPECT_EQ(async::errorText(failure.cause()),
              "WebSocketException: WebSocket handshake failed: declined (HTTP 400 Bad Request)");
    EXPECT_EQ(takeEvents(),
              (std::vector<QString>{"state connecting",
                                    "error WebSocketException: WebSocket handshake failed: declined "
                                    "(HTTP 400 Bad Request)",
                                    "state disconnected"}));
    EXPECT_EQ(fake_.pendingTimers(), 0u);  // the time-out task is gone too
}

TEST_F(WebSocketSipTransportTest, AHandshakeThatCompletesAfterTheAttemptWasSupersededIsClosedWith1001) {
    auto result = connect();
    monitor_->set(false);
    FakeChannel &channel = connector_.last();
    EXPECT_EQ(channel.closes, (std::vector<FakeChannel::Close>{{4000, "Network became unavailable."}}));
    channel.completeHandshake();
    fake_.flushMicrotasks();
    EXPECT_EQ(channel.closes, (std::vector<FakeChannel::Close>{{4000, "Network became unavailable."},
                                                               {1001, "Connection superseded"}}));
    EXPECT_EQ(async::errorText(transportFailure(result).cause()),
              "SipTransportException: SIP WebSocket connection was canceled.");
    EXPECT_EQ(takeEvents(), (std::vector<QString>{"state connecting",
                                                  "error SipTransportException: Network became unavailable.",
                                                  "state disconnected"}));
}

TEST_F(WebSocketSipTransportTest, SendWritesOneTextFrameAndReportsTheFrameAfterTheCurrentWork) {
    FakeChannel &channel = connected();
    auto sent = transport_->send(options);
    EXPECT_TRUE(sent.hasValue());
    EXPECT_EQ(channel.sent, (std::vector<QByteArray>{options}));
    EXPECT_TRUE(events_.empty());
    fake_.flushMicrotasks();
    EXPECT_EQ(takeEvents(), (std::vector<QString>{"frame outgoing " + QString::fromUtf8(options)}));
}

TEST_F(WebSocketSipTransportTest, SendRefusesWhenNotConnectedAndReportsBadUtf8) {
    EXPECT_EQ(failureText(transport_->send(options)),
              "SipTransportException: SIP WebSocket is not connected.");
    FakeChannel &channel = connected();
    auto refused = transport_->send(QByteArray("SIP/2.0 200 \xC3("));
    EXPECT_EQ(failureText(refused), "SipTransportException: Unable to send SIP WebSocket frame.");
    EXPECT_EQ(transportFailure(refused).kind(), SipTransportFailureKind::send);
    EXPECT_TRUE(channel.sent.empty());
    EXPECT_EQ(takeEvents(),
              (std::vector<QString>{"error FormatException: Missing extension byte (at offset 13)"}));
}

TEST_F(WebSocketSipTransportTest, AReceivedFrameGivesADataEventAtOnceAndAFrameEventAfterwards) {
    for (const SipWebSocketFrameType type : {SipWebSocketFrameType::text, SipWebSocketFrameType::binary}) {
        SCOPED_TRACE(int(type));
        FakeChannel &channel = connected();
        channel.receive(ok, type);
        EXPECT_EQ(takeEvents(), (std::vector<QString>{"data " + QString::fromUtf8(ok)}));
        fake_.flushMicrotasks();
        EXPECT_EQ(takeEvents(), (std::vector<QString>{"frame incoming " + QString::fromUtf8(ok)}));
        auto done = transport_->disconnect();
        fake_.flushMicrotasks();
    }
}

TEST_F(WebSocketSipTransportTest, APeerPingIsAnsweredWithCrlfOnTheSameConnectionAndGivesNoData) {
    FakeChannel &channel = connected();
    channel.receive("\r\n\r\n");
    EXPECT_EQ(channel.sent, (std::vector<QByteArray>{"\r\n"}));
    fake_.flushMicrotasks();
    EXPECT_EQ(takeEvents(), (std::vector<QString>{"keepAlive", "keepAlive"}));
}

TEST_F(WebSocketSipTransportTest, PingsWhileAnAnswerIsStillQueuedAddNoFurtherAnswer) {
    FakeChannel &channel = connected();
    channel.receive("\r\n\r\n");
    channel.answerQueued = true;  // the peer does not read it
    for (int ping = 0; ping < 1000; ++ping) channel.receive("\r\n\r\n");
    EXPECT_EQ(channel.sent, (std::vector<QByteArray>{"\r\n"}));
    EXPECT_EQ(takeEvents().size(), 2u + 1000u);  // one keep-alive event for each unanswered ping
    EXPECT_EQ(transport_->state(), SipTransportState::connected);
    channel.answerQueued = false;
    channel.receive("\r\n\r\n");
    EXPECT_EQ(channel.sent, (std::vector<QByteArray>{"\r\n", "\r\n"}));
}

TEST_F(WebSocketSipTransportTest, AnUnansweredPeerPingDropsTheConnection) {
    FakeChannel &channel = connected();
    channel.refuseSends = true;
    channel.receive("\r\n\r\n");
    EXPECT_EQ(takeEvents(),
              (std::vector<QString>{"keepAlive",
                                    "error SipTransportException: Unable to answer SIP WebSocket "
                                    "keepalive.",
                                    "state disconnected"}));
    EXPECT_EQ(channel.closes,
              (std::vector<FakeChannel::Close>{{4000, "Unable to answer SIP WebSocket keepalive."}}));
}

TEST_F(WebSocketSipTransportTest, APingGoesOutOnlyAfterTheIdleIntervalWithoutTraffic) {
    FakeChannel &channel = connected(keepAlive30s);
    fake_.advance(20s);
    channel.receive(ok);  // traffic pushes the ping back
    fake_.advance(29s);
    EXPECT_TRUE(channel.sent.empty());
    fake_.advance(1s);
    EXPECT_EQ(channel.sent, (std::vector<QByteArray>{"\r\n\r\n"}));
    fake_.flushMicrotasks();
    EXPECT_EQ(takeEvents(), (std::vector<QString>{"data " + QString::fromUtf8(ok),
                                                  "frame incoming " + QString::fromUtf8(ok), "keepAlive"}));
    channel.receive("\r\n");
    EXPECT_EQ(takeEvents(), (std::vector<QString>{"keepAlive"}));
    fake_.advance(30s);
    EXPECT_EQ(channel.sent.size(), 2u);
}

TEST_F(WebSocketSipTransportTest, WithoutAPongEverSeenATimeOutOnlyReportsKeepAliveAndKeepsTheConnection) {
    FakeChannel &channel = connected(keepAlive30s);
    fake_.advance(30s);
    fake_.advance(5s);
    EXPECT_EQ(takeEvents(), (std::vector<QString>{"keepAlive", "keepAlive"}));
    EXPECT_EQ(transport_->state(), SipTransportState::connected);
    fake_.advance(60s);  // no traffic: no further ping
    EXPECT_EQ(channel.sent.size(), 1u);
    auto sent = transport_->send(options);
    fake_.advance(30s);
    EXPECT_EQ(channel.sent.size(), 3u);
    EXPECT_EQ(channel.sent.back(), "\r\n\r\n");
}

TEST_F(WebSocketSipTransportTest, AfterAPongWasSeenAMissingPongDropsTheConnection) {
    FakeChannel &channel = connected(keepAlive30s);
    fake_.advance(30s);
    channel.receive("\r\n");
    fake_.advance(30s);
    takeEvents();
    fake_.advance(4999ms);
    EXPECT_EQ(transport_->state(), SipTransportState::connected);
    fake_.advance(1ms);
    EXPECT_EQ(takeEvents(),
              (std::vector<QString>{"keepAlive",
                                    "error SipTransportException: SIP WebSocket keepalive timed out "
                                    "after 5000 ms.",
                                    "state disconnected"}));
    EXPECT_EQ(channel.closes,
              (std::vector<FakeChannel::Close>{{4000, "SIP WebSocket keepalive timed out after 5000 ms."}}));
    channel.receive(ok);  // the old connection's handlers have gone inert
    EXPECT_TRUE(events_.empty());
}

TEST_F(WebSocketSipTransportTest, ACrlfWithoutAnOutstandingPingStillCountsAsAPongSeen) {
    FakeChannel &channel = connected(keepAlive30s);
    channel.receive("\r\n");
    EXPECT_EQ(takeEvents(), (std::vector<QString>{"keepAlive"}));
    fake_.advance(35s);  // the ping at 30 s goes unanswered: the peer has shown it answers pings
    EXPECT_EQ(transport_->state(), SipTransportState::disconnected);
}

TEST_F(WebSocketSipTransportTest, ASipResponseWhileAPingIsOutstandingAnswersIt) {
    FakeChannel &channel = connected(keepAlive30s);
    fake_.advance(30s);
    channel.receive("\r\n");  // a pong seen once, so a missing one would count
    fake_.advance(30s);
    ASSERT_EQ(channel.sent.size(), 2u);
    channel.receive(ok);
    fake_.advance(5s);
    EXPECT_EQ(transport_->state(), SipTransportState::connected);
    fake_.advance(25s);
    EXPECT_EQ(channel.sent.size(), 3u);
}

TEST_F(WebSocketSipTransportTest, APingThatCannotBeSentDropsTheConnection) {
    FakeChannel &channel = connected(keepAlive30s);
    channel.refuseSends = true;
    fake_.advance(30s);
    EXPECT_EQ(takeEvents(),
              (std::vector<QString>{"error SipTransportException: Unable to send SIP WebSocket keepalive.",
                                    "state disconnected"}));
    EXPECT_EQ(channel.closes,
              (std::vector<FakeChannel::Close>{{4000, "Unable to send SIP WebSocket keepalive."}}));
}

TEST_F(WebSocketSipTransportTest, KeepAliveSettingsMustHavePositiveDurations) {
    for (const SipTransportKeepAliveSettings &bad :
         {SipTransportKeepAliveSettings{true, 0s, 5s}, SipTransportKeepAliveSettings{true, 30s, -1s}}) {
        try {
            transport_->configureKeepAlive(bad);
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.toString(),
                      "Invalid argument(s): SIP transport keepalive durations must be positive.");
        }
    }
    transport_->configureKeepAlive({false, 0s, 0s});
}

TEST_F(WebSocketSipTransportTest, APeerCloseDisconnectsWithoutAnErrorAndAChannelErrorWithOne) {
    connected().peerClose();
    EXPECT_EQ(takeEvents(), (std::vector<QString>{"state disconnected"}));
    connected().failRead("WebSocket read failed: connection reset");
    EXPECT_EQ(takeEvents(),
              (std::vector<QString>{"error WebSocketException: WebSocket read failed: connection reset",
                                    "state disconnected"}));
}

TEST_F(WebSocketSipTransportTest, LossOfTheNetworkDropsTheConnectionOnceAndNeverReconnects) {
    monitor_->set(false);  // while disconnected: nothing
    EXPECT_TRUE(events_.empty());
    monitor_->set(true);
    FakeChannel &channel = connected();
    monitor_->set(false);
    EXPECT_EQ(takeEvents(), (std::vector<QString>{"error SipTransportException: Network became unavailable.",
                                                  "state disconnected"}));
    EXPECT_EQ(channel.closes, (std::vector<FakeChannel::Close>{{4000, "Network became unavailable."}}));
    monitor_->set(true);
    fake_.runUntilIdle();
    EXPECT_EQ(connector_.channels.size(), 1u);
    EXPECT_EQ(transport_->state(), SipTransportState::disconnected);
    connected();
    monitor_->set(true);  // an unchanged value passes unseen
    EXPECT_EQ(transport_->state(), SipTransportState::connected);
}

TEST_F(WebSocketSipTransportTest, DisposeIsFinal) {
    FakeChannel &channel = connected();
    auto disposed = transport_->dispose();
    fake_.flushMicrotasks();
    EXPECT_TRUE(disposed.hasValue());
    EXPECT_TRUE(monitorDisposed_);
    EXPECT_EQ(channel.closes, (std::vector<FakeChannel::Close>{{1000, "Client disconnect"}}));
    EXPECT_EQ(takeEvents(), (std::vector<QString>{"state disconnecting", "state disconnected"}));
    EXPECT_FALSE(subscription_.isActive());  // the event stream is closed
    EXPECT_TRUE(transport_->dispose().hasValue());
    EXPECT_EQ(failureText(transport_->send(options)), "Bad state: SIP WebSocket transport is disposed.");
    EXPECT_EQ(failureText(connect()), "Bad state: SIP WebSocket transport is disposed.");
}

}  // namespace
}  // namespace vexo
