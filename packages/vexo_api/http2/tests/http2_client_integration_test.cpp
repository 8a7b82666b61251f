// The client against node's own HTTP/2 server and a few misbehaving peers on loopback, over real
// TCP and TLS sockets on the Qt event loop. Keep-alive times are scaled down.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nghttp2/nghttp2.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <optional>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include "platform/async/qt_scheduler.h"
#include "testing/process/test_certificate.h"
#include "vexo_api/http2/keep_alive_http2_client.h"
#include "vexo_api/http2/testing/node_http2_peer.h"

namespace vexo::api {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

using testing::NodeHttp2Peer;

template <class Condition>
bool runUntil(Condition condition, std::chrono::milliseconds bound = 20s) {
    return testing::runQtLoopUntil(condition, bound);
}

using Peer = NodeHttp2Peer;

struct Call {
    int status = -1;
    QByteArray body;
    std::optional<Http2StreamEnd> end;
};

class Http2ClientIntegration : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        directory_ = new QTemporaryDir;
        ca_ = new vexo::testing::TestCertificate(vexo::testing::TestCertificate::make(directory_->path()));
        QDir(directory_->path()).mkpath(QStringLiteral("other"));
        other_ = new vexo::testing::TestCertificate(
            vexo::testing::TestCertificate::make(directory_->filePath(QStringLiteral("other"))));
    }
    static void TearDownTestSuite() {
        delete other_;
        delete ca_;
        delete directory_;
    }

    KeepAliveHttp2Options trusting() const {
        KeepAliveHttp2Options options;
        options.extraCaCertificates = QSslCertificate::fromPath(ca_->certificateFile);
        return options;
    }

    std::shared_ptr<Call> send(Http2Client &client, const QString &url, QByteArray body = "hello") {
        auto call = std::make_shared<Call>();
        client.request(
            {.url = QUrl(url), .headers = {{"content-type", "application/proto"}}, .body = std::move(body)},
            {.onHeaders = [call](int status, const Http2Headers &) { call->status = status; },
             .onData = [call](QByteArrayView chunk) { call->body += chunk.toByteArray(); },
             .onEnd = [call](const Http2StreamEnd &end) { call->end = end; }});
        return call;
    }

    static QString url(const char *scheme, int port, const char *path, const char *host = "127.0.0.1") {
        return QStringLiteral("%1://%2:%3%4").arg(scheme, host).arg(port).arg(path);
    }

    async::QtScheduler scheduler_;
    static inline QTemporaryDir *directory_ = nullptr;
    static inline vexo::testing::TestCertificate *ca_ = nullptr;
    static inline vexo::testing::TestCertificate *other_ = nullptr;
};

TEST_F(Http2ClientIntegration, CarriesTwelveMebibytesEachWayOverH2cAndTls) {
    Peer h2c({"--mode", "echo"});
    Peer tls({"--mode", "echo", "--tls", ca_->certificateFile, ca_->keyFile});
    auto client = createKeepAliveHttp2Client(scheduler_, trusting());
    const QByteArray big(12 << 20, 'q');
    auto plain = send(client, url("http", h2c.port(), "/echo"), big);
    auto secure = send(client, url("https", tls.port(), "/echo"), big);
    ASSERT_TRUE(runUntil([&] { return plain->end && secure->end; }));
    for (const auto &call : {plain, secure}) {
        EXPECT_EQ(call->end->kind, Http2StreamEndKind::completed) << call->end->text().toStdString();
        EXPECT_EQ(call->status, 200);
        EXPECT_EQ(call->body.size(), big.size());
        EXPECT_TRUE(call->body == big);
    }
}

TEST_F(Http2ClientIntegration, TwentyRequestsShareOneConnectionAndTwoOriginsUseTwo) {
    Peer peer({"--mode", "echo", "--delay-ms", "50"});
    auto client = createKeepAliveHttp2Client(scheduler_);
    std::vector<std::shared_ptr<Call>> calls;
    for (int i = 0; i < 20; ++i) calls.push_back(send(client, url("http", peer.port(), "/svc/M")));
    calls.push_back(send(client, url("http", peer.port(), "/svc/M", "localhost")));
    ASSERT_TRUE(runUntil(
        [&] { return std::all_of(calls.begin(), calls.end(), [](auto &c) { return c->end.has_value(); }); }));
    for (const auto &call : calls) EXPECT_EQ(call->end->kind, Http2StreamEndKind::completed);
    EXPECT_EQ(peer.count(QStringLiteral("session")), 2);
    EXPECT_EQ(peer.count(QStringLiteral("stream")), 21);
}

