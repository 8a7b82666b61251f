#include "vexo_api/connect/connect_transport.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QtEndian>
#include <algorithm>
#include <chrono>

#include "vexo_api/connect/connect_call_state.h"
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
    // A connection that could not be made, was refused or went away is the server not being there
    // for the call, as Connect reads network failures.
    const ConnectCode code =
        end.kind == Http2StreamEndKind::connectionLost ? ConnectCode::unavailable : ConnectCode::unknown;
    return std::make_exception_ptr(ConnectException(code, end.text(), {}, {}, cause));
}

// A failed call's body is read for Connect's error JSON only; a larger one is cut there.
constexpr qint64 maxErrorBodyBytes = 1 << 20;

// A failed HTTP response: Connect's error JSON when the body is that (or was that up to the cut),
// the status table otherwise.
std::exception_ptr httpFailure(int status, const Http2Headers &headers, const QByteArray &body) {
    if (mediaType(headers) == "application/json") {
        if (auto error = parseConnectErrorJson(body, headers, body.size() >= maxErrorBodyBytes))
            return std::make_exception_ptr(*error);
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

ConnectInterceptor connectInterceptorBefore(
    std::function<async::Future<void>(std::shared_ptr<ConnectRequest> request)> before) {
    return [before = std::move(before)](ConnectNext next) -> ConnectNext {
        return [before, next = std::move(next)](std::shared_ptr<ConnectRequest> request) {
            return before(request).then([next, request] { return next(request); });
        };
    };
}

struct ConnectCalls {
    // The interceptors around `last`, the first one outermost.
    static ConnectNext chain(const ConnectTransport &self, ConnectNext last) {
        for (auto it = self.interceptors_.rbegin(); it != self.interceptors_.rend(); ++it)
            last = (*it)(std::move(last));
        return last;
    }

    // Runs the handler raced against the request's signal, so no wait inside the call (an
    // interceptor's, the server's) outlasts it.
    static async::Future<ConnectResponse> race(const ConnectNext &handler,
                                               std::shared_ptr<ConnectRequest> request) {
        if (!request->signal) return handler(std::move(request));  // nothing to race
        if (request->signal->isCancelled())
            return async::Future<ConnectResponse>::failed(connectAbortErrorPointer(*request->signal));
        struct Race {
            async::Completer<ConnectResponse> done;
            ConnectCallState state;
        };
        auto race = std::make_shared<Race>();
        auto result = race->done.future();
        race->state.hook(request->signal, [weak = std::weak_ptr<Race>(race), signal = *request->signal] {
            auto held = weak.lock();
            if (held && held->state.settle()) held->done.completeError(connectAbortErrorPointer(signal));
        });
        async::Future<ConnectResponse> inner;
        try {
            inner = handler(std::move(request));
        } catch (...) {
            inner = async::Future<ConnectResponse>::failed(std::current_exception());
        }
        inner.onComplete([race](const async::Future<ConnectResponse> &outcome) {
            if (!race->state.settle()) {
                if (outcome.hasError()) outcome.ignore();
                return;
            }
            if (outcome.hasError()) {
                race->done.completeError(outcome.error());
            } else {
                race->done.complete(outcome.value());
            }
        });
        return result;
    }

    static Http2Request request(const ConnectTransport &self, const ConnectRequest &call, QByteArray body) {
        Http2Request request;
        request.url = QUrl(self.base_ + call.procedure);
        request.headers = {
            {"content-type", call.serverStreaming ? "application/connect+proto" : "application/proto"},
            {"connect-protocol-version", "1"},
            {"user-agent", userAgent()},
            {call.serverStreaming ? "connect-accept-encoding" : "accept-encoding", "identity"},
        };
        if (call.signal) {
            if (const auto deadline = call.signal->deadline()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    *deadline - self.scheduler_.elapsed());
                // At most ten digits; a deadline that is due now still gives the server a moment.
                const qint64 ms = std::clamp<qint64>(left.count(), 1, 9'999'999'999LL);
                request.headers.push_back({"connect-timeout-ms", QByteArray::number(ms)});
            }
        }
        request.headers.insert(request.headers.end(), call.headers.begin(), call.headers.end());
        request.body = std::move(body);
        return request;
    }

    struct Unary {
        async::Completer<ConnectResponse> done;
        ConnectCallState state;
        int status = 0;
        Http2Headers headers;
        QByteArray body;
        Http2StreamHandle stream;
        std::shared_ptr<AnswerBuffers> buffers;
        std::unique_ptr<AnswerBuffers::Lease> lease;

        // A settled call keeps nothing of the response.
        void release() {
            headers = {};
            body = {};
            lease.reset();
        }
        void fail(std::exception_ptr error) {
            if (!state.settle()) return;
            release();
            done.completeError(error);
        }
        void succeed() {
            if (!state.settle()) return;
            buffers->keep(body);
            ConnectResponse response{std::move(headers), std::move(body)};
            release();
            done.complete(std::move(response));
        }
    };

    static async::Future<ConnectResponse> sendUnary(std::shared_ptr<ConnectTransport> self,
                                                    std::shared_ptr<ConnectRequest> head) {
        auto call = std::make_shared<Unary>();
        call->buffers = self->answerBuffers_;
        call->lease = call->buffers->begin();
        auto future = call->done.future();
        const qint64 limit = self->maxMessageBytes_;
        Http2StreamHandler handler;
        handler.onHeaders = [call, limit](int status, const Http2Headers &headers) {
            if (call->state.isSettled()) return;
            call->status = status;
            call->headers = headers;
            // One buffer of the announced size, not a chain of regrowths, for a large answer.
            bool known = false;
            const qint64 announced = headerValue(headers, "content-length").toLongLong(&known);
            if (known && status == 200 && announced > 0) {
                const qint64 need = std::min(announced, limit);
                call->body = call->buffers->grow(std::move(call->body), need);
                call->body.reserve(need);
            }
        };
        handler.onData = [call, limit](QByteArrayView chunk) {
            if (call->state.isSettled()) return;
            if (call->status != 200) {
                // An error body is read only for its Connect error JSON; more than that is not kept.
                const qint64 room = std::max<qint64>(0, maxErrorBodyBytes - call->body.size());
                call->body.append(chunk.data(), std::min<qint64>(room, chunk.size()));
                return;
            }
            if (call->body.size() + chunk.size() > limit) {
                call->fail(malformed(connectSizeLimitMessage(call->body.size() + chunk.size(), limit)));
                call->stream.cancel();
                return;
            }
            const qsizetype need = call->body.size() + chunk.size();
            if (need > call->body.capacity()) call->body = call->buffers->grow(std::move(call->body), need);
            call->body.append(chunk.data(), chunk.size());
        };
        handler.onTrailers = [call](const Http2Headers &trailers) {
            if (call->state.isSettled()) return;
            call->headers.insert(call->headers.end(), trailers.begin(), trailers.end());
        };
        handler.onEnd = [call](const Http2StreamEnd &end) {
            if (call->state.isSettled()) return;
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
                        .arg(clippedPeerText(QString::fromLatin1(type))),
                    call->headers));
            }
            call->succeed();
        };
        QByteArray message = std::move(head->message);
        call->stream = self->client_.request(request(*self, *head, std::move(message)), std::move(handler));
        call->state.hook(head->signal, [weak = std::weak_ptr<Unary>(call), signal = head->signal] {
            if (auto held = weak.lock()) {
                held->fail(connectAbortErrorPointer(*signal));
                held->stream.cancel();
            }
        });
        return future;
    }

    struct ServerStream {
        async::StreamController<QByteArray> controller =
            async::StreamController<QByteArray>::singleSubscription(async::Delivery::asynchronous);
        ConnectEnvelopeReader reader;
        ConnectCallState state;
        bool started = false;
        bool endStreamSeen = false;
        int status = 0;
        Http2Headers headers;
        QByteArray errorBody;
        Http2StreamHandle stream;
        // The innermost handler's answer: the response headers, or the error that came first.
        std::optional<async::Completer<ConnectResponse>> opened;

        explicit ServerStream(qint64 limit) : reader(limit) {}

        bool finished() const { return state.isSettled(); }
        // The hooks hold this call; once it has ended they are let go, so nothing keeps it alive.
        void release() {
            controller.setOnListen([] {});
            controller.setOnCancel([] {});
            headers = {};
            errorBody = {};
        }
        void answer(std::exception_ptr error) {
            if (!opened) return;
            auto completer = std::move(*opened);
            opened.reset();
            if (error) {
                completer.completeError(error);
            } else {
                completer.complete(ConnectResponse{headers, {}});
            }
        }
        void fail(std::exception_ptr error) {
            if (!state.settle()) return;
            answer(error);
            controller.addError(error);
            controller.close().ignore();
            release();
        }
        void complete() {
            if (!state.settle()) return;
            answer(nullptr);
            controller.close().ignore();
            release();
        }
    };

    static void deliver(const std::shared_ptr<ServerStream> &call, QByteArrayView chunk) {
        if (call->finished()) return;
        if (call->status != 200) {
            // An HTTP error's body, read only for its Connect error JSON.
            const qint64 room = std::max<qint64>(0, maxErrorBodyBytes - call->errorBody.size());
            call->errorBody.append(chunk.data(), std::min<qint64>(room, chunk.size()));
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

    static async::Future<ConnectResponse> sendStream(std::shared_ptr<ConnectTransport> self,
                                                     std::shared_ptr<ServerStream> call,
                                                     std::shared_ptr<ConnectRequest> head,
                                                     std::function<void(const Http2Headers &)> onHeaders) {
        if (call->finished()) {
            // The listener left while the interceptors ran: nothing is sent.
            return async::Future<ConnectResponse>::failed(
                ConnectException(ConnectCode::canceled, QStringLiteral("operation canceled")));
        }
        call->opened.emplace();
        auto future = call->opened->future();
        QByteArray body(5, '\0');
        qToBigEndian<quint32>(static_cast<quint32>(head->message.size()), body.data() + 1);
        body += head->message;
        head->message = {};
        Http2StreamHandler handler;
        handler.onHeaders = [call, onHeaders = std::move(onHeaders)](int status,
                                                                     const Http2Headers &headers) {
            if (call->finished()) return;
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
                        .arg(clippedPeerText(QString::fromLatin1(type))),
                    headers));
                call->stream.cancel();
                return;
            }
            call->answer(nullptr);
            if (onHeaders) onHeaders(headers);
        };
        handler.onData = [call](QByteArrayView chunk) { deliver(call, chunk); };
        handler.onEnd = [call](const Http2StreamEnd &end) {
            if (call->finished()) return;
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
        return future;
    }

    static async::Future<void> startStream(std::shared_ptr<ConnectTransport> self,
                                           std::shared_ptr<ServerStream> call,
                                           std::shared_ptr<ConnectRequest> head,
                                           std::function<void(const Http2Headers &)> onHeaders) {
        call->state.hook(head->signal, [weak = std::weak_ptr<ServerStream>(call), signal = head->signal] {
            if (auto held = weak.lock()) {
                held->stream.cancel();
                held->fail(connectAbortErrorPointer(*signal));
            }
        });
        const ConnectNext handler = chain(
            *self, [self, call, onHeaders = std::move(onHeaders)](std::shared_ptr<ConnectRequest> request) {
                return sendStream(self, call, std::move(request), onHeaders);
            });
        try {
            co_await race(handler, std::move(head));
        } catch (...) {
            call->stream.cancel();
            call->fail(std::current_exception());
        }
    }
};

