// The Connect client's error mapping against node HTTP/2 peers that answer outside the Connect
// protocol: HTTP errors, streams reset after their headers, malformed answers, oversized messages,
// and the GOAWAY and REFUSED_STREAM peers behind the refused-stream retry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nghttp2/nghttp2.h>

#include <QElapsedTimer>

#include "platform/async/qt_scheduler.h"
#include "vexo_api/connect/connect_transport.h"
#include "vexo_api/connect/refused_stream_retry.h"
#include "vexo_api/http2/testing/node_http2_peer.h"

namespace vexo::api {
namespace {

using testing::NodeHttp2Peer;
using testing::runQtLoopUntil;

struct Outcome {
    std::optional<ConnectException> error;
    std::vector<QByteArray> messages;
    Http2Headers metadata;
    bool done = false;
};

std::optional<ConnectException> asConnect(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const ConnectException &e) {
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

class ConnectPeerTest : public ::testing::Test {
protected:
    std::shared_ptr<ConnectTransport> transport(const NodeHttp2Peer &peer, qint64 limit = 64LL << 20) {
        ConnectTransportOptions options;
        options.maxMessageBytes = limit;
        return createVexoApiTransport(
            scheduler_, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(peer.port())), {}, options);
    }
    std::shared_ptr<Outcome> unary(ConnectTransport &t, const QString &path) {
        auto outcome = std::make_shared<Outcome>();
        t.unary(path, "x")
            .then([outcome](const QByteArray &) { outcome->done = true; })
            .catchError([outcome](const std::exception_ptr &e) {
                outcome->error = asConnect(e);
                outcome->done = true;
            })
            .ignore();
        return outcome;
    }
    std::shared_ptr<Outcome> stream(ConnectTransport &t, const QString &path) {
        auto outcome = std::make_shared<Outcome>();
        subscriptions_.push_back(t.serverStream(path, "x").listen(
            [outcome](const QByteArray &m) { outcome->messages.push_back(m); },
            [outcome](const async::AsyncError &e) { outcome->error = asConnect(e.exception); },
            [outcome] { outcome->done = true; }));
        return outcome;
    }

    async::QtScheduler scheduler_;
    std::vector<async::StreamSubscription> subscriptions_;
};

TEST_F(ConnectPeerTest, HttpErrorsWithoutAConnectBodyTakeTheirCodeFromTheStatus) {
    NodeHttp2Peer peer({"--mode", "connect-faults"});
    auto t = transport(peer);
    const std::vector<std::pair<int, ConnectCode>> cases{
        {400, ConnectCode::internal},         {401, ConnectCode::unauthenticated},
        {403, ConnectCode::permissionDenied}, {404, ConnectCode::unimplemented},
        {429, ConnectCode::unavailable},      {500, ConnectCode::unknown},
        {502, ConnectCode::unavailable},      {503, ConnectCode::unavailable},
        {504, ConnectCode::unavailable},
    };
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (const auto &[status, code] : cases)
        outcomes.push_back(unary(*t, QStringLiteral("/status/%1").arg(status)));
    ASSERT_TRUE(runQtLoopUntil(
        [&] { return std::all_of(outcomes.begin(), outcomes.end(), [](auto &o) { return o->done; }); }));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        ASSERT_TRUE(outcomes[i]->error);
        EXPECT_EQ(outcomes[i]->error->code(), cases[i].second);
        EXPECT_EQ(outcomes[i]->error->message(), QStringLiteral("HTTP %1").arg(cases[i].first));
    }
}

TEST_F(ConnectPeerTest, AStreamResetAfterItsHeadersTakesTheCodeOfTheTable) {
    NodeHttp2Peer peer({"--mode", "connect-faults"});
    auto t = transport(peer);
    const std::vector<std::pair<std::uint32_t, ConnectCode>> cases{
        {NGHTTP2_NO_ERROR, ConnectCode::unknown},
        {NGHTTP2_PROTOCOL_ERROR, ConnectCode::internal},
        {NGHTTP2_INTERNAL_ERROR, ConnectCode::internal},
        {NGHTTP2_FLOW_CONTROL_ERROR, ConnectCode::internal},
        {NGHTTP2_SETTINGS_TIMEOUT, ConnectCode::internal},
        {NGHTTP2_STREAM_CLOSED, ConnectCode::unknown},
        {NGHTTP2_FRAME_SIZE_ERROR, ConnectCode::internal},
        {NGHTTP2_REFUSED_STREAM, ConnectCode::unavailable},
        {NGHTTP2_CANCEL, ConnectCode::canceled},
        {NGHTTP2_COMPRESSION_ERROR, ConnectCode::internal},
        {NGHTTP2_CONNECT_ERROR, ConnectCode::internal},
        {NGHTTP2_ENHANCE_YOUR_CALM, ConnectCode::resourceExhausted},
        {NGHTTP2_INADEQUATE_SECURITY, ConnectCode::permissionDenied},
        {NGHTTP2_HTTP_1_1_REQUIRED, ConnectCode::permissionDenied},
    };
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (const auto &[code, connect] : cases)
        outcomes.push_back(stream(*t, QStringLiteral("/rst/%1").arg(code)));
    ASSERT_TRUE(runQtLoopUntil(
        [&] { return std::all_of(outcomes.begin(), outcomes.end(), [](auto &o) { return o->done; }); }));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        ASSERT_TRUE(outcomes[i]->error);
        EXPECT_EQ(outcomes[i]->error->code(), cases[i].second) << outcomes[i]->error->message().toStdString();
    }
}

