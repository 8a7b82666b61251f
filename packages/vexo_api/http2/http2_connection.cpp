#include "vexo_api/http2/http2_connection.h"

#include <nghttp2/nghttp2.h>

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace vexo::api::detail {
namespace {

// Above this many bytes waiting in the socket we stop asking nghttp2 for more, so a large body
// cannot pile up in memory; a drained socket asks again.
constexpr qint64 highWater = 256 * 1024;
// A 1 MiB answer must not wait for a WINDOW_UPDATE round trip half-way, nor sixteen of them at
// once for the connection's; what a stream may hold is bounded by the message limit above us.
constexpr std::int32_t streamWindow = 4 << 20;
constexpr std::int32_t connectionWindow = 64 << 20;
// One header list of a response (its headers, or its trailers), counted as HTTP/2 counts it: name,
// value and 32 bytes per field. HPACK lets a peer repeat a table entry with one byte a field, so
// without a bound a few KiB on the wire become megabytes here.
constexpr std::size_t maxHeaderListBytes = 64 * 1024;
// Requests that wait for a stream (behind the server's stream limit, or for the connection to come
// up). Past this the server is too slow for what is asked of it, and a request fails at once rather
// than wait out its deadline in the queue; one request of any size may always wait.
constexpr std::size_t maxWaitingStreams = 256;
constexpr qint64 maxWaitingBodyBytes = 32LL << 20;

Http2Connection *connectionOf(void *userData) {
    return static_cast<Http2Connection *>(userData);
}

QByteArrayView view(const std::uint8_t *data, std::size_t length) {
    return {reinterpret_cast<const char *>(data), static_cast<qsizetype>(length)};
}

// nghttp2 is C: nothing may unwind through it. An error escaping a handler goes to the scheduler's
// uncaught-error handler, and nghttp2 carries on.
template <class F>
int guarded(void *userData, F &&f) {
    try {
        return f(*connectionOf(userData));
    } catch (...) {
        if (auto *scheduler = async::Scheduler::currentOrNull()) {
            scheduler->reportUncaughtError({std::current_exception(), {}});
        }
        return 0;
    }
}

nghttp2_session_callbacks *makeCallbacks() {
    nghttp2_session_callbacks *callbacks = nullptr;
    nghttp2_session_callbacks_new(&callbacks);
    nghttp2_session_callbacks_set_on_begin_headers_callback(
        callbacks, [](nghttp2_session *, const nghttp2_frame *frame, void *user) {
            return guarded(user, [&](Http2Connection &c) { return c.onBeginHeaders(*frame); });
        });
    nghttp2_session_callbacks_set_on_header_callback(
        callbacks,
        [](nghttp2_session *, const nghttp2_frame *frame, const std::uint8_t *name, std::size_t nameLength,
           const std::uint8_t *value, std::size_t valueLength, std::uint8_t, void *user) {
            return guarded(user, [&](Http2Connection &c) {
                return c.onHeader(*frame, view(name, nameLength), view(value, valueLength));
            });
        });
    nghttp2_session_callbacks_set_on_frame_recv_callback(
        callbacks, [](nghttp2_session *, const nghttp2_frame *frame, void *user) {
            return guarded(user, [&](Http2Connection &c) { return c.onFrameReceived(*frame); });
        });
    nghttp2_session_callbacks_set_on_data_chunk_recv_callback(
        callbacks, [](nghttp2_session *, std::uint8_t, std::int32_t streamId, const std::uint8_t *data,
                      std::size_t length, void *user) {
            return guarded(user,
                           [&](Http2Connection &c) { return c.onDataChunk(streamId, view(data, length)); });
        });
    nghttp2_session_callbacks_set_on_frame_send_callback(
        callbacks, [](nghttp2_session *, const nghttp2_frame *frame, void *user) {
            return guarded(user, [&](Http2Connection &c) { return c.onFrameSent(*frame); });
        });
    nghttp2_session_callbacks_set_on_frame_not_send_callback(
        callbacks, [](nghttp2_session *, const nghttp2_frame *frame, int, void *user) {
            return guarded(user, [&](Http2Connection &c) { return c.onFrameNotSent(*frame); });
        });
    nghttp2_session_callbacks_set_on_stream_close_callback(
        callbacks, [](nghttp2_session *, std::int32_t streamId, std::uint32_t errorCode, void *user) {
            return guarded(user, [&](Http2Connection &c) { return c.onStreamClosed(streamId, errorCode); });
        });
    return callbacks;
}

// Headers that belong to the connection, not the request, and may not appear in HTTP/2.
bool isConnectionSpecific(const QByteArray &name) {
    return name == "connection" || name == "keep-alive" || name == "proxy-connection" ||
           name == "transfer-encoding" || name == "upgrade" || name == "host" || name.startsWith(':');
}

}  // namespace

Http2Connection::Http2Connection(async::Scheduler &scheduler, Http2Origin origin,
                                 std::unique_ptr<Http2ByteChannel> channel,
                                 const KeepAliveHttp2Options &options, async::UniqueFunction<void()> closed)
    : scheduler_(scheduler),
      origin_(std::move(origin)),
      channel_(std::move(channel)),
      options_(options),
      closed_(std::move(closed)) {
    nghttp2_session_callbacks *callbacks = makeCallbacks();
    nghttp2_option *option = nullptr;
    nghttp2_option_new(&option);
    // Until the server's SETTINGS say otherwise nghttp2 would assume 100 streams, and a server with
    // a lower limit may refuse the excess with an error that is not retryable.
    nghttp2_option_set_peer_max_concurrent_streams(option, 1);
    nghttp2_session_client_new2(&session_, callbacks, this, option);
    nghttp2_option_del(option);
    nghttp2_session_callbacks_del(callbacks);

    const nghttp2_settings_entry settings[] = {
        {NGHTTP2_SETTINGS_ENABLE_PUSH, 0},
        {NGHTTP2_SETTINGS_INITIAL_WINDOW_SIZE, streamWindow},
        {NGHTTP2_SETTINGS_MAX_HEADER_LIST_SIZE, static_cast<std::uint32_t>(maxHeaderListBytes)}};
    nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, settings, std::size(settings));
    nghttp2_session_set_local_window_size(session_, NGHTTP2_FLAG_NONE, 0, connectionWindow);
}

