// The real transport and WebSocket client against a loopback peer that misbehaves: what a hostile
// or broken registrar can do to the connection must end in a clear failure, never in memory or
// descriptors held without bound, and never with one of our secrets in a text.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <variant>

#include "vexo_calling/sip_engine/transport/beast/tests/loopback_websocket_peer.h"
#include "vexo_calling/sip_engine/transport/beast/tests/worker_loop.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackWebSocketPeer;
using Peer = LoopbackWebSocketPeer::Connection;
using Clock = std::chrono::steady_clock;

// Texts one per line, so that a failure shows them.
std::string lines(const std::vector<QString> &texts) {
    QStringList list(texts.begin(), texts.end());
    return list.join('\n').toStdString();
}

// What the transport reported.
struct Seen {
    std::vector<QByteArray> data;
    std::vector<QString> errors;
    int keepAlives = 0;
};

class WebSocketHostilePeerTest : public ::testing::Test {
protected:
    void open(BeastSipWebSocketLimits limits = {}) {
        subscription_ = {};
        transport_.reset();
        loop_.reset();  // its scheduler is the current one while it lives
        loop_ = std::make_unique<testing::SipWorkerLoop>(limits);
        transport_ = loop_->transport();
        subscription_ = transport_->events().listen([this](const SipTransportEvent &event) {
            if (const auto *data = std::get_if<SipTransportDataEvent>(&event))
                seen_.data.push_back(data->bytes);
            if (const auto *error = std::get_if<SipTransportErrorEvent>(&event))
                seen_.errors.push_back(async::errorText(error->error));
            if (std::holds_alternative<SipTransportKeepAliveEvent>(event)) ++seen_.keepAlives;
        });
    }

    async::Future<void> connect(const QString &uri, Duration timeout = 5s, TextMap headers = {}) {
        auto connected = transport_->connect(uri, false, timeout, std::move(headers), {});
        EXPECT_TRUE(loop_->runUntil([&] { return connected.isCompleted(); }, 20s));
        return connected;
    }

    // The client's end of the peer's connection, while this process holds it.
    static std::optional<QByteArray> clientSocket(const LoopbackWebSocketPeer &peer) {
        if (!peer.clientPort()) return std::nullopt;
        return LoopbackWebSocketPeer::socketInode(*peer.clientPort(), peer.port());
    }

    void TearDown() override {
        if (transport_) {
            auto disposed = transport_->dispose();
            loop_->runUntil([&] { return disposed.isCompleted(); });
        }
    }

    std::unique_ptr<testing::SipWorkerLoop> loop_;
    std::unique_ptr<WebSocketSipTransport> transport_;
    async::StreamSubscription subscription_;
    Seen seen_;
};

// A channel of its own to a peer that took the connection and reads nothing, with more queued
// than the socket buffers on both ends hold (a few MiB on loopback): the write in flight stalls.
struct StalledChannel {
    explicit StalledChannel(BeastSipWebSocketLimits limits)
        : peer([](Peer &c) { c.acceptUpgrade(c.readHead()); }, 4096), connector(loop, limits) {
        SipWebSocketChannelHandlers handlers;
        handlers.ready = [&](std::exception_ptr failure) { ready = failure; };
        channel = connector.connect({.uri = peer.uri(), .headers = {{"Sec-WebSocket-Protocol", "sip"}}},
                                    std::move(handlers));
        if (!testing::runLoopUntil(loop, [&] { return ready.has_value(); }) || *ready) return;
        const QByteArray chunk(1024 * 1024, 'x');
        for (int i = 0; i < 16; ++i) channel->sendText(chunk);
        testing::runLoopUntil(
            loop, [] { return false; }, 200ms);
        if (peer.clientPort()) socket = LoopbackWebSocketPeer::socketInode(*peer.clientPort(), peer.port());
    }

    LoopbackWebSocketPeer peer;
    boost::asio::io_context loop;
    BeastSipWebSocketConnector connector;
    std::optional<std::exception_ptr> ready;
    std::shared_ptr<SipWebSocketChannel> channel;
    std::optional<QByteArray> socket;  // the client's end, once open
};

