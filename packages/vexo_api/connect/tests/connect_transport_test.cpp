#include "vexo_api/connect/connect_transport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nghttp2/nghttp2.h>

#include <QtEndian>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"
#include "vexo_api/connect/connect_signals.h"
#include "vexo_api/connect/refused_stream_retry.h"
#include "vexo_api/http2/testing/in_process_http2_server.h"

namespace vexo::api {
namespace {

using namespace std::chrono_literals;
using testing::InProcessHttp2Server;
using Request = InProcessHttp2Server::Request;

QByteArray envelope(QByteArray payload, char flags = 0) {
    QByteArray out(5, '\0');
    out[0] = flags;
    qToBigEndian<quint32>(static_cast<quint32>(payload.size()), out.data() + 1);
    return out + payload;
}
QByteArray endStream(QByteArray json = "{}") {
    return envelope(std::move(json), 0x02);
}

const Http2Headers protoHeaders{{"content-type", "application/proto"}};
const Http2Headers streamHeaders{{"content-type", "application/connect+proto"}};

QByteArray header(const Http2Headers &headers, const char *name) {
    for (const auto &h : headers) {
        if (h.name == name) return h.value;
    }
    return {};
}

ConnectException connectError(const async::Future<QByteArray> &future) {
    try {
        std::rethrow_exception(future.error().exception);
    } catch (const ConnectException &e) {
        return e;
    } catch (...) {
        ADD_FAILURE() << "not a ConnectException: "
                      << async::errorText(std::current_exception()).toStdString();
        return ConnectException(ConnectCode::unknown, "");
    }
}

struct StreamRecord {
    std::vector<QByteArray> messages;
    std::optional<ConnectException> error;
    bool done = false;
    std::vector<std::string> order;
    async::StreamSubscription subscription;
};

class ConnectTransportTest : public ::testing::Test {
protected:
    std::shared_ptr<ConnectTransport> transport(std::vector<ConnectInterceptor> interceptors = {},
                                                qint64 maxMessageBytes = 64LL << 20) {
        ConnectTransportOptions options;
        options.maxMessageBytes = maxMessageBytes;
        options.http2.channelFactory = server.channelFactory();
        return createVexoApiTransport(scheduler, QUrl("http://api.test/api/"), std::move(interceptors),
                                      options);
    }

    std::shared_ptr<StreamRecord> listen(async::Stream<QByteArray> stream) {
        auto record = std::make_shared<StreamRecord>();
        record->subscription = stream.listen(
            [record](const QByteArray &m) {
                record->messages.push_back(m);
                record->order.push_back("message");
            },
            [record](const async::AsyncError &e) {
                try {
                    std::rethrow_exception(e.exception);
                } catch (const ConnectException &c) {
                    record->error = c;
                } catch (...) {
                }
            },
            [record] { record->done = true; });
        return record;
    }

    void hold() {
        server.onRequest = [this](const Request &r) { held.push_back(r); };
    }