Http2Connection::~Http2Connection() {
    if (channel_ && phase_ != Phase::ended) channel_->abort();
    nghttp2_session_del(session_);
}

void Http2Connection::start() {
    connectTimer_ = scheduler_.schedule(options_.connectTimeout, alive_.guard([this] {
        if (phase_ != Phase::connecting) return;
        connectTimedOut_ = true;
        fail(
            QStringLiteral("the connection did not come up within %1 ms")
                .arg(std::chrono::duration_cast<std::chrono::milliseconds>(options_.connectTimeout).count()));
    }));
    channel_->open({
        .up = alive_.guard([this] { onChannelUp(); }),
        .received = alive_.guard([this](QByteArray bytes) { onChannelReceived(bytes); }),
        .drained = alive_.guard([this] { flush(); }),
        .failed = alive_.guard([this](QString reason) { onChannelFailed(reason); }),
    });
}

bool Http2Connection::acceptsNewStreams() const {
    switch (phase_) {
        case Phase::connecting:
            return !goawayReceived_;
        case Phase::up:
            return !goawayReceived_ && nghttp2_session_check_request_allowed(session_) != 0;
        case Phase::closing:
        case Phase::ended:
            return false;
    }
    return false;
}

Http2StreamHandle Http2Connection::submit(Http2Request request, Http2StreamHandler handler) {
    QByteArray path = request.url.path(QUrl::FullyEncoded).toUtf8();
    if (path.isEmpty()) path = "/";
    if (request.url.hasQuery()) path += '?' + request.url.query(QUrl::FullyEncoded).toUtf8();

    // nghttp2_nv holds raw pointers: the storage lives until nghttp2_submit_request has copied it.
    std::vector<QByteArray> storage;
    storage.reserve(8 + 2 * request.headers.size());
    std::vector<nghttp2_nv> nv;
    auto add = [&](QByteArray name, QByteArray value) {
        storage.push_back(std::move(name));
        const QByteArray &n = storage.back();
        storage.push_back(std::move(value));
        const QByteArray &v = storage.back();
        nv.push_back({reinterpret_cast<std::uint8_t *>(const_cast<char *>(n.constData())),
                      reinterpret_cast<std::uint8_t *>(const_cast<char *>(v.constData())),
                      static_cast<std::size_t>(n.size()), static_cast<std::size_t>(v.size()),
                      NGHTTP2_NV_FLAG_NONE});
    };
    add(":method", request.method);
    add(":scheme", origin_.scheme.toLatin1());
    add(":authority", origin_.authority());
    add(":path", path);
    for (Http2Header &header : request.headers) {
        QByteArray name = header.name.toLower();
        if (isConnectionSpecific(name)) continue;
        add(std::move(name), std::move(header.value));
    }

    nghttp2_data_provider provider{};
    provider.read_callback = [](nghttp2_session *, std::int32_t streamId, std::uint8_t *buffer,
                                std::size_t length, std::uint32_t *flags, nghttp2_data_source *,
                                void *user) -> ssize_t {
        return static_cast<ssize_t>(connectionOf(user)->readBody(streamId, buffer, length, flags));
    };
    const bool hasBody = !request.body.isEmpty();
    auto shared = std::make_shared<Http2StreamHandler>(std::move(handler));
    if (const QString refusal = queueRefusal(request.body.size()); !refusal.isEmpty()) {
        scheduler_.postMicrotask([shared, refusal] {
            if (shared->onEnd) shared->onEnd({.kind = Http2StreamEndKind::neverSent, .detail = refusal});
        });
        return {};
    }
    const std::int32_t id = nghttp2_submit_request(session_, nullptr, nv.data(), nv.size(),
                                                   hasBody ? &provider : nullptr, nullptr);
    if (id < 0) {
        Http2StreamEnd end{.kind = Http2StreamEndKind::neverSent,
                           .notProcessed = phase_ == Phase::up,
                           .detail = QString::fromLatin1(nghttp2_strerror(id))};
        scheduler_.postMicrotask([shared, end] {
            if (shared->onEnd) shared->onEnd(end);
        });
        return {};
    }
    Stream stream;
    stream.handler = std::move(shared);
    stream.body = std::move(request.body);
    streams_.emplace(id, std::move(stream));
    idleTimer_.cancel();
    flush();
    return Http2StreamHandle(weak_from_this(), static_cast<std::uint64_t>(id));
}