ConnectTransport::ConnectTransport(async::Scheduler &scheduler, QUrl baseUrl,
                                   std::vector<ConnectInterceptor> interceptors,
                                   ConnectTransportOptions options)
    : scheduler_(scheduler),
      base_(baseUrl.toString(QUrl::FullyEncoded)),
      interceptors_(std::move(interceptors)),
      maxMessageBytes_(options.maxMessageBytes),
      client_(createKeepAliveHttp2Client(scheduler, std::move(options.http2))) {
    if (base_.endsWith(QLatin1Char('/'))) base_.chop(1);
}

async::Future<QByteArray> ConnectTransport::unary(QString procedure, QByteArray message,
                                                  ConnectCallOptions options) {
    auto self = shared_from_this();
    auto head = std::make_shared<ConnectRequest>(
        ConnectRequest{std::move(procedure), false, {}, std::move(message), std::move(options.signal)});
    const ConnectNext handler = ConnectCalls::chain(*self, [self](std::shared_ptr<ConnectRequest> request) {
        return ConnectCalls::sendUnary(self, request);
    });
    ConnectResponse response = co_await ConnectCalls::race(handler, std::move(head));
    co_return std::move(response.message);
}

async::Stream<QByteArray> ConnectTransport::serverStream(QString procedure, QByteArray message,
                                                         ConnectCallOptions options) {
    auto call = std::make_shared<ConnectCalls::ServerStream>(maxMessageBytes_);
    auto head = std::make_shared<ConnectRequest>(
        ConnectRequest{std::move(procedure), true, {}, std::move(message), std::move(options.signal)});
    call->controller.setOnListen(
        [self = shared_from_this(), call, head, onHeaders = std::move(options.onHeaders)]() mutable {
            if (call->started) return;
            call->started = true;
            ConnectCalls::startStream(self, call, head, std::move(onHeaders)).ignore();
        });
    call->controller.setOnCancel([call] {
        if (!call->state.settle()) return;
        call->answer(std::make_exception_ptr(
            ConnectException(ConnectCode::canceled, QStringLiteral("operation canceled"))));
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