TEST_F(Http2ClientIntegration, KeepsToTheServersLimitOfTwoStreams) {
    Peer peer({"--mode", "echo", "--max-streams", "2", "--delay-ms", "100"});
    auto client = createKeepAliveHttp2Client(scheduler_);
    std::vector<std::shared_ptr<Call>> calls;
    for (int i = 0; i < 5; ++i) calls.push_back(send(client, url("http", peer.port(), "/svc/M")));
    ASSERT_TRUE(runUntil(
        [&] { return std::all_of(calls.begin(), calls.end(), [](auto &c) { return c->end.has_value(); }); }));
    for (const auto &call : calls)
        EXPECT_EQ(call->end->kind, Http2StreamEndKind::completed) << call->end->text().toStdString();
    int peak = 0;
    for (const auto &event : peer.events(QStringLiteral("stream")))
        peak = std::max(peak, event.value("peak").toInt());
    EXPECT_EQ(peak, 2);
}

TEST_F(Http2ClientIntegration, AStreamRefusedByTheServerIsTriedOnceAndNotMarkedRetryable) {
    Peer peer({"--mode", "refuse"});
    auto client = createKeepAliveHttp2Client(scheduler_);
    auto call = send(client, url("http", peer.port(), "/svc/M"));
    ASSERT_TRUE(runUntil([&] { return call->end.has_value(); }));
    EXPECT_EQ(call->end->kind, Http2StreamEndKind::reset);
    EXPECT_EQ(call->end->errorCode, static_cast<std::uint32_t>(NGHTTP2_REFUSED_STREAM));
    EXPECT_EQ(call->end->text(), QStringLiteral("stream reset, REFUSED_STREAM"));
    EXPECT_EQ(peer.count(QStringLiteral("stream")), 1);
}

TEST_F(Http2ClientIntegration, AGoawayBelowTheSecondStreamSendsTheThirdToANewConnection) {
    Peer peer({"--mode", "goaway-second"});
    auto client = createKeepAliveHttp2Client(scheduler_);
    auto first = send(client, url("http", peer.port(), "/svc/M"));
    ASSERT_TRUE(runUntil([&] { return peer.count(QStringLiteral("stream")) == 1; }));
    auto second = send(client, url("http", peer.port(), "/svc/M"));
    ASSERT_TRUE(runUntil([&] { return first->end && second->end; }));
    EXPECT_EQ(first->end->kind, Http2StreamEndKind::completed);
    EXPECT_EQ(first->body, "first");
    EXPECT_EQ(second->end->kind, Http2StreamEndKind::refusedByGoaway);
    EXPECT_THAT(second->end->text().toStdString(), HasSubstr(notProcessedSentence));

    auto third = send(client, url("http", peer.port(), "/svc/M"));
    ASSERT_TRUE(runUntil([&] { return peer.count(QStringLiteral("stream")) == 3; }));
    // goaway-second holds a lone stream on the new connection too; it is answered when a second comes.
    auto fourth = send(client, url("http", peer.port(), "/svc/M"));
    ASSERT_TRUE(runUntil([&] { return third->end && fourth->end; }));
    EXPECT_EQ(third->end->kind, Http2StreamEndKind::completed);
    EXPECT_EQ(peer.count(QStringLiteral("session")), 2);
}

TEST_F(Http2ClientIntegration, ABlackHoleIsDeclaredDeadOneIntervalAndOneAckTimeOutAfterTheLastAck) {
    Peer server({"--mode", "echo", "--delay-ms", "60000"});
    Peer proxy(
        {"--mode", "blackhole-proxy", "--target", QString::number(server.port()), "--after-ms", "700"});
    KeepAliveHttp2Options options;
    options.pingInterval = 300ms;
    options.pingTimeout = 200ms;
    auto client = createKeepAliveHttp2Client(scheduler_, options);
    QElapsedTimer timer;
    timer.start();
    auto call = send(client, url("http", proxy.port(), "/svc/Hold"));
    ASSERT_TRUE(runUntil([&] { return call->end.has_value(); }));
    const auto elapsed = timer.elapsed();
    EXPECT_EQ(call->end->kind, Http2StreamEndKind::connectionLost);
    EXPECT_EQ(call->end->text(), QStringLiteral("connection lost: PING time-out"));
    // The last ACK came at 600 ms at the latest: the PING at 900 ms goes unanswered until 1100 ms.
    EXPECT_GE(elapsed, 700 + 200);
    EXPECT_LT(elapsed, 700 + 300 + 200 + 2000);
}

