#include "vexo_api/connect/connect_transport.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QtEndian>

#include "vexo_api/connect/connect_response_reader.h"
#include "vexo_api/connect/connect_signals.h"

Q_LOGGING_CATEGORY(vexoApiConnectLog, "vexo.api.connect")

namespace vexo::api {
namespace {

QByteArray headerValue(const Http2Headers &headers, const char *name) {
    for (const Http2Header &header : headers) {
        if (header.name == name) return header.value;
    }
    return {};
}

// "application/proto; charset=x" is still "application/proto".
QByteArray mediaType(const Http2Headers &headers) {
    QByteArray type = headerValue(headers, "content-type");
    const auto semicolon = type.indexOf(';');
    if (semicolon >= 0) type.truncate(semicolon);
    return type.trimmed().toLower();
}

bool isCompressed(const Http2Headers &headers) {
    const QByteArray encoding = headerValue(headers, "content-encoding").trimmed().toLower();
    return !encoding.isEmpty() && encoding != "identity";
}

void throwIfFired(const std::optional<async::CancellationSignal> &signal) {
    if (signal && signal->isCancelled()) std::rethrow_exception(connectAbortErrorPointer(*signal));
}

std::exception_ptr http2Failure(const Http2StreamEnd &end) {
    const auto cause = std::make_exception_ptr(Http2StreamException(end));
    if (end.kind == Http2StreamEndKind::reset) {
        return std::make_exception_ptr(
            ConnectException(connectCodeFromHttp2Error(end.errorCode),
                             QStringLiteral("http/2 stream closed with error code %1 (0x%2)")
                                 .arg(http2ErrorCodeName(end.errorCode))
                                 .arg(end.errorCode, 0, 16),
                             {}, {}, cause));
    }
    return std::make_exception_ptr(ConnectException(ConnectCode::unknown, end.text(), {}, {}, cause));
}

// A failed HTTP response: Connect's error JSON when the body is that, the status table otherwise.
std::exception_ptr httpFailure(int status, const Http2Headers &headers, const QByteArray &body) {
    if (mediaType(headers) == "application/json") {
        if (auto error = parseConnectErrorJson(body, headers)) return std::make_exception_ptr(*error);
    }
    return std::make_exception_ptr(
        ConnectException(connectCodeFromHttpStatus(status), QStringLiteral("HTTP %1").arg(status), headers));
}

std::exception_ptr malformed(const QString &message, const Http2Headers &headers = {}) {
    return std::make_exception_ptr(ConnectException(ConnectCode::unknown, message, headers));
}

QByteArray userAgent() {
    return QByteArrayLiteral("vexo/" VEXO_VERSION);
}

}  // namespace

struct ConnectCalls {
    static async::Future<void> runInterceptors(std::shared_ptr<ConnectTransport> self,
                                               std::shared_ptr<ConnectRequestHead> head,
                                               std::optional<async::CancellationSignal> signal) {
        throwIfFired(signal);
        for (std::size_t i = 0; i < self->interceptors_.size(); ++i) {
            co_await self->interceptors_[i](head);
            throwIfFired(signal);
        }
    }

    static Http2Request request(const ConnectTransport &self, const ConnectRequestHead &head,
                                QByteArray body) {
        Http2Request request;
        request.url = QUrl(self.base_ + head.procedure);
        request.headers = {
            {"content-type", head.serverStreaming ? "application/connect+proto" : "application/proto"},
            {"connect-protocol-version", "1"},
            {"user-agent", userAgent()},
        };
        request.headers.insert(request.headers.end(), head.headers.begin(), head.headers.end());
        request.body = std::move(body);
        return request;
    }

    struct Unary {
        async::Completer<QByteArray> done;
        bool settled = false;
        int status = 0;
        Http2Headers headers;
        QByteArray body;
        Http2StreamHandle stream;
        // Held only until the call settles: the signal's listener holds this call, so a call that
        // held its signal for good would keep a signal that never fires alive with it.
        std::optional<async::CancellationSignal> signal;

        void fail(std::exception_ptr error) {
            if (settled) return;
            settled = true;
            signal.reset();
            done.completeError(error);
        }
        void succeed(QByteArray value) {
            if (settled) return;
            settled = true;
            signal.reset();
            done.complete(std::move(value));
        }
    };

