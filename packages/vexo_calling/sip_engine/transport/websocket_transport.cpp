#include "vexo_calling/sip_engine/transport/websocket_transport.h"

#include <QUrl>
#include <algorithm>

#include "platform/text/utf8.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"

namespace vexo {
namespace {

const QByteArray crlf = QByteArrayLiteral("\r\n");
const QByteArray doubleCrlf = QByteArrayLiteral("\r\n\r\n");

const QString disposedMessage = QStringLiteral("SIP WebSocket transport is disposed.");
const QString canceledMessage = QStringLiteral("SIP WebSocket connection was canceled.");

qint64 wholeMilliseconds(Duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

std::optional<QString> stackOf(const std::exception_ptr &error) {
    QString trace = async::stackTraceOf(error);
    if (trace.isEmpty()) return std::nullopt;
    return trace;
}

// Every SIP WebSocket client offers the "sip" subprotocol (RFC 7118), and registrars such as
// Kamailio refuse a handshake without it; a configuration that names its own offer replaces ours.
std::vector<std::pair<QString, QString>> handshakeHeaders(const TextMap &webSocketHeaders) {
    static const QString subprotocolHeader = QStringLiteral("Sec-WebSocket-Protocol");
    std::vector<std::pair<QString, QString>> headers = webSocketHeaders.entries();
    const bool offered = std::any_of(headers.begin(), headers.end(), [](const auto &header) {
        return header.first.trimmed().compare(subprotocolHeader, Qt::CaseInsensitive) == 0;
    });
    if (!offered) headers.emplace_back(subprotocolHeader, QStringLiteral("sip"));
    return headers;
}

void completeOnce(async::Completer<void> &completer, std::exception_ptr error = nullptr) {
    if (completer.isCompleted()) return;
    if (error) {
        completer.completeError(error);
    } else {
        completer.complete();
    }
}

}  // namespace

struct WebSocketSipTransport::Attempt {
    int generation = 0;
    QString uri;
    bool allowBadCertificate = false;
    Duration connectionTimeout{0};
    TextMap webSocketHeaders;
    SipTransportKeepAliveSettings keepAlive;
    std::shared_ptr<async::Completer<void>> cancel;
};

WebSocketSipTransport::WebSocketSipTransport(SipWebSocketConnector &connector, Options options)
    : connector_(connector),
      scheduler_(options.scheduler ? *options.scheduler : SystemCallingScheduler::instance()),
      networkMonitor_(options.networkMonitor ? std::move(options.networkMonitor)
                                             : alwaysOnlineSipNetworkAvailabilityMonitor()),
      now_(options.now ? std::move(options.now)
                       : std::function<DateTime()>([this] { return scheduler_.now(); })),
      keyLog_(options.keyLog) {
    // Only changes matter: a repeated "unavailable" must not drop a connection made since.
    networkSubscription_ = networkMonitor_->availability().listen(
        [this, last = std::optional<bool>()](const bool &available) mutable {
            if (last == available) return;
            last = available;
            handleNetworkAvailability(available);
        });
}

WebSocketSipTransport::~WebSocketSipTransport() {
    if (channel_) {
        channel_->detach();
        channel_->close(1000, QStringLiteral("Client disconnect"), nullptr);
    }
}

async::Future<void> WebSocketSipTransport::connect(QString uri, bool allowBadCertificate,
                                                   Duration connectionTimeout, TextMap webSocketHeaders,
                                                   SipTransportKeepAliveSettings keepAlive) {
    if (disposed_) return async::Future<void>::failed(StateError(disposedMessage));
    if (connectionTimeout <= Duration::zero()) {
        return async::Future<void>::failed(
            ArgumentError(QStringLiteral("SIP WebSocket connection timeout must be positive."),
                          QStringLiteral("connectionTimeout")));
    }
    switch (state_) {
        case SipTransportState::connected:
            try {
                configureKeepAlive(keepAlive);
            } catch (...) {
                return async::Future<void>::failed(std::current_exception());
            }
            return async::Future<void>::completed();
        case SipTransportState::connecting:
            if (connectInProgress_.isValid()) return connectInProgress_;
            break;
        case SipTransportState::disconnecting:
            return async::Future<void>::failed(
                StateError(QStringLiteral("Cannot connect while SIP transport is disconnecting.")));
        case SipTransportState::disconnected:
            break;
    }
    const QString scheme = QUrl(uri).scheme().toLower();
    if (scheme != QLatin1String("ws") && scheme != QLatin1String("wss")) {
        return async::Future<void>::failed(
            ArgumentError(QStringLiteral("SIP transport requires ws or wss."), QStringLiteral("uri")));
    }
    auto attempt = std::make_shared<Attempt>();
    attempt->generation = ++generation_;
    attempt->uri = std::move(uri);
    attempt->allowBadCertificate = allowBadCertificate;
    attempt->connectionTimeout = connectionTimeout;
    attempt->webSocketHeaders = std::move(webSocketHeaders);
    attempt->keepAlive = keepAlive;
    attempt->cancel = std::make_shared<async::Completer<void>>();
    // Remembered before the attempt starts: a listener of its first state change may call connect.
    async::Completer<void> result;
    const async::Future<void> future = result.future();
    connectInProgress_ = future;
    connectCancel_ = attempt->cancel;
    const auto cancel = attempt->cancel;
    runAttempt(attempt).onComplete(alive_.guard(
        [this, result = std::move(result), future, cancel](const async::Future<void> &done) mutable {
            if (connectInProgress_ == future) connectInProgress_ = {};
            if (connectCancel_ == cancel) connectCancel_ = nullptr;
            if (done.hasError()) {
                result.completeError(done.error());
            } else {
                result.complete();
            }
        }));
    return future;
}

async::Future<void> WebSocketSipTransport::runAttempt(std::shared_ptr<Attempt> attempt) {
    const auto alive = alive_.token();
    const int g = attempt->generation;
    std::shared_ptr<SipWebSocketChannel> channel;
    std::exception_ptr failure;
    bool superseded = false;
    try {
        pongSeen_ = false;
        setState(SipTransportState::connecting);
        auto outcome = std::make_shared<async::Completer<void>>();
        channel = openChannel(*attempt, outcome);
        const int channelId = channelId_;
        attempt->cancel->future().onComplete([outcome](const async::Future<void> &) {
            completeOnce(*outcome, std::make_exception_ptr(SipTransportException(
                                       canceledMessage, SipTransportFailureKind::connection)));
        });
        const QString timedOut = QStringLiteral("SIP WebSocket connection timed out after %1 ms.")
                                     .arg(wholeMilliseconds(attempt->connectionTimeout));
        auto timeout = scheduler_.schedule(attempt->connectionTimeout, [outcome, timedOut] {
            completeOnce(*outcome, std::make_exception_ptr(
                                       SipTransportException(timedOut, SipTransportFailureKind::connection)));
        });
        try {
            co_await outcome->future();
        } catch (...) {
            failure = std::current_exception();
        }
        timeout->cancel();
        if (!alive) throw StateError(disposedMessage);
        if (!failure) {
            if (!disposed_ && generation_ == g) {
                if (channelId_ != channelId || channel_ != channel ||
                    state_ != SipTransportState::connecting) {
                    throw SipTransportException(
                        QStringLiteral("SIP WebSocket closed before the connection became ready."),
                        SipTransportFailureKind::connection);
                }
                setState(SipTransportState::connected);
                configureKeepAlive(attempt->keepAlive);
                co_return;
            }
            superseded = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) throw StateError(disposedMessage);

    if (superseded) {
        auto closed = std::make_shared<async::Completer<void>>();
        channel->close(1001, QStringLiteral("Connection superseded"), [closed] { completeOnce(*closed); });
        co_await closed->future();
        if (!alive) throw StateError(disposedMessage);
        failure = std::make_exception_ptr(
            SipTransportException(canceledMessage, SipTransportFailureKind::connection));
    }

    if (!disposed_ && generation_ == g) {
        emitError(failure);
        closeChannel(4000, QStringLiteral("Connection attempt failed"));
        co_await async::Future<void>::completed();  // the channel's handlers are detached by now
        if (!alive) throw StateError(disposedMessage);
        // A disconnect during the wait has set the state itself.
        if (generation_ == g) setState(SipTransportState::disconnected);
    }
    SipTransportFailureKind kind = SipTransportFailureKind::connection;
    try {
        std::rethrow_exception(failure);
    } catch (const SipTransportException &inner) {
        kind = inner.kind();
    } catch (...) {
    }
    throw SipTransportException(QStringLiteral("Unable to connect SIP WebSocket transport."), kind, failure,
                                stackOf(failure));
}

std::shared_ptr<SipWebSocketChannel> WebSocketSipTransport::openChannel(
    const Attempt &attempt, std::shared_ptr<async::Completer<void>> handshake) {
    SipWebSocketConnectRequest request;
    request.uri = attempt.uri;
    request.allowBadCertificate = attempt.allowBadCertificate;
    request.headers = handshakeHeaders(attempt.webSocketHeaders);
    if (QUrl(attempt.uri).scheme().toLower() == QLatin1String("wss")) {
        SipTlsKeyLog &keyLog = keyLog_ ? *keyLog_ : processSipTlsKeyLog();
        if (keyLog.isActive()) {
            request.keyLogLine = [&keyLog](const char *line) { keyLog.add(QString::fromLatin1(line)); };
        }
    }
    const int g = attempt.generation;
    const int id = ++lastChannelId_;
    SipWebSocketChannelHandlers handlers;
    handlers.ready = [handshake](std::exception_ptr failure) { completeOnce(*handshake, failure); };
    handlers.frame = alive_.guard([this, g, id](SipWebSocketFrame frame) { handleFrame(g, id, frame); });
    handlers.error =
        alive_.guard([this, g, id](std::exception_ptr error) { handleChannelError(g, id, error); });
    handlers.closed = alive_.guard([this, g, id] { handleChannelClosed(g, id); });
    auto channel = connector_.connect(std::move(request), std::move(handlers));
    channel_ = channel;
    channelId_ = id;
    return channel;
}

bool WebSocketSipTransport::isCurrent(int generation, int channelId) const {
    return !disposed_ && generation == generation_ && channelId == channelId_ && channel_ != nullptr;
}

async::Future<void> WebSocketSipTransport::send(QByteArray bytes) {
    if (disposed_) return async::Future<void>::failed(StateError(disposedMessage));
    if (state_ != SipTransportState::connected || !channel_) {
        return async::Future<void>::failed(SipTransportException(
            QStringLiteral("SIP WebSocket is not connected."), SipTransportFailureKind::connection));
    }
    try {
        channel_->sendText(text::encodeUtf8(text::decodeUtf8(bytes)));
        noteActivity();
        emitFrameLater(SipTransportFrameDirection::outgoing, bytes);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        emitError(error);
        return async::Future<void>::failed(
            SipTransportException(QStringLiteral("Unable to send SIP WebSocket frame."),
                                  SipTransportFailureKind::send, error, stackOf(error)));
    }
    return async::Future<void>::completed();
}

void WebSocketSipTransport::handleFrame(int generation, int channelId, const SipWebSocketFrame &frame) {
    if (!isCurrent(generation, channelId)) return;
    // Text frames arrive as their UTF-8 bytes; binary ones are taken as they are.
    const QByteArray &bytes = frame.bytes;
    if (bytes == crlf) return handlePong(true);
    if (bytes == doubleCrlf) return answerPing();
    noteActivity();
    emitFrameLater(SipTransportFrameDirection::incoming, bytes);
    publish(SipTransportDataEvent{now(), bytes});
}

void WebSocketSipTransport::handleChannelError(int generation, int channelId, std::exception_ptr error) {
    if (!isCurrent(generation, channelId)) return;
    emitError(error);
    handleChannelClosed(generation, channelId);
}

void WebSocketSipTransport::handleChannelClosed(int generation, int channelId) {
    if (!isCurrent(generation, channelId)) return;
    cancelKeepAliveTasks();
    if (auto channel = std::exchange(channel_, nullptr)) channel->detach();
    channelId_ = 0;
    if (state_ != SipTransportState::disconnected && state_ != SipTransportState::disconnecting) {
        setState(SipTransportState::disconnected);
    }
}

void WebSocketSipTransport::configureKeepAlive(SipTransportKeepAliveSettings settings) {
    if (settings.enabled && (settings.interval <= Duration::zero() || settings.timeout <= Duration::zero())) {
        throw ArgumentError(QStringLiteral("SIP transport keepalive durations must be positive."));
    }
    cancelKeepAliveTasks();
    awaitingPong_ = false;
    pingSentAt_.reset();
    keepAlive_ = settings;
    if (state_ == SipTransportState::connected && keepAlive_.enabled) armIdleTimer();
}

void WebSocketSipTransport::armIdleTimer() {
    if (idleTimer_) idleTimer_->cancel();
    idleTimer_.reset();
    if (keepAlive_.enabled && state_ == SipTransportState::connected) {
        idleTimer_ = scheduler_.schedule(keepAlive_.interval, [this] { sendPing(); });
    }
}

// Any traffic shows the peer is alive, so a frame in either direction while a ping is
// outstanding counts as its answer; otherwise it pushes the next ping back.
void WebSocketSipTransport::noteActivity() {
    if (!keepAlive_.enabled || state_ != SipTransportState::connected) return;
    if (awaitingPong_) {
        handlePong(false);
    } else {
        armIdleTimer();
    }
}

void WebSocketSipTransport::sendPing() {
    if (!channel_ || state_ != SipTransportState::connected) return;
    try {
        channel_->sendText(doubleCrlf);
    } catch (...) {
        return failKeepAliveSend(QStringLiteral("Unable to send SIP WebSocket keepalive."),
                                 std::current_exception());
    }
    awaitingPong_ = true;
    pingSentAt_ = now();
    publish(SipTransportKeepAliveEvent{*pingSentAt_});
    if (pongTimer_) pongTimer_->cancel();
    pongTimer_ = scheduler_.schedule(keepAlive_.timeout, [this] { handleKeepAliveTimeout(); });
}

void WebSocketSipTransport::handlePong(bool markSeen) {
    if (pongTimer_) pongTimer_->cancel();
    pongTimer_.reset();
    awaitingPong_ = false;
    pingSentAt_.reset();
    if (markSeen) pongSeen_ = true;
    publish(SipTransportKeepAliveEvent{now()});
    armIdleTimer();
}

void WebSocketSipTransport::handleKeepAliveTimeout() {
    pongTimer_.reset();
    if (!awaitingPong_ || state_ != SipTransportState::connected || disposed_) return;
    awaitingPong_ = false;
    pingSentAt_.reset();
    if (!pongSeen_) {
        // A peer that has never answered a ping with CRLF may simply not implement the answer:
        // it is not declared dead, and the next traffic re-arms the idle timer.
        publish(SipTransportKeepAliveEvent{now()});
        return;
    }
    const QString message = QStringLiteral("SIP WebSocket keepalive timed out after %1 ms.")
                                .arg(wholeMilliseconds(keepAlive_.timeout));
    publish(SipTransportKeepAliveEvent{now()});
    emitError(
        std::make_exception_ptr(SipTransportException(message, SipTransportFailureKind::keepAliveTimeout)));
    failConnection(message);
}

void WebSocketSipTransport::answerPing() {
    const auto channel = channel_;  // the answer goes where the ping came from
    noteActivity();
    publish(SipTransportKeepAliveEvent{now()});
    // A peer that pings faster than it reads our answers would otherwise grow the write queue
    // without end: an answer still waiting to go out answers this ping too.
    bool answered = false;
    try {
        answered = channel->sendTextUnlessQueued(crlf);
    } catch (...) {
        return failKeepAliveSend(QStringLiteral("Unable to answer SIP WebSocket keepalive."),
                                 std::current_exception());
    }
    if (answered) publish(SipTransportKeepAliveEvent{now()});
}

void WebSocketSipTransport::failKeepAliveSend(const QString &message, std::exception_ptr error) {
    emitError(std::make_exception_ptr(
        SipTransportException(message, SipTransportFailureKind::send, error, stackOf(error))));
    failConnection(message);
}

void WebSocketSipTransport::cancelKeepAliveTasks() {
    if (idleTimer_) idleTimer_->cancel();
    if (pongTimer_) pongTimer_->cancel();
    idleTimer_.reset();
    pongTimer_.reset();
}

void WebSocketSipTransport::failConnection(const QString &reason) {
    ++generation_;
    auto channel = std::exchange(channel_, nullptr);
    channelId_ = 0;
    cancelKeepAliveTasks();
    awaitingPong_ = false;
    pingSentAt_.reset();
    if (state_ != SipTransportState::disconnected && state_ != SipTransportState::disconnecting) {
        setState(SipTransportState::disconnected);
    }
    if (channel) {
        channel->detach();
        channel->close(4000, reason, nullptr);
    }
}

void WebSocketSipTransport::closeChannel(int code, const QString &reason) {
    cancelKeepAliveTasks();
    auto channel = std::exchange(channel_, nullptr);
    channelId_ = 0;
    if (channel) {
        channel->detach();
        channel->close(code, reason, nullptr);
    }
}

async::Future<void> WebSocketSipTransport::disconnect() {
    if (disposed_ || (state_ == SipTransportState::disconnected && !connectInProgress_.isValid())) {
        return async::Future<void>::completed();
    }
    return disconnectNow();
}

async::Future<void> WebSocketSipTransport::disconnectNow() {
    const auto alive = alive_.token();
    ++generation_;
    if (auto cancel = std::exchange(connectCancel_, nullptr)) completeOnce(*cancel);
    cancelKeepAliveTasks();
    if (state_ != SipTransportState::disconnected) setState(SipTransportState::disconnecting);
    closeChannel(1000, QStringLiteral("Client disconnect"));
    co_await async::Future<void>::completed();  // the channel's handlers are detached by now
    if (!alive) co_return;
    if (state_ != SipTransportState::disconnected) setState(SipTransportState::disconnected);
}

async::Future<void> WebSocketSipTransport::dispose() {
    if (disposed_) return async::Future<void>::completed();
    if (!disposing_.isValid()) disposing_ = disposeNow();
    return disposing_;
}

async::Future<void> WebSocketSipTransport::disposeNow() {
    const auto alive = alive_.token();
    co_await disconnect();
    if (!alive) co_return;
    disposed_ = true;
    co_await networkSubscription_.cancel();
    if (!alive) co_return;
    co_await networkMonitor_->dispose();
    if (!alive) co_return;
    co_await events_.close();
}

void WebSocketSipTransport::handleNetworkAvailability(bool available) {
    if (available || disposed_) return;
    if (state_ == SipTransportState::disconnected || state_ == SipTransportState::disconnecting) return;
    const QString message = QStringLiteral("Network became unavailable.");
    emitError(
        std::make_exception_ptr(SipTransportException(message, SipTransportFailureKind::networkUnavailable)));
    failConnection(message);
}

void WebSocketSipTransport::setState(SipTransportState state) {
    if (state == state_) return;
    state_ = state;
    publish(SipTransportStateChangedEvent{now(), state});
}

void WebSocketSipTransport::publish(SipTransportEvent event) {
    if (events_.isClosed()) return;
    events_.add(std::move(event));
}

void WebSocketSipTransport::emitError(std::exception_ptr error) {
    publish(SipTransportErrorEvent{now(), error, stackOf(error)});
}

void WebSocketSipTransport::emitFrameLater(SipTransportFrameDirection direction, const QByteArray &bytes) {
    async::Scheduler::current().postMicrotask(alive_.guard([this, direction, bytes] {
        if (!disposed_) publish(SipTransportFrameEvent{now(), direction, bytes});
    }));
}

}  // namespace vexo