TEST_F(Http2ClientIntegration, AnIdlePeerSeesPingsThenOurGoawayAfterTheIdleTime) {
    Peer peer({"--mode", "echo"});
    KeepAliveHttp2Options options;
    options.pingInterval = 150ms;
    options.idleTimeout = 800ms;
    auto client = createKeepAliveHttp2Client(scheduler_, options);
    auto call = send(client, url("http", peer.port(), "/svc/M"));
    ASSERT_TRUE(runUntil([&] { return call->end.has_value(); }));
    ASSERT_TRUE(runUntil([&] { return peer.count(QStringLiteral("goaway")) == 1; }));
    EXPECT_GE(peer.count(QStringLiteral("ping")), 3);
    EXPECT_EQ(peer.events(QStringLiteral("goaway")).at(0).value("code").toInt(), 0);
    EXPECT_TRUE(runUntil([&] { return client.connectionCount() == 0; }));
}

TEST_F(Http2ClientIntegration, ReleaseSendsGoawayAtOnceWhenIdleAndAfterItsStreamWhenBusy) {
    Peer idle({"--mode", "echo"});
    Peer busy({"--mode", "echo", "--delay-ms", "500"});
    std::shared_ptr<Call> slow;
    {
        auto client = createKeepAliveHttp2Client(scheduler_);
        auto quick = send(client, url("http", idle.port(), "/svc/M"));
        ASSERT_TRUE(runUntil([&] { return quick->end.has_value(); }));
        slow = send(client, url("http", busy.port(), "/svc/M"));
        ASSERT_TRUE(runUntil([&] { return busy.count(QStringLiteral("stream")) == 1; }));
    }
    ASSERT_TRUE(runUntil([&] { return idle.count(QStringLiteral("goaway")) == 1; }, 2s));
    EXPECT_FALSE(slow->end.has_value());
    EXPECT_EQ(busy.count(QStringLiteral("goaway")), 0);
    ASSERT_TRUE(runUntil([&] { return slow->end && busy.count(QStringLiteral("goaway")) == 1; }));
    EXPECT_EQ(slow->end->kind, Http2StreamEndKind::completed);
}

