#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nghttp2/nghttp2.h>

#include <algorithm>
#include <optional>

#include "platform/async/fake_scheduler.h"
#include "vexo_api/http2/keep_alive_http2_client.h"
#include "vexo_api/http2/testing/in_process_http2_server.h"

namespace vexo::api {
namespace {

using namespace std::chrono_literals;
using testing::InProcessHttp2Server;
using Request = InProcessHttp2Server::Request;

struct Recorded {
    int status = -1;
    Http2Headers headers;
    QByteArray body;
    Http2Headers trailers;
    std::vector<Http2StreamEnd> ends;
    bool ended() const { return !ends.empty(); }
    const Http2StreamEnd &end() const { return ends.at(0); }
};

class Http2ClientTest : public ::testing::Test {
protected:
    Http2ClientTest() {
        client.emplace(createKeepAliveHttp2Client(scheduler, {.channelFactory = server.channelFactory()}));
    }

    std::shared_ptr<Recorded> start(QString url = QStringLiteral("http://api.test:8080/svc/Method"),
                                    QByteArray body = "hello", Http2StreamHandle *handle = nullptr) {
        auto recorded = std::make_shared<Recorded>();
        Http2StreamHandler handler;
        handler.onHeaders = [recorded](int status, const Http2Headers &headers) {
            recorded->status = status;
            recorded->headers = headers;
        };
        handler.onData = [recorded](QByteArrayView chunk) { recorded->body += chunk.toByteArray(); };
        handler.onTrailers = [recorded](const Http2Headers &trailers) { recorded->trailers = trailers; };
        handler.onEnd = [recorded](const Http2StreamEnd &end) { recorded->ends.push_back(end); };
        auto stream = client->request(
            {.url = QUrl(url), .headers = {{"content-type", "application/proto"}}, .body = std::move(body)},
            std::move(handler));
        if (handle) *handle = stream;
        return recorded;
    }

    // Holds every request instead of answering it.
    std::vector<Request> holdRequests() {
        server.onRequest = [this](const Request &r) { held.push_back(r); };
        return {};
    }

    async::FakeScheduler scheduler;
    InProcessHttp2Server server{scheduler};
    std::optional<Http2Client> client;
    std::vector<Request> held;
};

TEST_F(Http2ClientTest, CompletesAUnaryExchangeWithHeadersBodyAndTrailers) {
    server.onRequest = [this](const Request &r) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, "/svc/Method");
        EXPECT_EQ(r.authority, "api.test:8080");
        EXPECT_EQ(r.body, "hello");
        server.respond(r, 200, {{"content-type", "application/proto"}}, "world", {{"grpc-status", "0"}});
    };
    auto call = start();
    scheduler.flushMicrotasks();
    ASSERT_TRUE(call->ended());
    EXPECT_EQ(call->status, 200);
    EXPECT_EQ(call->headers, (Http2Headers{{"content-type", "application/proto"}}));
    EXPECT_EQ(call->body, "world");
    EXPECT_EQ(call->trailers, (Http2Headers{{"grpc-status", "0"}}));
    EXPECT_EQ(call->end().kind, Http2StreamEndKind::completed);
    EXPECT_EQ(call->ends.size(), 1u);
}

TEST_F(Http2ClientTest, SharesOneConnectionPerOrigin) {
    std::vector<std::shared_ptr<Recorded>> calls;
    for (int i = 0; i < 20; ++i) calls.push_back(start());
    calls.push_back(start(QStringLiteral("http://other.test:8080/svc/Method")));
    scheduler.flushMicrotasks();
    for (const auto &call : calls) EXPECT_EQ(call->end().kind, Http2StreamEndKind::completed);
    EXPECT_EQ(server.sessionCount(), 2);
    EXPECT_EQ(server.requestsReceived(), 21);
}