// The peer floods CRLF pings and never reads a byte: before, every ping queued one more answer
// (hundreds of megabytes within a minute), and nothing bounded what we queued ourselves.
TEST_F(WebSocketHostilePeerTest,
       APeerThatPingsAndNeverReadsKeepsTheConnectionUntilOurFramesPassTheQueueBound) {
    constexpr int pings = 50'000;
    const QByteArray marker = "OPTIONS sip:flood.invalid SIP/2.0\r\n\r\n";
    LoopbackWebSocketPeer peer(
        [&](Peer &c) {
            if (!c.acceptUpgrade(c.readHead())) return;
            const QByteArray batch = LoopbackWebSocketPeer::frame(0x1, "\r\n\r\n").repeated(10'000);
            for (int sent = 0; sent < pings; sent += 10'000) {
                if (!c.write(batch)) return;
            }
            c.write(LoopbackWebSocketPeer::frame(0x1, marker));
        },
        4096);
    open({.writeQueueBytes = 256 * 1024});
    auto connected = connect(peer.uri());
    ASSERT_TRUE(connected.hasValue()) << async::errorText(connected.error().exception).toStdString();

    ASSERT_TRUE(loop_->runUntil([&] { return !seen_.data.empty() || !seen_.errors.empty(); }, 60s));
    EXPECT_EQ(lines(seen_.errors), "");
    EXPECT_EQ(seen_.data, std::vector<QByteArray>{marker});
    EXPECT_EQ(transport_->state(), SipTransportState::connected);
    EXPECT_GE(seen_.keepAlives, pings);

    // What we send ourselves is bounded too: the connection fails once the queue passes its bound.
    const QByteArray message = "MESSAGE sip:flood.invalid SIP/2.0\r\n" + QByteArray(1024, 'x') + "\r\n\r\n";
    int sends = 0;
    for (; sends < 64 * 1024 && transport_->state() == SipTransportState::connected; ++sends) {
        transport_->send(message).ignore();
        loop_->context.poll();
    }
    loop_->runUntil([&] { return transport_->state() == SipTransportState::disconnected; }, 5s);
    EXPECT_EQ(transport_->state(), SipTransportState::disconnected);
    EXPECT_LT(sends, 16 * 1024) << "sent " << sends << " KiB before the connection failed";
    ASSERT_FALSE(seen_.errors.empty());
    EXPECT_EQ(seen_.errors.back().toStdString(),
              "WebSocketException: WebSocket write queue exceeded 262144 bytes: the peer is not reading.");
    ASSERT_TRUE(peer.clientPort());
    EXPECT_FALSE(LoopbackWebSocketPeer::kernelHoldsConnection(*peer.clientPort(), peer.port()))
        << "the kernel still holds the connection with what the peer never read";
}

// Behind a stalled write, one queued answer stands for every ping after it.
TEST_F(WebSocketHostilePeerTest, AnswersWaitingBehindAStalledWriteAreQueuedOnce) {
    StalledChannel stalled({.writeQueueBytes = 64 * 1024 * 1024});
    ASSERT_TRUE(stalled.socket);
    int queued = 0;
    for (int ping = 0; ping < 100'000; ++ping)
        queued += stalled.channel->sendTextUnlessQueued("\r\n") ? 1 : 0;
    EXPECT_EQ(queued, 1);
    stalled.channel->sendText("OPTIONS sip:a.invalid SIP/2.0\r\n\r\n");  // other frames still queue
}

// Our writes fill the socket and stall; the close frame waits behind them for ever.
TEST_F(WebSocketHostilePeerTest, ACloseBehindAStalledWriteClosesTheSocketWithinTheCloseTimeOut) {
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "close, then the channel released" : "close");
        StalledChannel stalled({.writeQueueBytes = 64 * 1024 * 1024, .closeTimeout = 200ms});
        ASSERT_TRUE(stalled.socket);
        ASSERT_TRUE(LoopbackWebSocketPeer::hasDescriptorFor(*stalled.socket));

        bool done = false;
        const auto begin = Clock::now();
        stalled.channel->close(1000, "Client disconnect", [&] { done = true; });
        if (release) stalled.channel.reset();
        const bool closed = testing::runLoopUntil(
            stalled.loop, [&] { return !LoopbackWebSocketPeer::hasDescriptorFor(*stalled.socket); }, 5s);
        EXPECT_TRUE(closed) << "the socket is still open";
        EXPECT_LT(Clock::now() - begin, 3s);
        // Reset, not closed: a graceful close leaves the connection in the kernel, FIN-WAIT-1 with
        // the megabytes the peer never took, for as long as the peer keeps still.
        EXPECT_FALSE(
            LoopbackWebSocketPeer::kernelHoldsConnection(*stalled.peer.clientPort(), stalled.peer.port()))
            << "the kernel still holds the connection";
        if (!release) {
            EXPECT_TRUE(testing::runLoopUntil(
                stalled.loop, [&] { return done; }, 1s));
        }
    }
}