TEST_F(Http2ClientIntegration, RefusesTlsPeersThatAreNotHttp2OrNotTrusted) {
    struct Case {
        const char *name;
        QStringList peer;
        const char *host;
        const char *text;
    };
    const QStringList cert{"--tls", ca_->certificateFile, ca_->keyFile};
    const std::vector<Case> cases{
        {"no ALPN", QStringList{"--mode", "tls-plain"} + cert, "127.0.0.1", "did not select HTTP/2"},
        {"only http/1.1", QStringList{"--mode", "tls-plain", "--alpn", "http/1.1"} + cert, "127.0.0.1",
         "connection lost"},
        {"unrelated CA", QStringList{"--mode", "echo", "--tls", other_->certificateFile, other_->keyFile},
         "127.0.0.1", "TLS: "},
        {"host not named", QStringList{"--mode", "echo", "--host", "127.0.0.2"} + cert, "127.0.0.2", "TLS: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer(c.peer);
        auto client = createKeepAliveHttp2Client(scheduler_, trusting());
        auto call = send(client, url("https", peer.port(), "/svc/M", c.host));
        ASSERT_TRUE(runUntil([&] { return call->end.has_value(); }));
        EXPECT_EQ(call->end->kind, Http2StreamEndKind::connectionLost);
        EXPECT_FALSE(call->end->notProcessed);
        EXPECT_THAT(call->end->text().toStdString(), HasSubstr(c.text));
        EXPECT_EQ(peer.count(QStringLiteral("stream")), 0);
    }
}

TEST_F(Http2ClientIntegration, TrustsTheTestCaOnlyThroughTheOptionAndNotThroughSslCertFile) {
    // Qt's OpenSSL backend reads the system store without looking at SSL_CERT_FILE; this test runs in
    // a process of its own, so the variable is set before anything loads the store.
    qputenv("SSL_CERT_FILE", ca_->certificateFile.toLocal8Bit());
    Peer peer({"--mode", "echo", "--tls", ca_->certificateFile, ca_->keyFile});
    auto withoutOption = createKeepAliveHttp2Client(scheduler_);
    auto refused = send(withoutOption, url("https", peer.port(), "/svc/M"));
    ASSERT_TRUE(runUntil([&] { return refused->end.has_value(); }));
    EXPECT_EQ(refused->end->kind, Http2StreamEndKind::connectionLost);
    EXPECT_THAT(refused->end->text().toStdString(), HasSubstr("TLS: "));

    auto withOption = createKeepAliveHttp2Client(scheduler_, trusting());
    auto accepted = send(withOption, url("https", peer.port(), "/svc/M"));
    ASSERT_TRUE(runUntil([&] { return accepted->end.has_value(); }));
    EXPECT_EQ(accepted->end->kind, Http2StreamEndKind::completed) << accepted->end->text().toStdString();
    qunsetenv("SSL_CERT_FILE");
}

TEST_F(Http2ClientIntegration, AGracefulCloseToAPeerThatStoppedReadingIsAbortedAfterItsBound) {
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost));
    QTcpSocket *accepted = nullptr;
    QObject::connect(&peer, &QTcpServer::newConnection, [&] {
        accepted = peer.nextPendingConnection();
        accepted->setReadBufferSize(1);  // and never read: the kernel's buffers fill up
    });
    auto sockets = [] { return QCoreApplication::instance()->findChildren<QAbstractSocket *>().size(); };
    const auto before = sockets();
    auto channel = qtSocketChannelFactory(
        {}, 300ms)({QStringLiteral("http"), QStringLiteral("127.0.0.1"), peer.serverPort()});
    bool up = false;
    channel->open({.up = [&] { up = true; }, .received = {}, .drained = {}, .failed = {}});
    ASSERT_TRUE(runUntil([&] { return up && accepted; }));
    channel->write(QByteArray(64 << 20, 'x'));
    channel->close();
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(sockets(), before + 1);
    ASSERT_TRUE(runUntil([&] { return sockets() == before; }, 5s));
    EXPECT_GE(timer.elapsed(), 250);
}

#ifdef Q_OS_LINUX
// HTTP/2 frames written by hand for the peers below.
QByteArray frame(quint8 type, quint8 flags, quint32 stream, const QByteArray &payload) {
    QByteArray out(9, '\0');
    out[0] = static_cast<char>((payload.size() >> 16) & 0xff);
    out[1] = static_cast<char>((payload.size() >> 8) & 0xff);
    out[2] = static_cast<char>(payload.size() & 0xff);
    out[3] = static_cast<char>(type);
    out[4] = static_cast<char>(flags);
    qToBigEndian<quint32>(stream, out.data() + 5);
    return out + payload;
}

// Whether the client's HTTP/2 bytes so far hold its stream 1 whole (HEADERS and, when there is a
// body, the DATA that ends it).
bool holdsWholeFirstRequest(const QByteArray &bytes) {
    qsizetype at = 24;  // the client's preface
    while (bytes.size() - at >= 9) {
        const qsizetype length =
            (quint8(bytes[at]) << 16) | (quint8(bytes[at + 1]) << 8) | quint8(bytes[at + 2]);
        const auto flags = quint8(bytes[at + 4]);
        const quint32 stream = qFromBigEndian<quint32>(bytes.constData() + at + 5) & 0x7fffffff;
        if (bytes.size() - at - 9 < length) return false;
        if (stream == 1 && (flags & 0x1)) return true;  // END_STREAM
        at += 9 + length;
    }
    return false;
}

