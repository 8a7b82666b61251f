#pragma once

// The Connect transport the server interface is called through: every call a POST of one binary
// Protocol Buffers message to <base URL><procedure path>, over the keep-alive HTTP/2 client, on the
// scheduler's thread (the UI thread), without locks.
//   - unary(): a future that completes once, with the response message or a ConnectException.
//   - serverStream(): a single-subscription stream; listening starts the call (interceptors, then
//     HTTP/2). onHeaders runs as soon as the response headers arrive, then the messages come, then
//     one end: done, or an error. Cancelling the subscription resets the HTTP/2 stream and ends
//     quietly; a fired signal resets it and fails the stream with the signal's error.
//   - Interceptors run in order before anything is sent, for both kinds of call; they may change the
//     request's headers or fail the call.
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
#include "vexo_api/connect/connect_exception.h"
#include "vexo_api/http2/keep_alive_http2_client.h"

namespace vexo::api {

struct ConnectRequestHead {
    QString procedure;  // "/vexo.v1alpha6.OperatorService/GetInfo"
    bool serverStreaming = false;
    Http2Headers headers{};  // what the interceptors add; names in lower case
};

// Runs before the request is sent; fails the call by failing its future (or throwing).
using ConnectInterceptor = std::function<async::Future<void>(std::shared_ptr<ConnectRequestHead> head)>;

struct ConnectCallOptions {
    std::optional<async::CancellationSignal> signal{};
    // Server streams: the response headers, as soon as they arrive.
    std::function<void(const Http2Headers &headers)> onHeaders{};
};

struct ConnectTransportOptions {
    qint64 maxMessageBytes = 64LL << 20;
    KeepAliveHttp2Options http2{};
};

class ConnectTransport : public std::enable_shared_from_this<ConnectTransport> {
public:
    ConnectTransport(async::Scheduler &scheduler, QUrl baseUrl, std::vector<ConnectInterceptor> interceptors,
                     ConnectTransportOptions options);

    async::Future<QByteArray> unary(QString procedure, QByteArray message, ConnectCallOptions options = {});
    async::Stream<QByteArray> serverStream(QString procedure, QByteArray message,
                                           ConnectCallOptions options = {});

    // The base URL with one trailing "/" removed.
    const QString &baseUrl() const { return base_; }

private:
    friend struct ConnectCalls;
    QString base_;
    std::vector<ConnectInterceptor> interceptors_;
    qint64 maxMessageBytes_;
    Http2Client client_;
};

std::shared_ptr<ConnectTransport> createVexoApiTransport(async::Scheduler &scheduler, QUrl baseUrl,
                                                         std::vector<ConnectInterceptor> interceptors,
                                                         ConnectTransportOptions options = {});

// Whether a plain "http" base URL would carry credentials over the network: its host is not a
// loopback address (127.0.0.0/8, ::1, "localhost").
bool isCleartextOverNetwork(const QUrl &baseUrl);

}  // namespace vexo::api