QString Http2Connection::queueRefusal(qint64 bodyBytes) const {
    std::size_t waiting = 0;
    qint64 waitingBytes = 0;
    for (const auto &[id, stream] : streams_) {
        if (stream.headersSent) continue;
        ++waiting;
        waitingBytes += stream.body.size() - stream.bodyOffset;
    }
    if (waiting < maxWaitingStreams && (waiting == 0 || waitingBytes + bodyBytes <= maxWaitingBodyBytes))
        return {};
    const QString limit =
        phase_ == Phase::up
            ? QStringLiteral("the server's limit of %1 concurrent streams")
                  .arg(nghttp2_session_get_remote_settings(session_, NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS))
            : QStringLiteral("the connection to come up");
    return QStringLiteral("%1 requests (%2 bytes) already wait for %3")
        .arg(waiting)
        .arg(waitingBytes)
        .arg(limit);
}

void Http2Connection::release() {
    released_ = true;
    updateIdleTimer();
}

void Http2Connection::cancelStream(std::uint64_t token) {
    const auto id = static_cast<std::int32_t>(token);
    auto it = streams_.find(id);
    if (it == streams_.end()) return;
    auto handler = std::move(it->second.handler);
    streams_.erase(it);
    if (phase_ == Phase::connecting || phase_ == Phase::up || phase_ == Phase::closing) {
        // Also withdraws HEADERS still queued behind the server's stream limit.
        nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, id, NGHTTP2_CANCEL);
        flush();
    }
    // Ended on a microtask, so a cancel from inside the stream's own callback returns first.
    scheduler_.postMicrotask([handler = std::move(handler)] {
        if (handler->onEnd) handler->onEnd({.kind = Http2StreamEndKind::cancelled});
    });
    updateIdleTimer();
}

void Http2Connection::onChannelUp() {
    if (phase_ != Phase::connecting) return;
    phase_ = Phase::up;
    connectTimer_.cancel();
    pingTimer_ = scheduler_.schedulePeriodic(options_.pingInterval, alive_.guard([this] { sendPing(); }));
    flush();
    updateIdleTimer();
}

void Http2Connection::onChannelReceived(const QByteArray &bytes) {
    if (phase_ == Phase::ended) return;
    const auto self = shared_from_this();
    ++inLibrary_;
    const auto consumed =
        nghttp2_session_mem_recv(session_, reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                 static_cast<std::size_t>(bytes.size()));
    --inLibrary_;
    if (consumed < 0) {
        fail(QStringLiteral("HTTP/2 protocol error: ") +
             QString::fromLatin1(nghttp2_strerror(static_cast<int>(consumed))));
        return;
    }
    flush();
}

void Http2Connection::onChannelFailed(const QString &reason) {
    fail(reason);
}