TEST_F(Http2ClientTest, NeverOpensMoreStreamsThanTheServerAllows) {
    server.setMaxConcurrentStreams(2);
    holdRequests();
    std::vector<std::shared_ptr<Recorded>> calls;
    for (int i = 0; i < 5; ++i) calls.push_back(start());
    for (int round = 0; round < 5; ++round) {
        scheduler.flushMicrotasks();
        auto answering = std::move(held);
        held.clear();
        for (const auto &r : answering) server.respond(r, 200, {}, "ok");
    }
    scheduler.flushMicrotasks();
    for (const auto &call : calls) EXPECT_EQ(call->end().kind, Http2StreamEndKind::completed);
    EXPECT_EQ(server.peakOpenStreams(), 2);
}

// --- keep-alive, on virtual time ---

TEST_F(Http2ClientTest, PingsTwelveSecondsAfterTheConnectionOpensAndEveryTwelveSecondsAfter) {
    holdRequests();
    auto call = start();
    scheduler.flushMicrotasks();
    scheduler.advance(12s - 1us);
    EXPECT_EQ(server.pingsReceived(0), 0);
    scheduler.advance(1us);
    EXPECT_EQ(server.pingsReceived(0), 1);
    scheduler.advance(12s);
    EXPECT_EQ(server.pingsReceived(0), 2);
    server.respond(held.at(0), 200, {}, "ok");  // with no stream the PINGs go on
    scheduler.advance(12s);
    EXPECT_EQ(server.pingsReceived(0), 3);
    EXPECT_FALSE(server.clientClosed(0));
}

TEST_F(Http2ClientTest, AnUnansweredPingEndsTheConnectionFiveSecondsAfterItWasSent) {
    holdRequests();
    auto call = start();
    scheduler.advance(12s);
    ASSERT_EQ(server.pingsReceived(0), 1);  // acknowledged
    server.blackHole(0);
    scheduler.advance(12s);  // this PING is never answered
    scheduler.advance(5s - 1us);
    EXPECT_FALSE(call->ended());
    scheduler.advance(1us);
    ASSERT_TRUE(call->ended());
    EXPECT_EQ(call->end().kind, Http2StreamEndKind::connectionLost);
    EXPECT_FALSE(call->end().notProcessed);
    EXPECT_EQ(call->end().text(), QStringLiteral("connection lost: PING time-out"));
    EXPECT_TRUE(server.clientClosed(0));

    server.onRequest = nullptr;
    auto next = start();
    scheduler.flushMicrotasks();
    EXPECT_EQ(server.sessionCount(), 2);
    EXPECT_EQ(next->end().kind, Http2StreamEndKind::completed);
}

TEST_F(Http2ClientTest, ClosesSeventyFiveSecondsAfterTheLastStreamEndedAndPingsDoNotCount) {
    auto first = start();
    scheduler.flushMicrotasks();
    ASSERT_EQ(first->end().kind, Http2StreamEndKind::completed);
    scheduler.advance(74s);
    auto second = start();  // postpones the idle close
    scheduler.flushMicrotasks();
    ASSERT_EQ(second->end().kind, Http2StreamEndKind::completed);
    scheduler.advance(75s - 1us);
    EXPECT_GT(server.pingsReceived(0), 6);
    EXPECT_TRUE(server.goawaysReceived(0).empty());
    EXPECT_FALSE(server.clientClosed(0));
    scheduler.advance(1us);
    EXPECT_EQ(server.goawaysReceived(0), std::vector<std::uint32_t>{NGHTTP2_NO_ERROR});
    EXPECT_TRUE(server.clientClosed(0));
    EXPECT_EQ(client->connectionCount(), 0);
}

// --- endings ---

struct EndingCase {
    const char *name;
    std::function<void(Http2ClientTest &, InProcessHttp2Server &, std::vector<Request> &)> act;
    Http2StreamEndKind kind;
    std::uint32_t code;
    bool sentence;
};

