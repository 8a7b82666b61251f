#include "vexo_calling/sip_engine/transport/beast/websocket_connector.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QFile>
#include <QTemporaryDir>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <optional>

#include "platform/async/scheduler.h"
#include "testing/kamailio/kamailio_test.h"
#include "testing/kamailio/run_loop_until.h"
#include "testing/process/loopback_ports.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

// The channel on its own, for what the transport's tests do not reach: the handshake request, the
// host check and closing at odd moments. The transport's integration tests cover the rest.

using testing::runLoopUntil;

using Headers = std::vector<std::pair<QString, QString>>;
const Headers sipSubprotocol{{"Sec-WebSocket-Protocol", "sip"}};

// One connection and what it reported.
struct Probe {
    std::optional<std::exception_ptr> ready;
    bool closed = false;
    std::shared_ptr<SipWebSocketChannel> channel;

    QString failureText() const { return ready && *ready ? async::errorText(*ready) : QString(); }
    bool open() const { return ready && !*ready; }
};

class BeastSipWebSocketConnectorTest : public testing::KamailioTest {
protected:
    std::unique_ptr<Probe> start(const QString &uri, const Headers &headers = sipSubprotocol,
                                 bool allowBadCertificate = false) {
        auto probe = std::make_unique<Probe>();
        Probe *p = probe.get();
        SipWebSocketConnectRequest request;
        request.uri = uri;
        request.headers = headers;
        request.allowBadCertificate = allowBadCertificate;
        SipWebSocketChannelHandlers handlers;
        handlers.ready = [p](std::exception_ptr failure) { p->ready = failure; };
        handlers.closed = [p] { p->closed = true; };
        probe->channel = connector_.connect(request, handlers);
        return probe;
    }

    std::unique_ptr<Probe> connect(const QString &uri, const Headers &headers = sipSubprotocol,
                                   bool allowBadCertificate = false) {
        auto probe = start(uri, headers, allowBadCertificate);
        EXPECT_TRUE(runLoopUntil(loop_, [&] { return probe->ready.has_value(); }));
        return probe;
    }

    void TearDown() override {
        if (savedCertFile_) {
            ::setenv("SSL_CERT_FILE", savedCertFile_->c_str(), 1);
        } else {
            ::unsetenv("SSL_CERT_FILE");
        }
    }

    void trust(const QString &file) { ::setenv("SSL_CERT_FILE", file.toLocal8Bit().constData(), 1); }

    boost::asio::io_context loop_;
    BeastSipWebSocketConnector connector_{loop_};
    std::optional<std::string> savedCertFile_ =
        ::getenv("SSL_CERT_FILE") ? std::optional<std::string>(::getenv("SSL_CERT_FILE")) : std::nullopt;
};

TEST_F(BeastSipWebSocketConnectorTest, CloseCompletesAndTheChannelRefusesFurtherFrames) {
    auto probe = connect(kamailio().wsUri());
    ASSERT_TRUE(probe->open()) << probe->failureText().toStdString();
    bool done = false;
    probe->channel->close(4000, "Connection attempt failed", [&] { done = true; });
    ASSERT_TRUE(runLoopUntil(loop_, [&] { return done; }));
    EXPECT_FALSE(probe->closed);  // our own close is reported by `done` alone
    EXPECT_THROW(probe->channel->sendText("late"), StateError);
}

// An address is connected to as it is, a name through the resolver; both reach the registrar.
TEST_F(BeastSipWebSocketConnectorTest, AnAddressAndANameBothReachTheRegistrar) {
    for (const QString &host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
        SCOPED_TRACE(host.toStdString());
        auto probe = connect(QStringLiteral("ws://%1:%2").arg(host).arg(kamailio().wsPort()));
        EXPECT_TRUE(probe->open()) << probe->failureText().toStdString();
    }
}

// Nothing listens there: the connect is what fails, for IPv4 and IPv6 addresses alike.
TEST_F(BeastSipWebSocketConnectorTest, AnAddressWhereNothingListensFailsAtTheConnect) {
    const quint16 port = testing::freeLoopbackPort(SOCK_STREAM);
    for (const QString &host : {QStringLiteral("127.0.0.1"), QStringLiteral("[::1]")}) {
        SCOPED_TRACE(host.toStdString());
        auto probe = connect(QStringLiteral("ws://%1:%2").arg(host).arg(port));
        EXPECT_TRUE(probe->failureText().startsWith("WebSocketException: WebSocket connect failed: "))
            << probe->failureText().toStdString();
    }
}

TEST_F(BeastSipWebSocketConnectorTest, AHandshakeWithoutTheSipSubprotocolIsRefusedByKamailio) {
    auto probe = connect(kamailio().wsUri(), {});
    EXPECT_FALSE(probe->open());
    EXPECT_TRUE(probe->failureText().startsWith("WebSocketException: WebSocket handshake failed: "))
        << probe->failureText().toStdString();
    EXPECT_TRUE(probe->failureText().contains("HTTP 400")) << probe->failureText().toStdString();
}