void Http2Connection::scheduleFlush() {
    if (flushPosted_) return;
    flushPosted_ = true;
    scheduler_.postMicrotask(alive_.guard([this] {
        flushPosted_ = false;
        flush();
    }));
}

void Http2Connection::flush() {
    if (phase_ == Phase::connecting || phase_ == Phase::ended) return;
    if (inLibrary_ > 0) return scheduleFlush();
    const auto self = shared_from_this();
    while (channel_->pendingBytes() < highWater) {
        const std::uint8_t *data = nullptr;
        ++inLibrary_;
        const auto length = nghttp2_session_mem_send(session_, &data);
        --inLibrary_;
        if (length < 0) {
            fail(QStringLiteral("HTTP/2 error: ") +
                 QString::fromLatin1(nghttp2_strerror(static_cast<int>(length))));
            return;
        }
        if (length == 0) break;
        // The data stays valid only until the next call into the session; the channel copies it.
        channel_->write(QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(length)));
        if (phase_ == Phase::ended) return;
    }
    if (nghttp2_session_want_read(session_) == 0 && nghttp2_session_want_write(session_) == 0) finish();
}

void Http2Connection::sendPing() {
    if (phase_ != Phase::up && phase_ != Phase::closing) return;
    if (!outstandingPing_.isEmpty()) return;  // one at a time: its own time-out decides
    outstandingPing_.resize(8);
    qToBigEndian<quint64>(++pingCounter_ ^ 0x7665786f00000000ULL, outstandingPing_.data());
    nghttp2_submit_ping(session_, NGHTTP2_FLAG_NONE,
                        reinterpret_cast<const std::uint8_t *>(outstandingPing_.constData()));
    pingAckTimer_ = scheduler_.schedule(options_.pingTimeout, alive_.guard([this] { pingTimedOut(); }));
    flush();
}

void Http2Connection::pingTimedOut() {
    fail(QStringLiteral("PING time-out"));
}

void Http2Connection::updateIdleTimer() {
    if (phase_ != Phase::up) return;
    if (!streams_.empty()) {
        idleTimer_.cancel();
        return;
    }
    if (released_) {
        // Nothing can send on a released client again, so an idle connection goes at once.
        scheduler_.postMicrotask(alive_.guard([this] { closeGracefully(); }));
        return;
    }
    if (!idleTimer_.isActive()) {
        idleTimer_ = scheduler_.schedule(options_.idleTimeout, alive_.guard([this] { closeGracefully(); }));
    }
}

void Http2Connection::closeGracefully() {
    if (phase_ != Phase::up || !streams_.empty()) return;
    phase_ = Phase::closing;
    idleTimer_.cancel();
    // A peer that stopped reading keeps our socket above the high-water mark: the GOAWAY never
    // leaves and the channel's own bounded close is never reached, so the close is bounded here.
    closeTimer_ = scheduler_.schedule(options_.pingTimeout, alive_.guard([this] {
        fail(QStringLiteral("the close did not complete within %1 ms")
                 .arg(std::chrono::duration_cast<std::chrono::milliseconds>(options_.pingTimeout).count()));
    }));
    nghttp2_session_terminate_session(session_, NGHTTP2_NO_ERROR);
    flush();
}

