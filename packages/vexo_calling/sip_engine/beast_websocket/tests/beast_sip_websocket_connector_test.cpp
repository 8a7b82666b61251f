#include "vexo_calling/sip_engine/beast_websocket/beast_sip_websocket_connector.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QTemporaryDir>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <optional>

#include "testing/kamailio/kamailio_server.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using testing::KamailioServer;

// The channel on its own, for what the transport's tests do not reach: the handshake request, the
// host check and closing at odd moments. The transport's integration tests cover the rest.

// Runs the loop until the condition holds; a real peer answers in milliseconds, so the bound is loose.
template <class Condition>
bool runUntil(boost::asio::io_context &loop, Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        loop.restart();
        loop.run_for(20ms);
    }
    return condition();
}

// One connection with everything it reports kept for the test to look at.
struct Probe {
    std::optional<std::exception_ptr> ready;
    std::vector<SipWebSocketFrame> frames;
    std::optional<QString> error;
    bool closed = false;
    std::shared_ptr<SipWebSocketChannel> channel;

    QString failureText() const {
        try {
            if (ready && *ready) std::rethrow_exception(*ready);
        } catch (const Error &error) {
            return error.toString();
        }
        return {};
    }

    bool open() const { return ready && !*ready; }
};

SipWebSocketChannelHandlers readyOnly(Probe *probe) {
    SipWebSocketChannelHandlers handlers;
    handlers.ready = [probe](std::exception_ptr failure) { probe->ready = failure; };
    return handlers;
}

class BeastSipWebSocketConnectorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kamailio_ = new KamailioServer();
        kamailio_->start();
    }
    static void TearDownTestSuite() {
        delete kamailio_;
        kamailio_ = nullptr;
    }
    void TearDown() override {
        if (savedCertFile_) {
            ::setenv("SSL_CERT_FILE", savedCertFile_->c_str(), 1);
        } else {
            ::unsetenv("SSL_CERT_FILE");
        }
    }

    void trust(const QString &file) { ::setenv("SSL_CERT_FILE", file.toLocal8Bit().constData(), 1); }

    std::unique_ptr<Probe> connect(const QString &uri, bool withSubprotocol = true, bool allowBadCertificate = false) {
        auto probe = std::make_unique<Probe>();
        SipWebSocketConnectRequest request;
        request.uri = uri;
        request.allowBadCertificate = allowBadCertificate;
        if (withSubprotocol) request.headers = {{"Sec-WebSocket-Protocol", "sip"}};
        Probe *p = probe.get();
        SipWebSocketChannelHandlers handlers = readyOnly(p);
        handlers.frame = [p](SipWebSocketFrame frame) { p->frames.push_back(std::move(frame)); };
        handlers.error = [p](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const Error &e) {
                p->error = e.toString();
            }
        };
        handlers.closed = [p] { p->closed = true; };
        probe->channel = connector_.connect(request, handlers);
        EXPECT_TRUE(runUntil(loop_, [p] { return p->ready.has_value(); }));
        return probe;
    }

    static KamailioServer *kamailio_;
    boost::asio::io_context loop_;
    BeastSipWebSocketConnector connector_{loop_};
    std::optional<std::string> savedCertFile_ =
        ::getenv("SSL_CERT_FILE") ? std::optional<std::string>(::getenv("SSL_CERT_FILE")) : std::nullopt;
};

KamailioServer *BeastSipWebSocketConnectorTest::kamailio_ = nullptr;

TEST_F(BeastSipWebSocketConnectorTest, CloseCompletesAndTheChannelRefusesFurtherFrames) {
    auto probe = connect(kamailio_->wsUri());
    ASSERT_TRUE(probe->open()) << probe->failureText().toStdString();
    bool done = false;
    probe->channel->close(4000, "Connection attempt failed", [&] { done = true; });
    ASSERT_TRUE(runUntil(loop_, [&] { return done; }));
    EXPECT_FALSE(probe->closed);   // our own close is reported by `done` alone
    EXPECT_THROW(probe->channel->sendText("late"), StateError);
}

TEST_F(BeastSipWebSocketConnectorTest, AHandshakeWithoutTheSipSubprotocolIsRefusedByKamailio) {
    auto probe = connect(kamailio_->wsUri(), false);
    EXPECT_FALSE(probe->open());
    EXPECT_TRUE(probe->failureText().startsWith("WebSocketException: WebSocket handshake failed: "))
        << probe->failureText().toStdString();
    EXPECT_TRUE(probe->failureText().contains("HTTP 400")) << probe->failureText().toStdString();
}

TEST_F(BeastSipWebSocketConnectorTest, WssChecksTheHostNameToo) {
    trust(kamailio_->certificateFile());
    auto byName = connect(QStringLiteral("wss://localhost:%1").arg(kamailio_->wssPort()));
    EXPECT_TRUE(byName->open()) << byName->failureText().toStdString();
    // The certificate names 127.0.0.1 and localhost only.
    auto otherAddress = connect(QStringLiteral("wss://127.0.0.2:%1").arg(kamailio_->wssPort()));
    EXPECT_FALSE(otherAddress->open());
}

TEST_F(BeastSipWebSocketConnectorTest, ClosingDuringTheHandshakeFailsItAndCallsDone) {
    auto probe = std::make_unique<Probe>();
    Probe *p = probe.get();
    SipWebSocketConnectRequest request;
    request.uri = kamailio_->wsUri();
    request.headers = {{"Sec-WebSocket-Protocol", "sip"}};
    probe->channel = connector_.connect(request, readyOnly(p));
    bool done = false;
    probe->channel->close(4000, "Connection attempt failed", [&] { done = true; });
    ASSERT_TRUE(runUntil(loop_, [&] { return done && p->ready.has_value(); }));
    EXPECT_EQ(p->failureText(), "WebSocketException: WebSocket closed before the handshake completed.");
}

TEST_F(BeastSipWebSocketConnectorTest, RefusesHeadersThatWouldInjectLines) {
    auto probe = std::make_unique<Probe>();
    Probe *p = probe.get();
    SipWebSocketConnectRequest request;
    request.uri = kamailio_->wsUri();
    request.headers = {{"X-Test", "a\r\nInjected: yes"}};
    probe->channel = connector_.connect(request, readyOnly(p));
    ASSERT_TRUE(runUntil(loop_, [&] { return p->ready.has_value(); }));
    EXPECT_EQ(p->failureText(), "WebSocketException: Invalid WebSocket handshake header: X-Test.");
}

}  // namespace
}  // namespace vexo