TEST_F(Http2ClientTest, EveryWayAStreamEndsIsReportedOnceWithItsVerdict) {
    // Each case starts from one stream on a connection that is up, its request held by the server.
    const std::vector<EndingCase> cases{
        {"completed", [](auto &, auto &s, auto &h) { s.respond(h.at(0), 200, {}, "ok"); },
         Http2StreamEndKind::completed, 0, false},
        {"reset REFUSED_STREAM", [](auto &, auto &s, auto &h) { s.reset(h.at(0), NGHTTP2_REFUSED_STREAM); },
         Http2StreamEndKind::reset, NGHTTP2_REFUSED_STREAM, false},
        {"reset CANCEL", [](auto &, auto &s, auto &h) { s.reset(h.at(0), NGHTTP2_CANCEL); },
         Http2StreamEndKind::reset, NGHTTP2_CANCEL, false},
        {"reset INTERNAL_ERROR", [](auto &, auto &s, auto &h) { s.reset(h.at(0), NGHTTP2_INTERNAL_ERROR); },
         Http2StreamEndKind::reset, NGHTTP2_INTERNAL_ERROR, false},
        {"GOAWAY below the stream", [](auto &, auto &s, auto &) { s.goaway(0, 0, NGHTTP2_NO_ERROR); },
         Http2StreamEndKind::refusedByGoaway, NGHTTP2_NO_ERROR, true},
        {"GOAWAY at the stream, then lost",
         [](auto &, auto &s, auto &) {
             s.goaway(0, 1, NGHTTP2_NO_ERROR);
             s.dropConnection(0, QStringLiteral("Connection reset by peer"));
         },
         Http2StreamEndKind::connectionLost, 0, false},
        {"sent, then connection lost",
         [](auto &, auto &s, auto &) { s.dropConnection(0, QStringLiteral("Connection reset by peer")); },
         Http2StreamEndKind::connectionLost, 0, false},
    };
    for (const EndingCase &c : cases) {
        SCOPED_TRACE(c.name);
        async::FakeScheduler scheduler;
        InProcessHttp2Server server(scheduler);
        std::vector<Request> held;
        server.onRequest = [&](const Request &r) { held.push_back(r); };
        auto client = createKeepAliveHttp2Client(scheduler, {.channelFactory = server.channelFactory()});
        std::vector<Http2StreamEnd> ends;
        client.request({.url = QUrl("http://api.test/svc/M"), .body = "x"},
                       {.onEnd = [&](const Http2StreamEnd &end) { ends.push_back(end); }});
        scheduler.flushMicrotasks();
        ASSERT_EQ(held.size(), 1u);
        c.act(*this, server, held);
        scheduler.flushMicrotasks();
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].kind, c.kind);
        EXPECT_EQ(ends[0].errorCode, c.code);
        EXPECT_EQ(ends[0].notProcessed, c.sentence);
        EXPECT_EQ(ends[0].text().contains(QString::fromLatin1(notProcessedSentence)), c.sentence)
            << ends[0].text().toStdString();
    }
}

TEST_F(Http2ClientTest, AStreamQueuedBehindTheServersLimitIsNotProcessedWhenTheConnectionDrops) {
    server.setMaxConcurrentStreams(1);
    holdRequests();
    auto first = start();
    scheduler.flushMicrotasks();
    auto queued = start();
    scheduler.flushMicrotasks();
    ASSERT_EQ(held.size(), 1u);
    server.dropConnection(0, QStringLiteral("Connection reset by peer"));
    scheduler.flushMicrotasks();
    EXPECT_EQ(first->end().kind, Http2StreamEndKind::connectionLost);
    EXPECT_FALSE(first->end().notProcessed);
    EXPECT_EQ(queued->end().kind, Http2StreamEndKind::neverSent);
    EXPECT_TRUE(queued->end().notProcessed);
    EXPECT_THAT(queued->end().text().toStdString(),
                ::testing::HasSubstr("This stream was not processed and can therefore be retried"));
}