void Http2Connection::fail(const QString &reason) {
    if (phase_ == Phase::ended) return;
    if (inLibrary_ > 0) {
        scheduler_.postMicrotask(alive_.guard([this, reason] { fail(reason); }));
        return;
    }
    const bool wasUp = phase_ != Phase::connecting;
    endConnection(false);

    std::vector<std::pair<std::int32_t, Stream>> open(std::make_move_iterator(streams_.begin()),
                                                      std::make_move_iterator(streams_.end()));
    streams_.clear();
    std::sort(open.begin(), open.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (auto &[id, stream] : open) {
        Http2StreamEnd end{.kind = Http2StreamEndKind::connectionLost, .detail = reason};
        if (wasUp && goawayReceived_ && id > goawayLastStreamId_) {
            end = {.kind = Http2StreamEndKind::refusedByGoaway,
                   .errorCode = goawayErrorCode_,
                   .notProcessed = true};
        } else if ((wasUp || connectTimedOut_) && !stream.headersSent) {
            // A connection that never came up in time sent nothing: the server never saw the stream.
            end = {.kind = Http2StreamEndKind::neverSent, .notProcessed = true, .detail = reason};
        }
        deliverEnd(std::move(stream.handler), end);
    }
}

void Http2Connection::finish() {
    if (phase_ == Phase::ended) return;
    if (!streams_.empty()) return fail(QStringLiteral("the connection closed"));
    endConnection(true);
}

void Http2Connection::endConnection(bool graceful) {
    phase_ = Phase::ended;
    connectTimer_.cancel();
    pingTimer_.cancel();
    pingAckTimer_.cancel();
    idleTimer_.cancel();
    closeTimer_.cancel();
    if (graceful) {
        channel_->close();
    } else {
        channel_->abort();
    }
    scheduler_.postMicrotask(alive_.guard([this] {
        auto closed = std::move(closed_);
        if (closed) closed();
    }));
}

void Http2Connection::endStream(std::int32_t streamId, Http2StreamEnd end) {
    auto it = streams_.find(streamId);
    if (it == streams_.end()) return;
    auto handler = std::move(it->second.handler);
    streams_.erase(it);
    deliverEnd(std::move(handler), std::move(end));
    updateIdleTimer();
}

void Http2Connection::deliverEnd(std::shared_ptr<Http2StreamHandler> handler, Http2StreamEnd end) {
    if (handler && handler->onEnd) handler->onEnd(end);
}

int Http2Connection::onBeginHeaders(const nghttp2_frame &frame) {
    if (frame.hd.type != NGHTTP2_HEADERS) return 0;
    auto it = streams_.find(frame.hd.stream_id);
    if (it != streams_.end()) {
        it->second.headers.clear();
        it->second.headerBytes = 0;
        it->second.status = 0;
    }
    return 0;
}

int Http2Connection::onHeader(const nghttp2_frame &frame, QByteArrayView name, QByteArrayView value) {
    auto it = streams_.find(frame.hd.stream_id);
    if (it == streams_.end()) return 0;
    Stream &stream = it->second;
    stream.headerBytes += static_cast<std::size_t>(name.size() + value.size()) + 32;
    if (stream.headerBytes > maxHeaderListBytes) {
        // nghttp2 resets the stream for us; the rest of the block is decoded but not kept.
        endStream(frame.hd.stream_id,
                  {.kind = Http2StreamEndKind::streamError,
                   .errorCode = NGHTTP2_INTERNAL_ERROR,
                   .detail = QStringLiteral("response headers exceed %1 bytes").arg(maxHeaderListBytes)});
        return NGHTTP2_ERR_TEMPORAL_CALLBACK_FAILURE;
    }
    if (name == ":status") {
        stream.status = value.toByteArray().toInt();
    } else if (!name.startsWith(':')) {
        stream.headers.push_back({name.toByteArray(), value.toByteArray()});
    }
    return 0;
}

int Http2Connection::onFrameReceived(const nghttp2_frame &frame) {
    if ((frame.hd.type == NGHTTP2_HEADERS || frame.hd.type == NGHTTP2_DATA) &&
        (frame.hd.flags & NGHTTP2_FLAG_END_STREAM)) {
        auto it = streams_.find(frame.hd.stream_id);
        if (it != streams_.end()) it->second.remoteEnded = true;
    }
    switch (frame.hd.type) {
        case NGHTTP2_HEADERS: {
            auto it = streams_.find(frame.hd.stream_id);
            if (it == streams_.end()) return 0;
            Stream &stream = it->second;
            // The handler is held here, so a callback that cancels the stream does not free it under us.
            auto handler = stream.handler;
            if (!stream.responseSeen && frame.headers.cat == NGHTTP2_HCAT_RESPONSE) {
                if (stream.status >= 100 && stream.status < 200)
                    return 0;  // informational: the real one follows
                stream.responseSeen = true;
                const int status = stream.status;
                const Http2Headers headers = std::move(stream.headers);
                if (handler->onHeaders) handler->onHeaders(status, headers);
            } else if (stream.responseSeen && (frame.hd.flags & NGHTTP2_FLAG_END_STREAM)) {
                const Http2Headers trailers = std::move(stream.headers);
                if (handler->onTrailers) handler->onTrailers(trailers);
            }
            if (frame.hd.flags & NGHTTP2_FLAG_END_STREAM) endEarlyAnswer(frame.hd.stream_id);
            return 0;
        }
        case NGHTTP2_DATA:
            if (frame.hd.flags & NGHTTP2_FLAG_END_STREAM) endEarlyAnswer(frame.hd.stream_id);
            return 0;
        case NGHTTP2_PING:
            if ((frame.hd.flags & NGHTTP2_FLAG_ACK) && !outstandingPing_.isEmpty() &&
                std::memcmp(frame.ping.opaque_data, outstandingPing_.constData(), 8) == 0) {
                outstandingPing_.clear();
                pingAckTimer_.cancel();
            }
            return 0;
        case NGHTTP2_GOAWAY:
            // nghttp2 closes the streams above the last one with REFUSED_STREAM and sends no
            // RST_STREAM for them, so the GOAWAY is what tells them apart from a real reset.
            goawayReceived_ = true;
            goawayLastStreamId_ = frame.goaway.last_stream_id;
            goawayErrorCode_ = frame.goaway.error_code;
            return 0;
        case NGHTTP2_RST_STREAM: {
            auto it = streams_.find(frame.hd.stream_id);
            if (it != streams_.end()) it->second.rstReceived = true;
            return 0;
        }
        default:
            return 0;
    }
    return 0;
}

void Http2Connection::endEarlyAnswer(std::int32_t streamId) {
    auto it = streams_.find(streamId);
    if (it == streams_.end() || !it->second.responseSeen) return;
    const Stream &stream = it->second;
    if (stream.bodyOffset >= stream.body.size()) return;  // our side is sent (or ends as it is)
    // The server answered before it read our whole body (an early 401, 413, 503): the answer is
    // complete, and the rest of the body, held back by flow control, would never leave. nghttp2
    // would keep the stream open until it had, so our side is reset.
    nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, streamId, NGHTTP2_NO_ERROR);
    endStream(streamId, {.kind = Http2StreamEndKind::completed});
    scheduleFlush();
}