TEST_F(WebSocketHostilePeerTest, ABinaryFrameWithASipMessageIsDataLikeAText) {
    const QByteArray message = "OPTIONS sip:binary.invalid SIP/2.0\r\n\r\n";
    LoopbackWebSocketPeer peer([&](Peer &c) {
        if (c.acceptUpgrade(c.readHead())) c.write(LoopbackWebSocketPeer::frame(0x2, message));
    });
    open();
    ASSERT_TRUE(connect(peer.uri()).hasValue());
    ASSERT_TRUE(loop_->runUntil([&] { return !seen_.data.empty(); }));
    EXPECT_EQ(seen_.data, std::vector<QByteArray>{message});
    EXPECT_EQ(lines(seen_.errors), "");
}

TEST_F(WebSocketHostilePeerTest, AFramePastTheBoundFailsTheConnection) {
    LoopbackWebSocketPeer peer([&](Peer &c) {
        if (c.acceptUpgrade(c.readHead()))
            c.write(LoopbackWebSocketPeer::frame(0x2, QByteArray(100 * 1024, 'x')));
    });
    open({.frameBytes = 64 * 1024});
    ASSERT_TRUE(connect(peer.uri()).hasValue());
    ASSERT_TRUE(loop_->runUntil([&] { return transport_->state() == SipTransportState::disconnected; }));
    EXPECT_EQ(lines(seen_.errors),
              "WebSocketException: WebSocket read failed: The WebSocket message exceeded the locally "
              "configured limit (limit 65536 bytes)");
    EXPECT_EQ(seen_.data, std::vector<QByteArray>{});
}