    async::FakeScheduler scheduler;
    InProcessHttp2Server server{scheduler};
    std::vector<Request> held;
};

TEST_F(ConnectTransportTest, AUnaryCallPostsTheMessageWithTheConnectHeadersAndAnswersTheResponse) {
    std::optional<Request> seen;
    server.onRequest = [&](const Request &r) {
        seen = r;
        server.respond(r, 200, protoHeaders, "response");
    };
    auto result = transport()->unary("/vexo.v1alpha6.OperatorService/GetInfo", "request");
    scheduler.flushMicrotasks();
    EXPECT_THAT(result, async::testing::CompletesWith(QByteArray("response")));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->method, "POST");
    EXPECT_EQ(seen->path, "/api/vexo.v1alpha6.OperatorService/GetInfo");
    EXPECT_EQ(seen->body, "request");
    EXPECT_EQ(header(seen->headers, "content-type"), "application/proto");
    EXPECT_EQ(header(seen->headers, "connect-protocol-version"), "1");
    EXPECT_TRUE(header(seen->headers, "user-agent").startsWith("vexo/"));
    EXPECT_TRUE(header(seen->headers, "connect-timeout-ms").isEmpty());
}

TEST_F(ConnectTransportTest, LargeAnswersOnManyStreamsArriveWholeWhetherOrNotEarlierOnesAreStillHeld) {
    hold();
    auto t = transport();
    std::vector<async::Future<QByteArray>> calls;
    for (int i = 0; i < 4; ++i) calls.push_back(t->unary("/svc/Large", "x"));
    scheduler.flushMicrotasks();
    ASSERT_EQ(held.size(), 4u);
    const auto body = [](char fill) { return QByteArray(600 * 1024, fill); };
    // The first answer stays with its caller while the second arrives; the second is dropped before
    // the third, whose storage may then be the second's.
    server.respond(held[0], 200, protoHeaders, body('a'));
    scheduler.flushMicrotasks();
    const QByteArray first = calls[0].value();
    server.respond(held[1], 200, protoHeaders, body('b'));
    scheduler.flushMicrotasks();
    EXPECT_EQ(calls[1].value(), body('b'));
    calls[1] = {};
    server.respond(held[2], 200, protoHeaders, body('c'));
    server.respond(held[3], 200, protoHeaders, "small");
    scheduler.flushMicrotasks();
    EXPECT_EQ(calls[2].value(), body('c'));
    EXPECT_EQ(calls[3].value(), "small");
    EXPECT_EQ(first, body('a'));
}

TEST_F(ConnectTransportTest, UnaryFailuresCarryTheCodeOfTheirResponse) {
    struct Case {
        int status;
        Http2Headers headers;
        QByteArray body;
        ConnectCode code;
        const char *message;
    };
    const Http2Headers json{{"content-type", "application/json"}};
    const Http2Headers text{{"content-type", "text/plain"}};
    const std::vector<Case> cases{
        {400, text, "nope", ConnectCode::internal, "HTTP 400"},
        {401, text, "nope", ConnectCode::unauthenticated, "HTTP 401"},
        {403, text, "nope", ConnectCode::permissionDenied, "HTTP 403"},
        {404, {}, "", ConnectCode::unimplemented, "HTTP 404"},
        {429, text, "", ConnectCode::unavailable, "HTTP 429"},
        {500, text, "", ConnectCode::unknown, "HTTP 500"},
        {502, text, "", ConnectCode::unavailable, "HTTP 502"},
        {503, text, "", ConnectCode::unavailable, "HTTP 503"},
        {504, text, "", ConnectCode::unavailable, "HTTP 504"},
        {409, json, R"({"code":"already_exists","message":"Duplicate user id."})", ConnectCode::alreadyExists,
         "Duplicate user id."},
        {400, json, "{not json", ConnectCode::internal, "HTTP 400"},
        {200, text, "x", ConnectCode::unknown,
         "The response has the content type \"text/plain\", not application/proto."},
        {200,
         {{"content-type", "application/proto"}, {"content-encoding", "gzip"}},
         "x",
         ConnectCode::unknown,
         "The server sent a compressed response, which was not asked for."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        SCOPED_TRACE(c.body.toStdString());
        server.onRequest = [&](const Request &r) { server.respond(r, c.status, c.headers, c.body); };
        auto result = transport()->unary("/svc/M", "x");
        scheduler.flushMicrotasks();
        ASSERT_TRUE(result.hasError());
        const ConnectException error = connectError(result);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
    }
}

TEST_F(ConnectTransportTest, AConnectErrorKeepsItsDetailsAndMetadata) {
    server.onRequest = [&](const Request &r) {
        server.respond(
            r, 412, {{"content-type", "application/json"}, {"x-trace", "t1"}},
            R"({"code":"failed_precondition","message":"Queue is paused.","details":[{"type":"vexo.Why","value":"AQI"}]})");
    };
    auto result = transport()->unary("/svc/M", "x");
    scheduler.flushMicrotasks();
    const ConnectException error = connectError(result);
    EXPECT_EQ(error.toString(), QStringLiteral("[failed_precondition] Queue is paused."));
    EXPECT_EQ(error.details(), (std::vector<ConnectErrorDetail>{{"vexo.Why", QByteArray("\x01\x02")}}));
    EXPECT_EQ(header(error.metadata(), "x-trace"), "t1");
}

TEST_F(ConnectTransportTest, AStreamResetByTheServerMapsByItsHttp2Code) {
    struct Case {
        std::uint32_t code;
        ConnectCode connect;
    };
    const std::vector<Case> cases{
        {NGHTTP2_PROTOCOL_ERROR, ConnectCode::internal},
        {NGHTTP2_INTERNAL_ERROR, ConnectCode::internal},
        {NGHTTP2_FLOW_CONTROL_ERROR, ConnectCode::internal},
        {NGHTTP2_SETTINGS_TIMEOUT, ConnectCode::internal},
        {NGHTTP2_FRAME_SIZE_ERROR, ConnectCode::internal},
        {NGHTTP2_COMPRESSION_ERROR, ConnectCode::internal},
        {NGHTTP2_CONNECT_ERROR, ConnectCode::internal},
        {NGHTTP2_REFUSED_STREAM, ConnectCode::unavailable},
        {NGHTTP2_CANCEL, ConnectCode::canceled},
        {NGHTTP2_ENHANCE_YOUR_CALM, ConnectCode::resourceExhausted},
        {NGHTTP2_INADEQUATE_SECURITY, ConnectCode::permissionDenied},
        {NGHTTP2_HTTP_1_1_REQUIRED, ConnectCode::permissionDenied},
        {NGHTTP2_NO_ERROR, ConnectCode::unknown},
        {NGHTTP2_STREAM_CLOSED, ConnectCode::unknown},
        {0x42, ConnectCode::unknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        server.onRequest = [&](const Request &r) {
            server.respondOpen(r, 200, {}, streamHeaders);
            server.reset(r, c.code);
        };
        auto stream = listen(transport()->serverStream("/svc/Watch", "x"));
        scheduler.flushMicrotasks();
        ASSERT_TRUE(stream->error) << "ended without an error";
        EXPECT_EQ(stream->error->code(), c.connect);
        EXPECT_FALSE(isRetryableRefusedStream(std::make_exception_ptr(*stream->error)));
    }
}

TEST_F(ConnectTransportTest, AServerStreamGivesHeadersFirstThenMessagesThenItsEnd) {
    hold();
    std::vector<std::string> order;
    auto record = std::make_shared<StreamRecord>();
    ConnectCallOptions options;
    options.onHeaders = [&](const Http2Headers &headers) {
        order.push_back("headers:" + header(headers, "x-server").toStdString());
    };
    auto subscription =
        transport()
            ->serverStream("/svc/Watch", "x", std::move(options))
            .listen([&](const QByteArray &m) { order.push_back("message:" + m.toStdString()); }, nullptr,
                    [&] { order.push_back("done"); });
    scheduler.flushMicrotasks();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].body, envelope("x"));
    EXPECT_EQ(header(held[0].headers, "content-type"), "application/connect+proto");
    server.respondOpen(held[0], 200, {},
                       {{"content-type", "application/connect+proto"}, {"x-server", "node"}});
    scheduler.flushMicrotasks();
    EXPECT_EQ(order, (std::vector<std::string>{"headers:node"}));
    // One message cut across two chunks, then the end.
    const QByteArray first = envelope("one");
    server.sendData(held[0], first.left(3), false);
    scheduler.flushMicrotasks();
    server.sendData(held[0], first.mid(3) + envelope("two") + endStream(R"({"metadata":{"x-count":["2"]}})"),
                    true);
    scheduler.flushMicrotasks();
    EXPECT_EQ(order, (std::vector<std::string>{"headers:node", "message:one", "message:two", "done"}));
}

TEST_F(ConnectTransportTest, AServerStreamFailsOnTheErrorOfItsEndOrOnAMalformedEnd) {
    struct Case {
        const char *name;
        QByteArray body;
        ConnectCode code;
        const char *message;
        std::size_t messages;
    };
    const std::vector<Case> cases{
        {"error after two",
         envelope("a") + envelope("b") +
             endStream(R"({"error":{"code":"unavailable","message":"Restarting."}})"),
         ConnectCode::unavailable, "Restarting.", 2},
        {"no end-stream message", envelope("a"), ConnectCode::unknown,
         "The stream ended without its end-stream message.", 1},
        {"cut inside a message", envelope("abcdef").left(7), ConnectCode::unknown,
         "The stream ended inside a message.", 0},
        {"end-stream not JSON", endStream("{nope"), ConnectCode::unknown,
         "The end-stream message is not valid JSON.", 0},
        {"compressed envelope", envelope("a", 0x01), ConnectCode::unknown,
         "The server sent a compressed message, which was not asked for.", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.onRequest = [&](const Request &r) { server.respond(r, 200, streamHeaders, c.body); };
        auto stream = listen(transport()->serverStream("/svc/Watch", "x"));
        scheduler.flushMicrotasks();
        ASSERT_TRUE(stream->error);
        EXPECT_EQ(stream->error->code(), c.code);
        EXPECT_EQ(stream->error->message(), QString::fromUtf8(c.message));
        EXPECT_EQ(stream->messages.size(), c.messages);
        EXPECT_TRUE(stream->done);
    }
}

TEST_F(ConnectTransportTest, ResponsesAboveTheLimitFailBeforeTheMemoryIsTaken) {
    server.onRequest = [&](const Request &r) {
        if (r.path.endsWith("/Unary"))
            server.respond(r, 200, protoHeaders, QByteArray(2048, 'x'));
        else
            server.respondOpen(r, 200, QByteArray("\x00\xff\xff\xff\xff", 5), streamHeaders);
    };
    auto t = transport({}, 1024);
    auto unary = t->unary("/svc/Unary", "x");
    auto stream = listen(t->serverStream("/svc/Watch", "x"));
    scheduler.flushMicrotasks();
    EXPECT_EQ(connectError(unary).message(),
              QStringLiteral("The response message of 2048 bytes exceeds the limit of 1024 bytes."));
    ASSERT_TRUE(stream->error);
    EXPECT_EQ(stream->error->code(), ConnectCode::unknown);
    EXPECT_EQ(stream->error->message(),
              QStringLiteral("The response message of 4294967295 bytes exceeds the limit of 1024 bytes."));
    EXPECT_EQ(server.resetsReceived(0).size(), 2u);  // both streams stopped
}

TEST_F(ConnectTransportTest, CancellingTheSubscriptionResetsTheStreamAndEndsQuietly) {
    hold();
    auto stream = listen(transport()->serverStream("/svc/Watch", "x"));
    scheduler.flushMicrotasks();
    server.respondOpen(held.at(0), 200, envelope("one"), streamHeaders);
    scheduler.flushMicrotasks();
    ASSERT_EQ(stream->messages.size(), 1u);
    stream->subscription.cancel().ignore();
    scheduler.flushMicrotasks();
    server.sendData(held.at(0), envelope("two"), false);
    scheduler.flushMicrotasks();
    EXPECT_EQ(stream->messages.size(), 1u);
    EXPECT_FALSE(stream->error);
    EXPECT_EQ(server.resetsReceived(0),
              (std::vector<std::pair<std::int32_t, std::uint32_t>>{{1, NGHTTP2_CANCEL}}));
}

TEST_F(ConnectTransportTest, ADeadlineFailsTheCallWithItsTextAndResetsTheStream) {
    hold();
    auto t = transport();
    auto deadline =
        connectDeadlineSignal(scheduler, 200ms, nullptr, QStringLiteral("Directory request timed out."));
    auto unary = t->unary("/svc/Slow", "x", {.signal = deadline});
    auto streamSignal =
        connectDeadlineSignal(scheduler, 200ms, nullptr, QStringLiteral("Watch request timed out."));
    auto stream = listen(t->serverStream("/svc/Watch", "x", {.signal = streamSignal}));
    scheduler.advance(200ms - 1us);
    EXPECT_FALSE(unary.isCompleted());
    scheduler.advance(1us);
    const ConnectException error = connectError(unary);
    EXPECT_EQ(error.code(), ConnectCode::deadlineExceeded);
    EXPECT_EQ(error.message(), QStringLiteral("Directory request timed out."));
    ASSERT_TRUE(stream->error);
    EXPECT_EQ(stream->error->message(), QStringLiteral("Watch request timed out."));
    EXPECT_EQ(server.resetsReceived(0).size(), 2u);
}

// The signal's listener holds the call; a finished call must not hold the signal in return, or a
// signal that never fires would never be freed (the sanitizer tree's leak check shows it).
TEST_F(ConnectTransportTest, AFinishedCallLetsGoOfASignalThatNeverFired) {
    server.onRequest = [&](const Request &r) {
        if (r.path.endsWith("/Watch"))
            server.respond(r, 200, streamHeaders, endStream());
        else
            server.respond(r, 200, protoHeaders, "ok");
    };
    auto t = transport();
    std::weak_ptr<int> alive;
    {
        async::CancellationSignal signal;
        auto token = std::make_shared<int>(0);
        alive = token;
        signal.whenCancelled().then([token] {}).ignore();
        auto unary = t->unary("/svc/M", "x", {.signal = signal});
        auto stream = listen(t->serverStream("/svc/Watch", "x", {.signal = signal}));
        scheduler.flushMicrotasks();
        EXPECT_THAT(unary, async::testing::CompletesWith(QByteArray("ok")));
        EXPECT_TRUE(stream->done);
    }
    EXPECT_TRUE(alive.expired());
}

TEST_F(ConnectTransportTest, InterceptorsRunInOrderBeforeAnythingIsSent) {
    std::vector<std::string> ran;
    auto add = [&](const char *name) -> ConnectInterceptor {
        return connectInterceptorBefore([&, name](std::shared_ptr<ConnectRequest> head) {
            ran.push_back(name);
            head->headers.push_back({"x-" + QByteArray(name), head->procedure.toUtf8()});
            return async::Future<void>::completed();
        });
    };
    std::optional<Request> seen;
    server.onRequest = [&](const Request &r) {
        seen = r;
        server.respond(r, 200, protoHeaders, "ok");
    };
    auto ok = transport({add("first"), add("second")})->unary("/svc/M", "x");
    scheduler.flushMicrotasks();
    EXPECT_THAT(ok, async::testing::CompletesWith(QByteArray("ok")));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    ASSERT_TRUE(seen);
    EXPECT_EQ(header(seen->headers, "x-first"), "/svc/M");
    EXPECT_EQ(header(seen->headers, "x-second"), "/svc/M");

    ConnectInterceptor refuse = connectInterceptorBefore([](std::shared_ptr<ConnectRequest>) {
        return async::Future<void>::failed(
            ConnectException(ConnectCode::unauthenticated, "No access token is available."));
    });
    auto refused = transport({refuse})->unary("/svc/M", "x");
    auto refusedStream = listen(transport({refuse})->serverStream("/svc/W", "x"));
    scheduler.flushMicrotasks();
    EXPECT_EQ(connectError(refused).code(), ConnectCode::unauthenticated);
    ASSERT_TRUE(refusedStream->error);
    EXPECT_EQ(refusedStream->error->message(), QStringLiteral("No access token is available."));
    EXPECT_EQ(server.requestsReceived(), 1);
}

TEST_F(ConnectTransportTest, ACallOnAFiredSignalRunsNoInterceptorAndSendsNothing) {
    int ran = 0;
    ConnectInterceptor count = connectInterceptorBefore([&](std::shared_ptr<ConnectRequest>) {
        ++ran;
        return async::Future<void>::completed();
    });
    async::CancellationSignal signal;
    const ConnectException reason(ConnectCode::aborted, "Closed.");
    signal.cancel(reason);
    auto t = transport({count});
    auto unary = t->unary("/svc/M", "x", {.signal = signal});
    auto stream = listen(t->serverStream("/svc/W", "x", {.signal = signal}));
    scheduler.flushMicrotasks();
    EXPECT_EQ(connectError(unary).toString(), QStringLiteral("[aborted] Closed."));
    ASSERT_TRUE(stream->error);
    EXPECT_EQ(stream->error->code(), ConnectCode::aborted);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(server.sessionCount(), 0);
}

TEST_F(ConnectTransportTest, TheRefusedStreamRetryMakesASecondAttemptOnANewConnection) {
    int attempts = 0;
    server.onRequest = [&](const Request &r) {
        if (r.session == 0)
            server.goaway(0, 0, NGHTTP2_NO_ERROR);
        else
            server.respond(r, 200, protoHeaders, "second");
    };
    auto t = transport();
    auto result = retryRefusedStreamOnce<QByteArray>(scheduler, [&] {
        ++attempts;
        return t->unary("/svc/M", "x");
    });
    scheduler.advance(1ms);
    EXPECT_THAT(result, async::testing::CompletesWith(QByteArray("second")));
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(server.sessionCount(), 2);
}

TEST_F(ConnectTransportTest, TheRetryAnswersTheSecondRefusalAndLeavesOtherErrorsAlone) {
    int attempts = 0;
    server.onRequest = [&](const Request &r) { server.goaway(r.session, 0, NGHTTP2_NO_ERROR); };
    auto t = transport();
    auto twice = retryRefusedStreamOnce<QByteArray>(scheduler, [&] {
        ++attempts;
        return t->unary("/svc/M", "x");
    });
    scheduler.advance(1ms);
    ASSERT_TRUE(twice.hasError());
    EXPECT_TRUE(isRetryableRefusedStream(twice.error().exception));
    EXPECT_EQ(attempts, 2);

    attempts = 0;
    server.onRequest = [&](const Request &r) { server.reset(r, NGHTTP2_REFUSED_STREAM); };
    auto once = retryRefusedStreamOnce<QByteArray>(scheduler, [&] {
        ++attempts;
        return t->unary("/svc/M", "x");
    });
    scheduler.advance(1ms);
    EXPECT_EQ(connectError(once).code(), ConnectCode::unavailable);
    EXPECT_EQ(attempts, 1);
}

std::vector<QString> *capturedWarnings = nullptr;

TEST(ConnectTransportWarning, OnlyPlainHttpToANetworkHostLogsOneWarning) {
    async::FakeScheduler scheduler;
    std::vector<QString> warnings;
    capturedWarnings = &warnings;
    const auto previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg && capturedWarnings) capturedWarnings->push_back(text);
        });
    for (const char *url :
         {"http://127.0.0.1:8080/", "http://localhost/", "http://[::1]:9/", "https://server.example/"}) {
        (void)createVexoApiTransport(scheduler, QUrl(url), {});
    }
    EXPECT_TRUE(warnings.empty());
    (void)createVexoApiTransport(scheduler, QUrl("http://user:secret@192.0.2.1/"), {});
    qInstallMessageHandler(previous);
    capturedWarnings = nullptr;
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].contains(QLatin1String("192.0.2.1")));
    EXPECT_FALSE(warnings[0].contains(QLatin1String("secret")));
}

