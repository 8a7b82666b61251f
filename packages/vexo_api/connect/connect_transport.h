#pragma once

// The Connect transport the server interface is called through: every call a POST of one binary
// Protocol Buffers message to <base URL><procedure path>, over the keep-alive HTTP/2 client, on the
// scheduler's thread (the UI thread), without locks.
//   - unary(): a future that completes once, with the response message or a ConnectException.
//   - serverStream(): a single-subscription stream; listening starts the call (interceptors, then
//     HTTP/2). onHeaders runs as soon as the response headers arrive, then the messages come, then
//     one end: done, or an error. Cancelling the subscription resets the HTTP/2 stream and ends
//     quietly; a fired signal resets it and fails the stream with the signal's error.
//   - Interceptors wrap the next handler, the first given outermost: each sees the request (and
//     may change its headers), the call's signal, and the response or error of what it wraps, and
//     may fail the call. For a server stream the response is its headers; the messages flow
//     through the stream. The innermost handler sends.
//   - Every wait inside a call races its signal: a fired signal ends the call at once with the
//     signal's error, also while an interceptor still waits (for a token, say).
//   - Requests say "none accepted" for compression, and carry `connect-timeout-ms`, the time left
//     to the signal's deadline, so the server can bound its own work by it.
//   - A response message is at most `maxMessageBytes`; a larger one fails the call with `unknown`.
//   - Errors: the server's Connect errors as sent; HTTP errors without a Connect body by their
//     status; streams reset by the server by their HTTP/2 code; malformed responses and every other
//     HTTP/2 failure as `unknown` with the cause (the HTTP/2 ending's text is the message).
//
//     auto transport = createVexoApiTransport(scheduler, QUrl("https://server/api/"), {authorization});
//     auto bytes = co_await transport->unary("/vexo.v1alpha6.OperatorService/GetInfo", request, {.signal =
//     deadline});

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/cancellation.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "vexo_api/connect/answer_buffers.h"
#include "vexo_api/connect/connect_exception.h"
#include "vexo_api/http2/keep_alive_http2_client.h"

namespace vexo::api {

// A call as the interceptors see it.
struct ConnectRequest {
    QString procedure;  // "/vexo.v1alpha6.OperatorService/GetInfo"
    bool serverStreaming = false;
    Http2Headers headers{};  // what the interceptors add; names in lower case
    QByteArray message{};    // the request message, serialised
    std::optional<async::CancellationSignal> signal{};
};

struct ConnectResponse {
    Http2Headers headers{};  // a unary call's with its trailers; a stream's as they arrived
    QByteArray message{};    // a unary call's response message; empty for a stream
};

using ConnectNext = std::function<async::Future<ConnectResponse>(std::shared_ptr<ConnectRequest> request)>;
// Given the next handler, the handler that wraps it.
//
//     ConnectInterceptor tag = [](ConnectNext next) -> ConnectNext {
//         return [next](std::shared_ptr<ConnectRequest> request) {
//             request->headers.push_back({"x-tag", "1"});
//             return next(std::move(request));
//         };
//     };
using ConnectInterceptor = std::function<ConnectNext(ConnectNext next)>;

// An interceptor that runs `before` and then passes the request on unchanged; `before` fails the
// call by failing its future (or throwing).
ConnectInterceptor connectInterceptorBefore(
    std::function<async::Future<void>(std::shared_ptr<ConnectRequest> request)> before);

struct ConnectCallOptions {
    std::optional<async::CancellationSignal> signal{};
    // Server streams: the response headers, as soon as they arrive.
    std::function<void(const Http2Headers &headers)> onHeaders{};
};

struct ConnectTransportOptions {
    qint64 maxMessageBytes = 64LL << 20;
    KeepAliveHttp2Options http2{};
};

// The two kinds of call the procedure stubs make, as the transport below gives them (the contract
// at the top of this file). The program's one implementation is that HTTP/2 transport; tests put
// a scripted one in its place, so the stubs and the repositories over them run unchanged.
class ConnectCallTransport {
public:
    virtual ~ConnectCallTransport() = default;

    virtual async::Future<QByteArray> unary(QString procedure, QByteArray message,
                                            ConnectCallOptions options = {}) = 0;
    virtual async::Stream<QByteArray> serverStream(QString procedure, QByteArray message,
                                                   ConnectCallOptions options = {}) = 0;
};

class ConnectTransport : public ConnectCallTransport, public std::enable_shared_from_this<ConnectTransport> {
public:
    ConnectTransport(async::Scheduler &scheduler, QUrl baseUrl, std::vector<ConnectInterceptor> interceptors,
                     ConnectTransportOptions options);

    async::Future<QByteArray> unary(QString procedure, QByteArray message,
                                    ConnectCallOptions options = {}) override;
    async::Stream<QByteArray> serverStream(QString procedure, QByteArray message,
                                           ConnectCallOptions options = {}) override;

    // The base URL with one trailing "/" removed.
    const QString &baseUrl() const { return base_; }

private:
    friend struct ConnectCalls;
    async::Scheduler &scheduler_;
    QString base_;
    std::vector<ConnectInterceptor> interceptors_;
    qint64 maxMessageBytes_;
    std::shared_ptr<AnswerBuffers> answerBuffers_ = std::make_shared<AnswerBuffers>();
    Http2Client client_;
};

std::shared_ptr<ConnectTransport> createVexoApiTransport(async::Scheduler &scheduler, QUrl baseUrl,
                                                         std::vector<ConnectInterceptor> interceptors,
                                                         ConnectTransportOptions options = {});

// Whether a plain "http" base URL would carry credentials over the network: its host is not a
// loopback address (127.0.0.0/8, ::1, "localhost").
bool isCleartextOverNetwork(const QUrl &baseUrl);

}  // namespace vexo::api
