// The transport against a real Kamailio over ws and wss, on the Asio loop as in the SIP worker.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "testing/kamailio/kamailio_test.h"
#include "vexo_calling/sip_engine/transport/beast/tests/worker_loop.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

QByteArray options(const char *transport) {
    return QStringLiteral(
               "OPTIONS sip:127.0.0.1 SIP/2.0\r\n"
               "Via: SIP/2.0/%1 client.invalid;branch=z9hG4bK-transport-test\r\n"
               "Max-Forwards: 70\r\n"
               "From: <sip:alice@127.0.0.1>;tag=a1\r\n"
               "To: <sip:127.0.0.1>\r\n"
               "Call-ID: transport-test\r\n"
               "CSeq: 1 OPTIONS\r\n"
               "Content-Length: 0\r\n\r\n")
        .arg(QLatin1String(transport))
        .toUtf8();
}

class WebSocketSipTransportIntegrationTest : public testing::KamailioTest {
protected:
    WebSocketSipTransportIntegrationTest() { makeTransport(&loop_.noKeyLog); }

    ~WebSocketSipTransportIntegrationTest() override {
        auto disposed = transport_->dispose();
        runUntil([&] { return disposed.isCompleted(); });
    }

    void makeTransport(SipTlsKeyLog *keyLog) {
        transport_ = loop_.transport(keyLog);
        subscription_ = transport_->events().listen([this](const SipTransportEvent &event) {
            if (auto *received = std::get_if<SipTransportDataEvent>(&event)) data_.push_back(received->bytes);
            if (std::holds_alternative<SipTransportKeepAliveEvent>(event)) ++keepAliveEvents_;
            if (auto *error = std::get_if<SipTransportErrorEvent>(&event))
                errors_.push_back(async::errorText(error->error));
        });
    }

    template <class Condition>
    bool runUntil(Condition condition) {
        return loop_.runUntil(condition);
    }

    async::Future<void> connect(const QString &uri, bool allowBadCertificate = false,
                                SipTransportKeepAliveSettings keepAlive = {}) {
        auto result = transport_->connect(uri, allowBadCertificate, 5s, {}, keepAlive);
        runUntil([&] { return result.isCompleted(); });
        return result;
    }

    QString failureText(const async::Future<void> &future) {
        if (!future.hasError()) return QStringLiteral("<no failure>");
        try {
            std::rethrow_exception(future.error().exception);
        } catch (const SipTransportException &e) {
            return e.toString() + " / " + async::errorText(e.cause());
        } catch (...) {
            return async::errorText(std::current_exception());
        }
    }

    // Sends OPTIONS and returns the first line of the answer.
    QString optionsAnswer(const char *transport) {
        auto sent = transport_->send(options(transport));
        EXPECT_TRUE(sent.hasValue());
        if (!runUntil([&] { return !data_.empty(); })) return {};
        return QString::fromUtf8(data_.front()).section("\r\n", 0, 0);
    }

    void trust(const QString &file) { loop_.trust(file); }

    testing::SipWorkerLoop loop_;
    std::unique_ptr<WebSocketSipTransport> transport_;
    async::StreamSubscription subscription_;
    std::vector<QByteArray> data_;
    std::vector<QString> errors_;
    int keepAliveEvents_ = 0;
};

TEST_F(WebSocketSipTransportIntegrationTest, SendsOptionsOverWsAndReceivesThe200) {
    auto connected = connect(kamailio().wsUri());
    ASSERT_TRUE(connected.hasValue()) << failureText(connected).toStdString();
    EXPECT_EQ(optionsAnswer("WS"), "SIP/2.0 200 OK");
    EXPECT_TRUE(errors_.empty());
}

TEST_F(WebSocketSipTransportIntegrationTest, KamailioAnswersTheCrlfKeepAlive) {
    auto connected = connect(kamailio().wsUri(), false, {true, 100ms, 10s});
    ASSERT_TRUE(connected.hasValue()) << failureText(connected).toStdString();
    // The ping, then the pong; then the next round.
    EXPECT_TRUE(runUntil([&] { return keepAliveEvents_ >= 4; }));
    EXPECT_EQ(transport_->state(), SipTransportState::connected);
    EXPECT_TRUE(data_.empty());
    EXPECT_TRUE(errors_.empty());
}

// Kamailio refuses a handshake that does not offer "sip"; the transport offers it unasked (every
// test here connects without headers), and an offer of the configuration's own goes instead.
TEST_F(WebSocketSipTransportIntegrationTest, AnOfferOfItsOwnReplacesSipAndKamailioRefusesIt) {
    auto result =
        transport_->connect(kamailio().wsUri(), false, 5s, {{"Sec-WebSocket-Protocol", "x-other"}}, {});
    runUntil([&] { return result.isCompleted(); });
    EXPECT_TRUE(failureText(result).contains("HTTP 400")) << failureText(result).toStdString();
    EXPECT_TRUE(failureText(result).contains("WebSocket handshake failed"))
        << failureText(result).toStdString();
    EXPECT_EQ(transport_->state(), SipTransportState::disconnected);
}

TEST_F(WebSocketSipTransportIntegrationTest, WssWorksWhenTheCertificateIsTrustedThroughSslCertFile) {
    trust(kamailio().certificateFile());
    auto connected = connect(kamailio().wssUri());
    ASSERT_TRUE(connected.hasValue()) << failureText(connected).toStdString();
    EXPECT_EQ(optionsAnswer("WSS"), "SIP/2.0 200 OK");
}

TEST_F(WebSocketSipTransportIntegrationTest, WssRefusesAnUntrustedCertificateUnlessAllowed) {
    QTemporaryDir empty;
    trust(empty.filePath("no-such-ca.pem"));
    auto refused = connect(kamailio().wssUri());
    EXPECT_TRUE(
        failureText(refused).startsWith("SipTransportException: Unable to connect SIP WebSocket transport. / "
                                        "WebSocketException: WebSocket TLS handshake failed"))
        << failureText(refused).toStdString();
    EXPECT_TRUE(failureText(refused).contains("self-signed certificate"))
        << failureText(refused).toStdString();
    EXPECT_EQ(errors_.size(), 1u);

    auto allowed = connect(kamailio().wssUri(), true);
    ASSERT_TRUE(allowed.hasValue()) << failureText(allowed).toStdString();
    EXPECT_EQ(optionsAnswer("WSS"), "SIP/2.0 200 OK");
}

TEST_F(WebSocketSipTransportIntegrationTest, WssAppendsItsKeysToTheFileNamedByTheEnvironment) {
    QTemporaryDir directory;
    const QString path = directory.filePath("keys.log");
    ::setenv("VEXO_TLS_KEY_LOG_FILE", path.toLocal8Bit().constData(), 1);
    trust(kamailio().certificateFile());
    makeTransport(nullptr);  // the worker's own log, made from the environment at first use

    for (int connection = 0; connection < 2; ++connection) {
        auto connected = connect(kamailio().wssUri());
        ASSERT_TRUE(connected.hasValue()) << failureText(connected).toStdString();
        auto disconnected = transport_->disconnect();
        runUntil([&] { return disconnected.isCompleted(); });
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
    const QRegularExpression nss(QStringLiteral("^[A-Z][A-Z0-9_]* [0-9a-fA-F]+ [0-9a-fA-F]+$"));
    for (const QString &line : lines) EXPECT_TRUE(nss.match(line).hasMatch()) << line.toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression("^CLIENT_TRAFFIC_SECRET_0 ")).size(), 2);  // one per connection
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace vexo