TEST_F(ConnectPeerTest, MalformedAnswersAreUnknownAndEndStreamMetadataIsRead) {
    NodeHttp2Peer peer({"--mode", "connect-faults"});
    auto t = transport(peer);
    auto type = unary(*t, QStringLiteral("/type"));
    std::vector<std::shared_ptr<Outcome>> broken;
    for (const char *path : {"/type", "/cut", "/no-end", "/end-json", "/compressed"}) {
        broken.push_back(stream(*t, QString::fromLatin1(path)));
    }
    auto metadata = stream(*t, QStringLiteral("/end-metadata"));
    ASSERT_TRUE(runQtLoopUntil([&] {
        return type->done && metadata->done &&
               std::all_of(broken.begin(), broken.end(), [](auto &o) { return o->done; });
    }));
    ASSERT_TRUE(type->error);
    EXPECT_EQ(type->error->code(), ConnectCode::unknown);
    for (const auto &outcome : broken) {
        ASSERT_TRUE(outcome->error);
        EXPECT_EQ(outcome->error->code(), ConnectCode::unknown) << outcome->error->message().toStdString();
    }
    EXPECT_FALSE(metadata->error);
    EXPECT_EQ(metadata->messages, std::vector<QByteArray>{"one"});
}

TEST_F(ConnectPeerTest, AMessageAboveTheLimitFailsNamingTheLimit) {
    NodeHttp2Peer peer({"--mode", "connect-faults"});
    auto t = transport(peer, 1024);
    auto big = unary(*t, QStringLiteral("/proto/2048"));
    auto declared = stream(*t, QStringLiteral("/declare-4g"));
    ASSERT_TRUE(runQtLoopUntil([&] { return big->done && declared->done; }));
    ASSERT_TRUE(big->error);
    EXPECT_EQ(big->error->code(), ConnectCode::unknown);
    EXPECT_THAT(big->error->message().toStdString(), ::testing::HasSubstr("exceeds the limit of 1024 bytes"));
    ASSERT_TRUE(declared->error);
    EXPECT_EQ(declared->error->message(),
              QStringLiteral("The response message of 4294967295 bytes exceeds the limit of 1024 bytes."));
}

TEST_F(ConnectPeerTest, TheRetryTakesASecondAttemptOnANewConnectionAfterAGoawayAndNoneAfterARefusal) {
    NodeHttp2Peer goaway({"--mode", "goaway-second"});
    auto t = transport(goaway);
    // The peer answers the first stream of a connection when a second one arrives, and sends that
    // one a GOAWAY below it: the held first stream is what makes the second not processed.
    auto first = unary(*t, QStringLiteral("/svc/First"));
    ASSERT_TRUE(runQtLoopUntil([&] { return goaway.count(QStringLiteral("stream")) == 1; }));
    int attempts = 0;
    auto retried = retryRefusedStreamOnce<QByteArray>(scheduler_, [&] {
        ++attempts;
        return t->unary(QStringLiteral("/svc/Retried"), "x");
    });
    // The second attempt opens a new connection, where it is held until a partner arrives.
    ASSERT_TRUE(
        runQtLoopUntil([&] { return attempts == 2 && goaway.count(QStringLiteral("session")) == 2; }));
    auto partner = unary(*t, QStringLiteral("/svc/Partner"));
    ASSERT_TRUE(runQtLoopUntil([&] { return retried.isCompleted(); }));
    EXPECT_TRUE(retried.hasValue());
    EXPECT_EQ(attempts, 2);

    NodeHttp2Peer refuse({"--mode", "refuse"});
    auto r = transport(refuse);
    attempts = 0;
    auto refused = retryRefusedStreamOnce<QByteArray>(scheduler_, [&] {
        ++attempts;
        return r->unary(QStringLiteral("/svc/M"), "x");
    });
    ASSERT_TRUE(runQtLoopUntil([&] { return refused.isCompleted(); }));
    ASSERT_TRUE(refused.hasError());
    EXPECT_EQ(asConnect(refused.error().exception)->code(), ConnectCode::unavailable);
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(refuse.count(QStringLiteral("stream")), 1);
}

TEST_F(ConnectPeerTest, AHugeErrorMessageIsCutAndNeverReachesTheErrorWhole) {
    NodeHttp2Peer peer({"--mode", "connect-faults"});
    auto t = transport(peer);
    QElapsedTimer timer;
    timer.start();
    // One after the other: node refuses new streams while it holds 40 MiB for a session.
    auto long_ = unary(*t, QStringLiteral("/huge-error/100000"));
    ASSERT_TRUE(runQtLoopUntil([&] { return long_->done; }));
    auto huge = unary(*t, QStringLiteral("/huge-error/41943040"));
    ASSERT_TRUE(runQtLoopUntil([&] { return huge->done; }));
    ASSERT_TRUE(huge->error && long_->error);
    // Cut at 1 MiB inside its message, the 40 MiB body still gives the code it began with.
    EXPECT_EQ(huge->error->code(), ConnectCode::invalidArgument) << huge->error->toString().toStdString();
    EXPECT_EQ(huge->error->message(), QString());
    EXPECT_EQ(long_->error->code(), ConnectCode::invalidArgument) << long_->error->toString().toStdString();
    EXPECT_EQ(long_->error->message().size(), 4097);
    EXPECT_LT(timer.elapsed(), 10000);
}

}  // namespace
}  // namespace vexo::api