    static async::Future<QByteArray> sendUnary(std::shared_ptr<ConnectTransport> self,
                                               std::shared_ptr<ConnectRequestHead> head, QByteArray message,
                                               std::optional<async::CancellationSignal> signal) {
        auto call = std::make_shared<Unary>();
        auto future = call->done.future();
        const qint64 limit = self->maxMessageBytes_;
        Http2StreamHandler handler;
        handler.onHeaders = [call](int status, const Http2Headers &headers) {
            call->status = status;
            call->headers = headers;
        };
        handler.onData = [call, limit](QByteArrayView chunk) {
            if (call->settled) return;
            if (call->body.size() + chunk.size() > limit) {
                call->fail(malformed(connectSizeLimitMessage(call->body.size() + chunk.size(), limit)));
                call->stream.cancel();
                return;
            }
            call->body.append(chunk.data(), chunk.size());
        };
        handler.onTrailers = [call](const Http2Headers &trailers) {
            call->headers.insert(call->headers.end(), trailers.begin(), trailers.end());
        };
        handler.onEnd = [call](const Http2StreamEnd &end) {
            if (call->settled) return;
            if (end.kind != Http2StreamEndKind::completed) return call->fail(http2Failure(end));
            if (call->status != 200) return call->fail(httpFailure(call->status, call->headers, call->body));
            if (isCompressed(call->headers)) {
                return call->fail(malformed(
                    QStringLiteral("The server sent a compressed response, which was not asked for."),
                    call->headers));
            }
            const QByteArray type = mediaType(call->headers);
            if (type != "application/proto") {
                return call->fail(malformed(
                    QStringLiteral("The response has the content type \"%1\", not application/proto.")
                        .arg(QString::fromLatin1(type)),
                    call->headers));
            }
            call->succeed(std::move(call->body));
        };
        call->stream = self->client_.request(request(*self, *head, std::move(message)), std::move(handler));
        if (signal && !call->settled) {
            call->signal = *signal;
            signal->whenCancelled()
                .then([call] {
                    if (call->settled || !call->signal) return;
                    call->fail(connectAbortErrorPointer(*call->signal));
                    call->stream.cancel();
                })
                .ignore();
        }
        return future;
    }

    struct ServerStream {
        async::StreamController<QByteArray> controller =
            async::StreamController<QByteArray>::singleSubscription(async::Delivery::asynchronous);
        ConnectEnvelopeReader reader;
        bool started = false;
        bool finished = false;
        bool endStreamSeen = false;
        int status = 0;
        Http2Headers headers;
        QByteArray errorBody;
        Http2StreamHandle stream;

        // Held only while the stream runs (see Unary::signal).
        std::optional<async::CancellationSignal> signal;

        explicit ServerStream(qint64 limit) : reader(limit) {}

        // The hooks hold this call; once it has ended they are let go, so nothing keeps it alive.
        void release() {
            signal.reset();
            controller.setOnListen([] {});
            controller.setOnCancel([] {});
        }
        void fail(std::exception_ptr error) {
            if (finished) return;
            finished = true;
            controller.addError(error);
            controller.close().ignore();
            release();
        }
        void complete() {
            if (finished) return;
            finished = true;
            controller.close().ignore();
            release();
        }
    };

    static void deliver(const std::shared_ptr<ServerStream> &call, QByteArrayView chunk, qint64 limit) {
        if (call->finished) return;
        if (call->status != 200) {
            // An HTTP error's body, read only for its Connect error JSON.
            if (call->errorBody.size() + chunk.size() <= limit)
                call->errorBody.append(chunk.data(), chunk.size());
            return;
        }
        if (call->endStreamSeen) {
            call->fail(malformed(QStringLiteral("The server sent data after the end of the stream.")));
            call->stream.cancel();
            return;
        }
        try {
            for (auto &envelope : call->reader.add(chunk)) {
                if (envelope.endStream) {
                    call->endStreamSeen = true;
                    ConnectEndStream end = parseConnectEndStream(envelope.payload, call->headers);
                    if (end.error) {
                        call->fail(std::make_exception_ptr(*end.error));
                        call->stream.cancel();
                        return;
                    }
                    continue;
                }
                if (call->endStreamSeen)
                    throw ConnectException(
                        ConnectCode::unknown,
                        QStringLiteral("The server sent a message after the end of the stream."));
                call->controller.add(std::move(envelope.payload));
            }
        } catch (...) {
            call->fail(std::current_exception());
            call->stream.cancel();
        }
    }