TEST_F(Http2ClientTest, AGoawayBelowASecondStreamLetsTheFirstCompleteAndTheNextGoesToANewConnection) {
    server.onRequest = [this](const Request &r) {
        held.push_back(r);
        if (r.streamId == 3) {
            server.goaway(r.session, 1, NGHTTP2_NO_ERROR);
            server.respond(held.at(0), 200, {}, "first");
        }
    };
    auto first = start();
    scheduler.flushMicrotasks();
    auto second = start();
    scheduler.flushMicrotasks();
    EXPECT_EQ(first->end().kind, Http2StreamEndKind::completed);
    EXPECT_EQ(first->body, "first");
    EXPECT_EQ(second->end().kind, Http2StreamEndKind::refusedByGoaway);
    EXPECT_TRUE(second->end().notProcessed);

    server.onRequest = nullptr;
    auto third = start();
    scheduler.flushMicrotasks();
    EXPECT_EQ(third->end().kind, Http2StreamEndKind::completed);
    EXPECT_EQ(server.sessionCount(), 2);
}

TEST_F(Http2ClientTest, ARefusedConnectionFailsItsStreamsWithoutTheSentence) {
    server.setRefuseConnections(true);
    auto call = start();
    scheduler.flushMicrotasks();
    EXPECT_EQ(call->end().kind, Http2StreamEndKind::connectionLost);
    EXPECT_FALSE(call->end().notProcessed);
    EXPECT_EQ(call->end().text(), QStringLiteral("connection lost: Connection refused"));
}

TEST_F(Http2ClientTest, AConnectionNotUpInTenSecondsFailsAndItsStreamsWereNotProcessed) {
    server.setStallConnections(true);
    auto first = start();
    scheduler.advance(4s);
    auto joined = start();
    scheduler.advance(6s - 1us);
    EXPECT_FALSE(first->ended());
    EXPECT_FALSE(joined->ended());
    scheduler.advance(1us);
    for (const auto &call : {first, joined}) {
        ASSERT_TRUE(call->ended());
        EXPECT_EQ(call->end().kind, Http2StreamEndKind::neverSent);
        EXPECT_TRUE(call->end().notProcessed);
        EXPECT_THAT(call->end().text().toStdString(),
                    ::testing::HasSubstr("did not come up within 10000 ms"));
    }
    scheduler.flushMicrotasks();
    EXPECT_EQ(client->connectionCount(), 0);
    // The next request gets a connection of its own, which comes up.
    server.setStallConnections(false);
    auto retried = start();
    scheduler.flushMicrotasks();
    EXPECT_EQ(retried->end().kind, Http2StreamEndKind::completed);
    EXPECT_EQ(server.sessionCount(), 2);
}