int tcpState(qintptr descriptor) {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(static_cast<int>(descriptor), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return -1;
    return info.tcpi_state;
}

TEST_F(Http2ClientIntegration, APeerThatClosesItsSideEndsTheCallsAtOnceAndTheNextOneIsRefused) {
    // A server restart or a proxy's idle close: FIN, with no GOAWAY before it.
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "a stream open with its headers answered" : "a unary call in flight");
        QTcpServer peer;
        ASSERT_TRUE(peer.listen(QHostAddress::LocalHost));
        const quint16 port = peer.serverPort();
        QTcpSocket *accepted = nullptr;
        QByteArray received;
        QObject::connect(&peer, &QTcpServer::newConnection, [&] {
            accepted = peer.nextPendingConnection();
            QObject::connect(accepted, &QIODevice::readyRead, [&] { received += accepted->readAll(); });
        });
        auto client = createKeepAliveHttp2Client(scheduler_);
        auto call = send(client, url("http", port, "/svc/Watch"));
        ASSERT_TRUE(runUntil([&] { return holdsWholeFirstRequest(received); }, 5s));
        if (answered) {
            accepted->write(frame(0x4, 0, 0, {}) +                       // SETTINGS
                            frame(0x1, 0x4, 1, QByteArray(1, '\x88')) +  // HEADERS :status 200
                            frame(0x0, 0, 1, "part"));                   // DATA, the stream stays open
            ASSERT_TRUE(runUntil([&] { return call->status == 200 && call->body == "part"; }, 5s));
        }
        peer.close();  // the restarted server is not back yet
        accepted->flush();
        ASSERT_EQ(::shutdown(static_cast<int>(accepted->socketDescriptor()), SHUT_WR), 0);
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(runUntil([&] { return call->end.has_value(); }, 3s));
        EXPECT_LT(timer.elapsed(), 1000);
        EXPECT_EQ(call->end->kind, Http2StreamEndKind::connectionLost);
        EXPECT_THAT(call->end->text().toStdString(), HasSubstr("closed the connection"));

        timer.restart();
        auto next = send(client, url("http", port, "/svc/M"));
        ASSERT_TRUE(runUntil([&] { return next->end.has_value(); }, 3s));
        EXPECT_LT(timer.elapsed(), 500);
        EXPECT_THAT(next->end->text().toStdString(), HasSubstr("refused"));
        delete accepted;
    }
}

TEST_F(Http2ClientIntegration, AConnectionLetGoWhilePeerStoppedReadingIsResetAtTheCloseBound) {
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost));
    QTcpSocket *accepted = nullptr;
    QObject::connect(&peer, &QTcpServer::newConnection, [&] {
        accepted = peer.nextPendingConnection();
        accepted->setReadBufferSize(1);  // and never read: the kernel's buffers fill up
        // Windows wide open, so the body is held back by the full socket, not by flow control.
        QByteArray settings(6, '\0');
        settings[1] = 0x4;  // INITIAL_WINDOW_SIZE
        qToBigEndian<quint32>(0x7fffffff, settings.data() + 2);
        QByteArray increment(4, '\0');
        qToBigEndian<quint32>(0x7fffffff - 65535, increment.data());
        accepted->write(frame(0x4, 0, 0, settings) + frame(0x8, 0, 0, increment));
    });
    std::optional<Http2StreamEnd> end;
    {
        KeepAliveHttp2Options options;
        options.pingInterval = 60s;  // no keep-alive verdict during the test
        options.pingTimeout = 500ms;
        auto client = createKeepAliveHttp2Client(scheduler_, options);
        Http2StreamHandle upload = client.request(
            {.url = QUrl(url("http", peer.serverPort(), "/svc/Upload")), .body = QByteArray(64 << 20, 'u')},
            {.onEnd = [&](const Http2StreamEnd &e) { end = e; }});
        ASSERT_TRUE(runUntil([&] { return accepted != nullptr; }, 5s));
        runUntil([] { return false; }, 500ms);  // the body fills the socket
        ASSERT_FALSE(end.has_value());
        ASSERT_EQ(tcpState(accepted->socketDescriptor()), TCP_ESTABLISHED);
        upload.cancel();  // the caller gives up on the upload and lets go of the client
    }
    QElapsedTimer timer;
    timer.start();
    // Reset, not closed: a FIN would wait behind the bytes the peer never reads, for as long as the
    // kernel keeps trying.
    ASSERT_TRUE(runUntil([&] { return tcpState(accepted->socketDescriptor()) == TCP_CLOSE; }, 3s));
    EXPECT_GE(timer.elapsed(), 400);
    EXPECT_LT(timer.elapsed(), 1500);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, Http2StreamEndKind::cancelled);
}
#endif