TEST(ConnectTransportWarning, PlainHttpToANetworkHostIsCalledOut) {
    EXPECT_TRUE(isCleartextOverNetwork(QUrl("http://192.0.2.1/")));
    EXPECT_TRUE(isCleartextOverNetwork(QUrl("http://server.example/api/")));
    EXPECT_FALSE(isCleartextOverNetwork(QUrl("http://127.0.0.1:8080/")));
    EXPECT_FALSE(isCleartextOverNetwork(QUrl("http://127.1.2.3/")));
    EXPECT_FALSE(isCleartextOverNetwork(QUrl("http://localhost/")));
    EXPECT_FALSE(isCleartextOverNetwork(QUrl("http://[::1]:9/")));
    EXPECT_FALSE(isCleartextOverNetwork(QUrl("https://server.example/")));
}

}  // namespace
}  // namespace vexo::api

namespace vexo::api {
namespace {

TEST_F(ConnectTransportTest, AnInterceptorWrapsTheNextHandlerAndSeesRequestSignalAndResponse) {
    std::vector<std::string> seen;
    ConnectInterceptor outer = [&](ConnectNext next) -> ConnectNext {
        return [&, next](std::shared_ptr<ConnectRequest> request) {
            seen.push_back("outer " + request->procedure.toStdString() + " " +
                           request->message.toStdString() + (request->signal ? " with signal" : " without"));
            return next(request).then([&](const ConnectResponse &response) {
                seen.push_back("outer got " + response.message.toStdString() + " " +
                               header(response.headers, "x-answer").toStdString());
                return ConnectResponse{response.headers, response.message + "!"};
            });
        };
    };
    ConnectInterceptor inner = [&](ConnectNext next) -> ConnectNext {
        return [&, next](std::shared_ptr<ConnectRequest> request) {
            seen.push_back("inner");
            request->headers.push_back({"x-inner", "1"});
            return next(request);
        };
    };
    server.onRequest = [&](const Request &r) {
        EXPECT_EQ(header(r.headers, "x-inner"), "1");
        server.respond(r, 200, {{"content-type", "application/proto"}, {"x-answer", "42"}}, "ok");
    };
    async::CancellationSignal signal;
    auto result = transport({outer, inner})->unary("/svc/M", "x", {.signal = signal});
    scheduler.flushMicrotasks();
    EXPECT_THAT(result, async::testing::CompletesWith(QByteArray("ok!")));
    EXPECT_EQ(seen, (std::vector<std::string>{"outer /svc/M x with signal", "inner", "outer got ok 42"}));
}

TEST_F(ConnectTransportTest, AnInterceptorThatNeverCompletesEndsAtTheDeadlineAndOnCancel) {
    std::vector<async::Completer<void>> pending;
    ConnectInterceptor never = connectInterceptorBefore([&](std::shared_ptr<ConnectRequest>) {
        pending.emplace_back();
        return pending.back().future();
    });
    auto t = transport({never});
    auto deadline = connectDeadlineSignal(scheduler, 2s, nullptr, QStringLiteral("Test request timed out."));
    auto unary = t->unary("/svc/M", "x", {.signal = deadline});
    auto streamDeadline =
        connectDeadlineSignal(scheduler, 2s, nullptr, QStringLiteral("Watch request timed out."));
    auto stream = listen(t->serverStream("/svc/W", "x", {.signal = streamDeadline}));
    async::CancellationSignal closing;
    auto cancelled = t->unary("/svc/M", "x", {.signal = closing});
    scheduler.advance(1s);
    closing.cancel(ConnectException(ConnectCode::canceled, "Test repository closed."));
    scheduler.flushMicrotasks();
    EXPECT_EQ(connectError(cancelled).toString(), QStringLiteral("[canceled] Test repository closed."));
    scheduler.advance(1s - 1us);
    EXPECT_FALSE(unary.isCompleted());
    EXPECT_FALSE(stream->error);
    scheduler.advance(1us);
    EXPECT_EQ(connectError(unary).toString(), QStringLiteral("[deadline_exceeded] Test request timed out."));
    ASSERT_TRUE(stream->error);
    EXPECT_EQ(stream->error->toString(), QStringLiteral("[deadline_exceeded] Watch request timed out."));
    EXPECT_EQ(pending.size(), 3u);
    EXPECT_EQ(server.sessionCount(), 0);
}

TEST_F(ConnectTransportTest, AFailedCallUnderALongLivedSignalKeepsNothingOnIt) {
    server.onRequest = [&](const Request &r) {
        server.respond(r, 503, {{"content-type", "text/plain"}}, QByteArray(256 << 10, 'e'));
    };
    auto t = transport();
    async::CancellationSignal session;  // lives on, never fires
    std::vector<std::weak_ptr<ConnectRequest>> requests;
    ConnectInterceptor watch = connectInterceptorBefore([&](std::shared_ptr<ConnectRequest> request) {
        requests.push_back(request);
        return async::Future<void>::completed();
    });
    auto watched = transport({watch});
    for (int i = 0; i < 20; ++i) {
        auto failed = watched->unary("/svc/M", QByteArray(64 << 10, 'r'), {.signal = session});
        auto stream = listen(watched->serverStream("/svc/W", "x", {.signal = session}));
        scheduler.flushMicrotasks();
        EXPECT_EQ(connectError(failed).code(), ConnectCode::unavailable);
        ASSERT_TRUE(stream->error);
    }
    ASSERT_EQ(requests.size(), 40u);
    for (const auto &request : requests) EXPECT_TRUE(request.expired());
}

TEST_F(ConnectTransportTest, RequestsSayIdentityOnlyAndCarryTheTimeLeftToTheDeadline) {
    std::vector<Request> seen;
    server.onRequest = [&](const Request &r) {
        seen.push_back(r);
        if (r.path.endsWith("/W"))
            server.respond(r, 200, streamHeaders, endStream());
        else
            server.respond(r, 200, protoHeaders, "ok");
    };
    auto t = transport();
    async::CancellationSignal root;
    scheduler.advance(5s);
    auto deadline = connectDeadlineSignal(scheduler, 15s, &root, QStringLiteral("Test request timed out."));
    scheduler.advance(2500ms);
    auto bounded = t->unary("/svc/M", "x", {.signal = deadline});
    auto stream = listen(t->serverStream("/svc/W", "x", {.signal = deadline}));
    auto unbounded = t->unary("/svc/M", "x", {.signal = root});
    scheduler.flushMicrotasks();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(header(seen[0].headers, "connect-timeout-ms"), "12500");
    EXPECT_EQ(header(seen[0].headers, "accept-encoding"), "identity");
    EXPECT_EQ(header(seen[1].headers, "connect-timeout-ms"), "12500");
    EXPECT_EQ(header(seen[1].headers, "connect-accept-encoding"), "identity");
    EXPECT_EQ(header(seen[2].headers, "connect-timeout-ms"), "");
}

TEST_F(ConnectTransportTest, TextsFromThePeerAreClippedAndRedactedAndErrorBodiesBounded) {
    const QByteArray huge(40 << 20, 'm');
    server.onRequest = [&](const Request &r) {
        if (r.path.endsWith("/Huge")) {
            server.respond(r, 400, {{"content-type", "application/json"}},
                           R"({"code":"invalid_argument","message":")" + huge + R"("})");
        } else if (r.path.endsWith("/Long")) {
            server.respond(r, 400, {{"content-type", "application/json"}},
                           R"({"code":"invalid_argument","message":"Bearer eyJhbGciOi.e30.sig refused )" +
                               QByteArray(8000, 'x') + R"("})");
        } else {
            server.respond(
                r, 200, streamHeaders,
                endStream(
                    R"({"error":{"code":"internal","message":"upstream refused api_key=k-1, retry"}})"));
        }
    };
    auto t = transport();
    auto hugeCall = t->unary("/svc/Huge", "x");
    auto longCall = t->unary("/svc/Long", "x");
    auto stream = listen(t->serverStream("/svc/W", "x"));
    scheduler.flushMicrotasks();
    // Cut at 1 MiB inside its message: the code still comes from the part that was kept.
    EXPECT_EQ(connectError(hugeCall).code(), ConnectCode::invalidArgument);
    EXPECT_EQ(connectError(hugeCall).message(), QString());
    const QString text = connectError(longCall).message();
    // 4096 characters and the ellipsis, the bare credential then replaced.
    EXPECT_EQ(text.size(), 4096 + 1 - qsizetype(sizeof "Bearer eyJhbGciOi.e30.sig" - 1) +
                               qsizetype(sizeof "<redacted-auth>" - 1));
    EXPECT_TRUE(text.startsWith(QStringLiteral("<redacted-auth> refused xxx")));
    EXPECT_TRUE(text.endsWith(QChar(0x2026)));
    ASSERT_TRUE(stream->error);
    EXPECT_EQ(stream->error->message(), QStringLiteral("upstream refused api_key=<redacted>"));
}