TEST_F(Http2ClientTest, AdvertisesAndEnforcesAHeaderListOf64KiBForHeadersAndTrailers) {
    struct Case {
        const char *name;
        int fields;  // of "x-a: v", 36 bytes each as HTTP/2 counts them
        bool asTrailers;
        bool fails;
    };
    const std::vector<Case> cases{
        {"headers just within", 1800, false, false},
        {"headers over", 1900, false, true},
        {"trailers over", 1900, true, true},
        // Last: nghttp2 may also end the connection for so many CONTINUATION frames.
        {"a flood of one-byte references", 200000, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Http2Headers many(static_cast<std::size_t>(c.fields), Http2Header{"x-a", "v"});
        server.onRequest = [&](const Request &r) {
            if (c.asTrailers)
                server.respond(r, 200, {}, "body", many);
            else
                server.respond(r, 200, many, "body");
        };
        auto call = start();
        scheduler.flushMicrotasks();
        ASSERT_TRUE(call->ended());
        if (c.fails) {
            EXPECT_EQ(call->end().kind, Http2StreamEndKind::streamError);
            EXPECT_THAT(call->end().text().toStdString(),
                        ::testing::HasSubstr("response headers exceed 65536 bytes"));
            EXPECT_LE(call->headers.size() + call->trailers.size(), 1900u);
        } else {
            EXPECT_EQ(call->end().kind, Http2StreamEndKind::completed) << call->end().text().toStdString();
            EXPECT_EQ(call->headers.size(), many.size());
        }
        EXPECT_EQ(call->ends.size(), 1u);
    }
    EXPECT_EQ(server.clientSetting(0, NGHTTP2_SETTINGS_MAX_HEADER_LIST_SIZE), 65536u);
}

TEST_F(Http2ClientTest, AConnectionCarriesOnAfterAStreamWhoseHeadersWereTooLarge) {
    bool tooMany = true;
    server.onRequest = [&](const Request &r) {
        server.respond(r, 200, Http2Headers(tooMany ? 1900 : 1, Http2Header{"x-a", "v"}), "body");
        tooMany = false;
    };
    auto over = start();
    scheduler.flushMicrotasks();
    auto after = start();
    scheduler.flushMicrotasks();
    EXPECT_EQ(over->end().kind, Http2StreamEndKind::streamError);
    EXPECT_EQ(after->end().kind, Http2StreamEndKind::completed) << after->end().text().toStdString();
    EXPECT_EQ(server.sessionCount(), 1);
}

TEST_F(Http2ClientTest, AnAnswerBeforeTheBodyWasReadEndsTheCallWithThatAnswer) {
    // The server opens a 16 KiB window and never more; our 1 MiB body cannot leave.
    server.setInitialWindowSize(16 * 1024);
    server.onRequestHeaders = [this](const Request &r) {
        server.respond(r, 413, {{"content-type", "application/json"}}, R"({"code":"resource_exhausted"})");
    };
    server.onRequest = [](const Request &) { ADD_FAILURE() << "the body cannot have arrived whole"; };
    auto call = start(QStringLiteral("http://api.test:8080/svc/Import"), QByteArray(1 << 20, 'b'));
    scheduler.flushMicrotasks();
    ASSERT_TRUE(call->ended());
    EXPECT_EQ(call->end().kind, Http2StreamEndKind::completed);
    EXPECT_EQ(call->status, 413);
    EXPECT_EQ(call->body, R"({"code":"resource_exhausted"})");
    EXPECT_EQ(call->ends.size(), 1u);
    const auto resets = server.resetsReceived(0);
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0].second, static_cast<std::uint32_t>(NGHTTP2_NO_ERROR));
}