// Our handshake offers "sip" without being told to; a server may select it or nothing at all (one
// that knows no subprotocols still speaks SIP), and what the configuration offers instead replaces it.
TEST_F(WebSocketHostilePeerTest, TheHandshakeOffersSipAndTakesAServerThatSelectsItOrNone) {
    struct Case {
        const char *name;
        TextMap headers;
        QByteArray selected;  // by the server; empty: none
        QByteArray offered;   // what the server saw
    };
    const std::vector<Case> cases = {
        {"selects sip", {}, "sip", "sip"},
        {"selects none", {}, "", "sip"},
        {"an offer of our own", TextMap{{"sec-websocket-protocol", "msrp, sip"}}, "msrp", "msrp, sip"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray head;
        std::atomic<bool> headRead{false};
        LoopbackWebSocketPeer peer([&](Peer &p) {
            head = p.readHead();
            headRead = true;
            p.acceptUpgrade(head, c.selected);
        });
        open();
        seen_ = {};
        auto connected = connect(peer.uri(), 5s, c.headers);
        ASSERT_TRUE(connected.hasValue()) << async::errorText(connected.error().exception).toStdString();
        EXPECT_EQ(transport_->state(), SipTransportState::connected);
        ASSERT_TRUE(headRead.load());
        EXPECT_EQ(Peer::header(head, "Sec-WebSocket-Protocol"), c.offered);
        EXPECT_EQ(head.toLower().count("sec-websocket-protocol"), 1);
        auto disposed = transport_->dispose();
        loop_->runUntil([&] { return disposed.isCompleted(); });
        transport_.reset();
    }
}

// A server that selects a subprotocol we did not offer would speak something else to us: the
// handshake fails (RFC 6455), and no socket is left open.
TEST_F(WebSocketHostilePeerTest, AServerThatSelectsASubprotocolNotOfferedFailsTheHandshake) {
    LoopbackWebSocketPeer peer([](Peer &c) { c.acceptUpgrade(c.readHead(), "msrp"); });
    open();
    auto connected = connect(peer.uri());
    ASSERT_TRUE(connected.hasError());
    EXPECT_EQ(lines(seen_.errors),
              "WebSocketException: WebSocket handshake failed: the server selected the subprotocol \"msrp\", "
              "which was not offered.");
    EXPECT_EQ(transport_->state(), SipTransportState::disconnected);
    ASSERT_TRUE(peer.clientPort());
    EXPECT_TRUE(loop_->runUntil(
        [&] { return !clientSocket(peer) || !LoopbackWebSocketPeer::hasDescriptorFor(*clientSocket(peer)); },
        2s))
        << "the socket is still open";
}

// Handshakes a hostile or broken peer answers badly, or never: each fails the attempt with its own
// clear text, within the connection time-out, and leaves no socket open.
TEST_F(WebSocketHostilePeerTest, HandshakesThatGoWrongFailClearlyAndLeaveNoSocket) {
    const QByteArray cookie = "session=4f1c2e9a7b6d5c3e";
    struct Case {
        const char *name;
        QString scheme;
        std::function<void(Peer &)> script;
        QString error;  // the error event of the attempt
    };
    const std::vector<Case> cases = {
        {"never answered", "ws", [](Peer &c) { c.readHead(); },
         "SipTransportException: SIP WebSocket connection timed out after 500 ms."},
        {"TLS never answered", "wss", [](Peer &) {},
         "SipTransportException: SIP WebSocket connection timed out after 500 ms."},
        {"a head past the parser's limit", "ws",
         [](Peer &c) {
             c.readHead();
             c.write("HTTP/1.1 101 Switching Protocols\r\n" +
                     QByteArray("X-Filler: 0123456789abcdef0123456789abcdef\r\n").repeated(2000) + "\r\n");
         },
         // No status: the head was never read whole (the text once showed a made-up "HTTP 200 OK").
         "WebSocketException: WebSocket handshake failed: header limit exceeded"},
        {"our cookie echoed in the reason phrase", "ws",
         [](Peer &c) {
             const QByteArray head = c.readHead();
             c.write("HTTP/1.1 403 Forbidden " + Peer::header(head, "Cookie") +
                     " \xC3\xA9\r\nContent-Length: 0\r\n\r\n");
         },
         "WebSocketException: WebSocket handshake failed: The WebSocket handshake was declined by the remote "
         "peer (HTTP 403 Forbidden <redacted> ?"
         "?)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackWebSocketPeer peer(c.script);
        open();
        seen_ = {};
        TextMap headers;
        headers.insert("Cookie", QString::fromLatin1(cookie));
        auto connected = connect(peer.uri(c.scheme), 500ms, headers);
        ASSERT_TRUE(connected.hasError());
        EXPECT_EQ(lines(seen_.errors), c.error.toStdString());
        EXPECT_FALSE(async::errorText(connected.error().exception).contains(cookie));
        EXPECT_EQ(transport_->state(), SipTransportState::disconnected);
        ASSERT_TRUE(loop_->runUntil([&] { return peer.clientPort().has_value(); }));
        EXPECT_TRUE(loop_->runUntil(
            [&] {
                return !clientSocket(peer) || !LoopbackWebSocketPeer::hasDescriptorFor(*clientSocket(peer));
            },
            2s))
            << "the socket is still open";
        auto disposed = transport_->dispose();
        loop_->runUntil([&] { return disposed.isCompleted(); });
        transport_.reset();
    }
}

}  // namespace
}  // namespace vexo