int Http2Connection::onDataChunk(std::int32_t streamId, QByteArrayView data) {
    auto it = streams_.find(streamId);
    if (it == streams_.end()) return 0;
    auto handler = it->second.handler;
    if (handler->onData) handler->onData(data);
    return 0;
}

int Http2Connection::onFrameSent(const nghttp2_frame &frame) {
    if (frame.hd.type == NGHTTP2_HEADERS) {
        auto it = streams_.find(frame.hd.stream_id);
        if (it != streams_.end()) it->second.headersSent = true;
    }
    return 0;
}

int Http2Connection::onFrameNotSent(const nghttp2_frame &frame) {
    // nghttp2 closes the stream itself right after; its HEADERS never left, which onStreamClosed sees.
    (void)frame;
    return 0;
}

int Http2Connection::onStreamClosed(std::int32_t streamId, std::uint32_t errorCode) {
    auto it = streams_.find(streamId);
    if (it == streams_.end()) return 0;
    const Stream &stream = it->second;
    Http2StreamEnd end;
    if (errorCode == NGHTTP2_NO_ERROR && (stream.remoteEnded || !stream.rstReceived)) {
        end.kind = Http2StreamEndKind::completed;
    } else if (stream.rstReceived) {
        // RST_STREAM(NO_ERROR) before the server ended its side cuts the response short too.
        end = {.kind = Http2StreamEndKind::reset, .errorCode = errorCode};
    } else if (goawayReceived_ && streamId > goawayLastStreamId_) {
        end = {
            .kind = Http2StreamEndKind::refusedByGoaway, .errorCode = goawayErrorCode_, .notProcessed = true};
    } else if (!stream.headersSent) {
        end = {.kind = Http2StreamEndKind::neverSent, .notProcessed = true};
    } else {
        end = {.kind = Http2StreamEndKind::streamError, .errorCode = errorCode};
    }
    endStream(streamId, std::move(end));
    return 0;
}

std::size_t Http2Connection::readBody(std::int32_t streamId, std::uint8_t *buffer, std::size_t length,
                                      std::uint32_t *flags) {
    auto it = streams_.find(streamId);
    if (it == streams_.end()) {
        *flags |= NGHTTP2_DATA_FLAG_EOF;
        return 0;
    }
    Stream &stream = it->second;
    const auto left = static_cast<std::size_t>(stream.body.size() - stream.bodyOffset);
    const std::size_t n = std::min(left, length);
    std::memcpy(buffer, stream.body.constData() + stream.bodyOffset, n);
    stream.bodyOffset += static_cast<qsizetype>(n);
    if (stream.bodyOffset == stream.body.size()) {
        *flags |= NGHTTP2_DATA_FLAG_EOF;
        stream.body = QByteArray();  // sent: no need to keep a copy of a large body
        stream.bodyOffset = 0;
    }
    return n;
}

}  // namespace vexo::api::detail