TEST_F(Http2ClientTest, RequestsBeyondTheQueueBehindTheServersLimitFailAtOnceNamingIt) {
    struct Case {
        const char *name;
        int waiting;
        qsizetype bodyBytes;  // of each waiting request
        qsizetype lastBytes;  // of the one more
        bool refused;
    };
    const std::vector<Case> cases{
        {"256 wait, one more is refused", 256, 5, 5, true},
        {"255 wait, one more may", 255, 5, 5, false},
        {"32 MiB of bodies wait, one more byte is refused", 2, 16 << 20, 1, true},
        {"one large body may always wait", 0, 0, 40 << 20, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InProcessHttp2Server limited(scheduler);
        limited.setMaxConcurrentStreams(2);
        std::vector<Request> answered;
        limited.onRequest = [&](const Request &r) { answered.push_back(r); };
        auto own = createKeepAliveHttp2Client(scheduler, {.channelFactory = limited.channelFactory()});
        auto send = [&](qsizetype bytes) {
            auto recorded = std::make_shared<Recorded>();
            own.request(
                {.url = QUrl(QStringLiteral("http://api.test/svc/M")), .body = QByteArray(bytes, 'b')},
                {.onEnd = [recorded](const Http2StreamEnd &end) { recorded->ends.push_back(end); }});
            return recorded;
        };
        std::vector<std::shared_ptr<Recorded>> calls{send(5), send(5)};  // the two the server takes
        scheduler.flushMicrotasks();
        for (int i = 0; i < c.waiting; ++i) calls.push_back(send(c.bodyBytes));
        auto last = send(c.lastBytes);
        scheduler.flushMicrotasks();
        for (const auto &call : calls) EXPECT_FALSE(call->ended());
        EXPECT_EQ(last->ended(), c.refused);
        if (c.refused) {
            EXPECT_EQ(last->end().kind, Http2StreamEndKind::neverSent);
            EXPECT_FALSE(last->end().notProcessed);
            EXPECT_THAT(last->end().text().toStdString(),
                        ::testing::HasSubstr("wait for the server's limit of 2 concurrent streams"));
        }
    }
}

TEST_F(Http2ClientTest, RefusesSchemesOtherThanHttpAndHttpsOnTheNextMicrotask) {
    auto call = start(QStringLiteral("ftp://api.test/svc/M"));
    EXPECT_FALSE(call->ended());
    scheduler.flushMicrotasks();
    EXPECT_EQ(call->end().kind, Http2StreamEndKind::connectionLost);
    EXPECT_FALSE(call->end().notProcessed);
    EXPECT_EQ(server.sessionCount(), 0);
}

TEST_F(Http2ClientTest, ACancelledStreamIsResetWithCancelAndEndsOnce) {
    holdRequests();
    Http2StreamHandle handle;
    auto call = start(QStringLiteral("http://api.test/svc/M"), "x", &handle);
    scheduler.flushMicrotasks();
    handle.cancel();
    handle.cancel();
    EXPECT_FALSE(call->ended());  // not inside cancel()
    scheduler.flushMicrotasks();
    ASSERT_EQ(call->ends.size(), 1u);
    EXPECT_EQ(call->end().kind, Http2StreamEndKind::cancelled);
    EXPECT_EQ(server.resetsReceived(0),
              (std::vector<std::pair<std::int32_t, std::uint32_t>>{{1, NGHTTP2_CANCEL}}));
    server.respond(held.at(0), 200, {}, "late");
    scheduler.flushMicrotasks();
    EXPECT_EQ(call->ends.size(), 1u);
    EXPECT_TRUE(call->body.isEmpty());
}

TEST_F(Http2ClientTest, AStreamCancelledInsideItsOwnDataCallbackGetsNoMoreData) {
    holdRequests();
    auto handle = std::make_shared<Http2StreamHandle>();
    std::vector<QByteArray> chunks;
    std::vector<Http2StreamEnd> ends;
    *handle = client->request({.url = QUrl("http://api.test/svc/Watch"), .body = "x"},
                              {.onData =
                                   [&, handle](QByteArrayView chunk) {
                                       chunks.push_back(chunk.toByteArray());
                                       handle->cancel();
                                   },
                               .onEnd = [&](const Http2StreamEnd &end) { ends.push_back(end); }});
    scheduler.flushMicrotasks();
    server.respondOpen(held.at(0), 200, "one");
    scheduler.flushMicrotasks();
    server.sendData(held.at(0), "two", false);
    scheduler.flushMicrotasks();
    EXPECT_EQ(chunks, std::vector<QByteArray>{"one"});
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].kind, Http2StreamEndKind::cancelled);
}