TEST_F(BeastSipWebSocketConnectorTest, WssChecksTheHostNameToo) {
    trust(kamailio().certificateFile());
    auto byName = connect(QStringLiteral("wss://localhost:%1").arg(kamailio().wssPort()));
    EXPECT_TRUE(byName->open()) << byName->failureText().toStdString();
    // The certificate names 127.0.0.1 and localhost only; Kamailio serves 127.0.0.2 with it too.
    auto otherAddress = connect(QStringLiteral("wss://127.0.0.2:%1").arg(kamailio().wssPort()));
    EXPECT_FALSE(otherAddress->open());
    EXPECT_TRUE(otherAddress->failureText().startsWith("WebSocketException: WebSocket TLS handshake failed"))
        << otherAddress->failureText().toStdString();
    EXPECT_TRUE(otherAddress->failureText().contains("IP address mismatch"))
        << otherAddress->failureText().toStdString();
}

// Parsing a trust store is the dearest part of a wss connect: a connector reads it once, and again
// only when SSL_CERT_FILE names another one.
TEST_F(BeastSipWebSocketConnectorTest, WssReadsTheTrustStoreOnceAndAgainOnlyWhenAnotherIsNamed) {
    QTemporaryDir folder;
    const QString store = folder.filePath("store.pem");
    ASSERT_TRUE(QFile::copy(kamailio().certificateFile(), store));
    trust(store);
    auto first = connect(kamailio().wssUri());
    EXPECT_TRUE(first->open()) << first->failureText().toStdString();

    // Emptied in place, the store is not read again: the context made from it still trusts Kamailio.
    QFile(store).resize(0);
    auto reused = connect(kamailio().wssUri());
    EXPECT_TRUE(reused->open()) << reused->failureText().toStdString();

    // Another store named: read, and it does not trust Kamailio.
    const QString other = folder.filePath("other.pem");
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    trust(other);
    auto refused = connect(kamailio().wssUri());
    EXPECT_FALSE(refused->open());
    EXPECT_TRUE(refused->failureText().contains("self-signed certificate"))
        << refused->failureText().toStdString();
    // The certificate policy stays the connection's own on the shared context.
    auto allowed = connect(kamailio().wssUri(), sipSubprotocol, true);
    EXPECT_TRUE(allowed->open()) << allowed->failureText().toStdString();
    auto refusedAgain = connect(kamailio().wssUri());
    EXPECT_FALSE(refusedAgain->open());
}

// A worker that starts again (or a second one) makes a connector of its own: it trusts what the
// first one trusted, and a store named since is the one it reads. (Whether it read the first store
// again cannot be seen from here: in the Debug tree a handshake over a context whose store was
// emptied in place no longer verifies, while the optimised tree's still does.)
TEST_F(BeastSipWebSocketConnectorTest, AnotherConnectorFindsTheStoreAlreadyRead) {
    QTemporaryDir folder;
    const QString store = folder.filePath("store.pem");
    ASSERT_TRUE(QFile::copy(kamailio().certificateFile(), store));
    trust(store);
    auto first = connect(kamailio().wssUri());
    ASSERT_TRUE(first->open()) << first->failureText().toStdString();

    const auto connectWithNewConnector = [&] {
        boost::asio::io_context loop;
        BeastSipWebSocketConnector connector(loop);
        std::optional<std::exception_ptr> ready;
        SipWebSocketConnectRequest request;
        request.uri = kamailio().wssUri();
        request.headers = sipSubprotocol;
        SipWebSocketChannelHandlers handlers;
        handlers.ready = [&](std::exception_ptr failure) { ready = failure; };
        auto channel = connector.connect(request, handlers);
        EXPECT_TRUE(runLoopUntil(loop, [&] { return ready.has_value(); }));
        const bool open = ready && !*ready;
        if (open) {
            bool closed = false;
            channel->close(1000, "done", [&] { closed = true; });
            EXPECT_TRUE(runLoopUntil(loop, [&] { return closed; }));
        }
        return open;
    };
    EXPECT_TRUE(connectWithNewConnector()) << "the store the first connector read";

    const QString other = folder.filePath("other.pem");
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    trust(other);
    EXPECT_FALSE(connectWithNewConnector()) << "another store was not read";
}

TEST_F(BeastSipWebSocketConnectorTest, ClosingDuringTheHandshakeFailsItAndCallsDone) {
    auto probe = start(kamailio().wsUri());
    bool done = false;
    probe->channel->close(4000, "Connection attempt failed", [&] { done = true; });
    ASSERT_TRUE(runLoopUntil(loop_, [&] { return done && probe->ready.has_value(); }));
    EXPECT_EQ(probe->failureText(), "WebSocketException: WebSocket closed before the handshake completed.");
}

TEST_F(BeastSipWebSocketConnectorTest, RefusesHeadersThatWouldInjectLines) {
    auto probe = connect(kamailio().wsUri(), {{"X-Test", "a\r\nInjected: yes"}});
    EXPECT_EQ(probe->failureText(), "WebSocketException: Invalid WebSocket handshake header: X-Test.");
}

}  // namespace
}  // namespace vexo