TEST_F(ConnectTransportTest, AnErrorBodyCutAtItsBoundKeepsTheCodeAndMessageThatCameBeforeTheCut) {
    const QByteArray padding((1 << 20) + 16, 'A');
    struct Case {
        const char *name;
        QByteArray body;
        ConnectCode code;
        const char *message;
    };
    const std::vector<Case> cases{
        {"details past the bound",
         R"({"code":"not_found","message":"No such agent.","details":[{"type":"x","value":")" + padding +
             R"("}]})",
         ConnectCode::notFound, "No such agent."},
        {"a nested code is not the error's",
         R"({"meta":{"code":"internal"},"code":"resource_exhausted","message":"Too many.","pad":")" +
             padding + R"("})",
         ConnectCode::resourceExhausted, "Too many."},
        {"an unknown code", R"({"code":"teapot","message":"x","pad":")" + padding + R"("})",
         ConnectCode::unknown, "x"},
        {"the code after the cut", R"({"pad":")" + padding + R"(","code":"not_found"})",
         ConnectCode::unavailable, "HTTP 503"},
        {"not an object", R"(["code","not_found",")" + padding + R"("])", ConnectCode::unavailable,
         "HTTP 503"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.onRequest = [&](const Request &r) {
            server.respond(r, 503, {{"content-type", "application/json"}}, c.body);
        };
        auto t = transport();
        auto call = t->unary("/svc/M", "x");
        auto stream = listen(t->serverStream("/svc/W", "x"));
        scheduler.flushMicrotasks();
        EXPECT_EQ(connectError(call).code(), c.code);
        EXPECT_EQ(connectError(call).message(), QString::fromUtf8(c.message));
        ASSERT_TRUE(stream->error);
        EXPECT_EQ(stream->error->code(), c.code);
        EXPECT_EQ(stream->error->message(), QString::fromUtf8(c.message));
    }
}

}  // namespace
}  // namespace vexo::api