TEST_F(Http2ClientTest, ReleaseClosesAnIdleConnectionAtOnceAndABusyOneWhenItsStreamEnds) {
    holdRequests();
    auto busy = start();
    auto idle = start(QStringLiteral("http://other.test/svc/M"));
    scheduler.flushMicrotasks();
    server.respond(held.at(1), 200, {}, "ok");
    scheduler.flushMicrotasks();
    ASSERT_TRUE(idle->ended());

    client.reset();  // the owner lets go
    scheduler.flushMicrotasks();
    EXPECT_EQ(server.goawaysReceived(1), std::vector<std::uint32_t>{NGHTTP2_NO_ERROR});
    EXPECT_TRUE(server.clientClosed(1));
    EXPECT_FALSE(server.clientClosed(0));
    scheduler.advance(12s);
    EXPECT_EQ(server.pingsReceived(0), 1);  // the busy one keeps its keep-alive
    EXPECT_FALSE(busy->ended());

    server.respond(held.at(0), 200, {}, "ok");
    scheduler.flushMicrotasks();
    EXPECT_EQ(busy->end().kind, Http2StreamEndKind::completed);
    EXPECT_EQ(server.goawaysReceived(0), std::vector<std::uint32_t>{NGHTTP2_NO_ERROR});
    EXPECT_TRUE(server.clientClosed(0));
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

// The in-process channel as a socket whose peer has stopped reading once `stalled` is set: what the
// client writes from then on stays pending, above any high-water mark.
struct StalledPeer {
    bool stalled = false;
    qint64 pending = 0;
    bool closed = false;
    bool aborted = false;
};

class StallingChannel final : public Http2ByteChannel {
public:
    StallingChannel(std::unique_ptr<Http2ByteChannel> inner, std::shared_ptr<StalledPeer> peer)
        : inner_(std::move(inner)), peer_(std::move(peer)) {}
    void open(Events events) override { inner_->open(std::move(events)); }
    void write(QByteArrayView bytes) override {
        if (peer_->stalled) {
            peer_->pending += bytes.size();
        } else {
            inner_->write(bytes);
        }
    }
    qint64 pendingBytes() const override {
        return peer_->stalled ? std::max<qint64>(peer_->pending, 1 << 20) : 0;
    }
    void close() override {
        peer_->closed = true;
        inner_->close();
    }
    void abort() override {
        peer_->aborted = true;
        inner_->abort();
    }

private:
    std::unique_ptr<Http2ByteChannel> inner_;
    std::shared_ptr<StalledPeer> peer_;
};

TEST_F(Http2ClientTest, AReleasedConnectionWhosePeerStoppedReadingIsAbortedOnePingTimeOutLater) {
    auto peer = std::make_shared<StalledPeer>();
    client.emplace(createKeepAliveHttp2Client(
        scheduler,
        {.channelFactory = [this, peer](const Http2Origin &origin) -> std::unique_ptr<Http2ByteChannel> {
            return std::make_unique<StallingChannel>(server.channelFactory()(origin), peer);
        }}));
    holdRequests();
    Http2StreamHandle handle;
    auto call = start(QStringLiteral("http://api.test/svc/Upload"), "x", &handle);
    scheduler.flushMicrotasks();
    ASSERT_EQ(held.size(), 1u);
    peer->stalled = true;
    handle.cancel();  // its RST_STREAM and then the GOAWAY stay behind the full socket
    client.reset();
    scheduler.flushMicrotasks();
    EXPECT_EQ(call->end().kind, Http2StreamEndKind::cancelled);
    scheduler.advance(4999ms);
    EXPECT_FALSE(peer->aborted);
    EXPECT_FALSE(peer->closed);
    scheduler.advance(1ms);
    EXPECT_TRUE(peer->aborted);
    scheduler.flushMicrotasks();
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

TEST_F(Http2ClientTest, DroppingTheClientInsideAStreamCallbackStillEndsEveryStreamOnce) {
    holdRequests();
    auto a = std::make_shared<Recorded>();
    auto b = start();
    client->request({.url = QUrl("http://api.test/svc/M"), .body = "x"},
                    {.onHeaders = [&](int, const Http2Headers &) { client.reset(); },
                     .onEnd = [a](const Http2StreamEnd &end) { a->ends.push_back(end); }});
    scheduler.flushMicrotasks();
    ASSERT_EQ(held.size(), 2u);
    server.respond(held.at(1), 200, {}, "ok");
    scheduler.flushMicrotasks();
    EXPECT_FALSE(client.has_value());
    ASSERT_EQ(a->ends.size(), 1u);
    EXPECT_EQ(a->end().kind, Http2StreamEndKind::completed);
    EXPECT_FALSE(b->ended());
    server.dropConnection(0, QStringLiteral("gone"));
    scheduler.flushMicrotasks();
    ASSERT_EQ(b->ends.size(), 1u);
    EXPECT_EQ(b->end().kind, Http2StreamEndKind::connectionLost);
}

TEST_F(Http2ClientTest, ALargeBodyCrossesBothWays) {
    const QByteArray big(12 << 20, 'z');
    server.onRequest = [&](const Request &r) {
        EXPECT_EQ(r.body.size(), big.size());
        server.respond(r, 200, {}, big);
    };
    auto call = start(QStringLiteral("http://api.test/svc/Big"), big);
    scheduler.flushMicrotasks();
    ASSERT_TRUE(call->ended());
    EXPECT_EQ(call->end().kind, Http2StreamEndKind::completed);
    EXPECT_EQ(call->body.size(), big.size());
}

}  // namespace
}  // namespace vexo::api