TEST_F(Http2ClientIntegration, AServerThatNeverFinishesTlsIsGivenUpAtTheConnectDeadline) {
    Peer peer({"--mode", "tls-stall"});
    KeepAliveHttp2Options options = trusting();
    options.connectTimeout = 500ms;
    auto client = createKeepAliveHttp2Client(scheduler_, options);
    QElapsedTimer timer;
    timer.start();
    auto call = send(client, url("https", peer.port(), "/svc/M"));
    ASSERT_TRUE(runUntil([&] { return call->end.has_value(); }, 5s));
    EXPECT_GE(timer.elapsed(), 450);
    EXPECT_EQ(call->end->kind, Http2StreamEndKind::neverSent);
    EXPECT_TRUE(call->end->notProcessed);
    EXPECT_TRUE(runUntil([&] { return client.connectionCount() == 0; }, 2s));
    EXPECT_EQ(peer.count(QStringLiteral("accepted")), 1);
}

TEST_F(Http2ClientIntegration, AFloodOfOneByteHeaderReferencesFailsTheStreamNotTheHeap) {
    Peer peer({"--mode", "header-flood", "--fields", "150000"});
    auto client = createKeepAliveHttp2Client(scheduler_);
    QElapsedTimer timer;
    timer.start();
    auto call = send(client, url("http", peer.port(), "/svc/M"));
    ASSERT_TRUE(runUntil([&] { return call->end.has_value(); }));
    ASSERT_EQ(peer.count(QStringLiteral("flooded")), 1) << "the peer did not send its flood";
    EXPECT_EQ(call->end->kind, Http2StreamEndKind::streamError) << call->end->text().toStdString();
    EXPECT_THAT(call->end->text().toStdString(), HasSubstr("response headers exceed 65536 bytes"));
    EXPECT_EQ(call->status, -1);
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(Http2ClientIntegration, AnEarlyCompleteAnswerEndsACallWhoseBodyTheServerNeverRead) {
    Peer peer({"--mode", "early-answer"});
    auto client = createKeepAliveHttp2Client(scheduler_);
    auto call = send(client, url("http", peer.port(), "/svc/Import"), QByteArray(4 << 20, 'b'));
    ASSERT_TRUE(runUntil([&] { return call->end.has_value(); }, 10s));
    EXPECT_EQ(call->end->kind, Http2StreamEndKind::completed) << call->end->text().toStdString();
    EXPECT_EQ(call->status, 413);
    EXPECT_EQ(call->body, R"({"code":"resource_exhausted","message":"too large"})");
}

TEST_F(Http2ClientIntegration, BeyondTheQueueBehindASmallStreamLimitRequestsFailAtOnce) {
    // The peer holds the first stream until this test lets it go, so everything behind it waits
    // for as long as the test looks, however slow the machine.
    Peer peer({"--mode", "echo", "--max-streams", "1", "--hold-first"});
    auto client = createKeepAliveHttp2Client(scheduler_);
    auto first = send(client, url("http", peer.port(), "/svc/M"));
    ASSERT_TRUE(runUntil([&] { return peer.count(QStringLiteral("stream")) == 1; }));
    std::vector<std::shared_ptr<Call>> waiting;
    for (int i = 0; i < 256; ++i) waiting.push_back(send(client, url("http", peer.port(), "/svc/M")));
    auto refused = send(client, url("http", peer.port(), "/svc/M"));
    ASSERT_TRUE(runUntil([&] { return refused->end.has_value(); }, 2s));
    EXPECT_FALSE(first->end.has_value());
    EXPECT_TRUE(std::none_of(waiting.begin(), waiting.end(), [](auto &c) { return c->end.has_value(); }));
    EXPECT_EQ(refused->end->kind, Http2StreamEndKind::neverSent);
    EXPECT_THAT(refused->end->text().toStdString(),
                HasSubstr("wait for the server's limit of 1 concurrent streams"));
    // Released over a connection of its own, the queue itself drains, one stream at a time.
    auto other = createKeepAliveHttp2Client(scheduler_);
    auto release = send(other, url("http", peer.port(), "/release"));
    ASSERT_TRUE(runUntil([&] {
        return first->end &&
               std::all_of(waiting.begin(), waiting.end(), [](auto &c) { return c->end.has_value(); });
    }));
    EXPECT_EQ(first->end->kind, Http2StreamEndKind::completed);
    for (const auto &call : waiting) EXPECT_EQ(call->end->kind, Http2StreamEndKind::completed);
}

}  // namespace
}  // namespace vexo::api