    static async::Future<void> startStream(std::shared_ptr<ConnectTransport> self,
                                           std::shared_ptr<ServerStream> call,
                                           std::shared_ptr<ConnectRequestHead> head, QByteArray message,
                                           ConnectCallOptions options) {
        try {
            co_await runInterceptors(self, head, options.signal);
        } catch (...) {
            call->fail(std::current_exception());
            co_return;
        }
        if (call->finished) co_return;  // the listener left meanwhile

        QByteArray body(5, '\0');
        qToBigEndian<quint32>(static_cast<quint32>(message.size()), body.data() + 1);
        body += message;
        const qint64 limit = self->maxMessageBytes_;
        Http2StreamHandler handler;
        handler.onHeaders = [call, onHeaders = options.onHeaders](int status, const Http2Headers &headers) {
            if (call->finished) return;
            call->status = status;
            call->headers = headers;
            if (status != 200) return;
            if (isCompressed(headers)) {
                call->fail(
                    malformed(QStringLiteral("The server sent a compressed stream, which was not asked for."),
                              headers));
                call->stream.cancel();
                return;
            }
            const QByteArray type = mediaType(headers);
            if (type != "application/connect+proto") {
                call->fail(malformed(
                    QStringLiteral("The stream has the content type \"%1\", not application/connect+proto.")
                        .arg(QString::fromLatin1(type)),
                    headers));
                call->stream.cancel();
                return;
            }
            if (onHeaders) onHeaders(headers);
        };
        handler.onData = [call, limit](QByteArrayView chunk) { deliver(call, chunk, limit); };
        handler.onEnd = [call](const Http2StreamEnd &end) {
            if (call->finished) return;
            if (end.kind != Http2StreamEndKind::completed) return call->fail(http2Failure(end));
            if (call->status != 200)
                return call->fail(httpFailure(call->status, call->headers, call->errorBody));
            if (!call->endStreamSeen) {
                return call->fail(
                    malformed(call->reader.hasPartial()
                                  ? QStringLiteral("The stream ended inside a message.")
                                  : QStringLiteral("The stream ended without its end-stream message.")));
            }
            call->complete();
        };
        call->stream = self->client_.request(request(*self, *head, std::move(body)), std::move(handler));
        if (options.signal && !call->finished) {
            call->signal = *options.signal;
            options.signal->whenCancelled()
                .then([call] {
                    if (call->finished || !call->signal) return;
                    call->stream.cancel();
                    call->fail(connectAbortErrorPointer(*call->signal));
                })
                .ignore();
        }
    }
};

ConnectTransport::ConnectTransport(async::Scheduler &scheduler, QUrl baseUrl,
                                   std::vector<ConnectInterceptor> interceptors,
                                   ConnectTransportOptions options)
    : base_(baseUrl.toString(QUrl::FullyEncoded)),
      interceptors_(std::move(interceptors)),
      maxMessageBytes_(options.maxMessageBytes),
      client_(createKeepAliveHttp2Client(scheduler, std::move(options.http2))) {
    if (base_.endsWith(QLatin1Char('/'))) base_.chop(1);
}

async::Future<QByteArray> ConnectTransport::unary(QString procedure, QByteArray message,
                                                  ConnectCallOptions options) {
    auto self = shared_from_this();
    auto head = std::make_shared<ConnectRequestHead>(ConnectRequestHead{std::move(procedure), false});
    co_await ConnectCalls::runInterceptors(self, head, options.signal);
    co_return co_await ConnectCalls::sendUnary(self, head, std::move(message), options.signal);
}

async::Stream<QByteArray> ConnectTransport::serverStream(QString procedure, QByteArray message,
                                                         ConnectCallOptions options) {
    auto call = std::make_shared<ConnectCalls::ServerStream>(maxMessageBytes_);
    auto head = std::make_shared<ConnectRequestHead>(ConnectRequestHead{std::move(procedure), true});
    call->controller.setOnListen([self = shared_from_this(), call, head, message = std::move(message),
                                  options = std::move(options)]() mutable {
        if (call->started) return;
        call->started = true;
        ConnectCalls::startStream(self, call, head, std::move(message), std::move(options)).ignore();
    });
    call->controller.setOnCancel([call] {
        if (call->finished) return;
        call->finished = true;
        call->stream.cancel();
        call->release();
    });
    return call->controller.stream();
}

bool isCleartextOverNetwork(const QUrl &baseUrl) {
    if (baseUrl.scheme().toLower() != QLatin1String("http")) return false;
    const QString host = baseUrl.host().toLower();
    if (host == QLatin1String("localhost")) return false;
    const QHostAddress address(host);
    return address.isNull() || !address.isLoopback();
}

std::shared_ptr<ConnectTransport> createVexoApiTransport(async::Scheduler &scheduler, QUrl baseUrl,
                                                         std::vector<ConnectInterceptor> interceptors,
                                                         ConnectTransportOptions options) {
    if (isCleartextOverNetwork(baseUrl)) {
        qCWarning(vexoApiConnectLog).noquote()
            << "The server address uses plain http to" << baseUrl.host()
            << "- credentials and data will cross the network unencrypted.";
    }
    return std::make_shared<ConnectTransport>(scheduler, std::move(baseUrl), std::move(interceptors),
                                              std::move(options));
}

}  // namespace vexo::api
