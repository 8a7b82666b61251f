#pragma once

// One HTTP/2 connection of the keep-alive client: an nghttp2 client session over a byte channel,
// with its PING keep-alive, idle close and stream bookkeeping. Internal to the client; see
// keep_alive_http2_client.h for what callers are promised.
//
// nghttp2 may not be re-entered from its own callbacks, and a connection is never destroyed inside
// one: every call into the session goes through `inLibrary_`, and work that would re-enter is
// posted as a microtask.

#include <nghttp2/nghttp2.h>

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/async/lifetime.h"
#include "platform/async/scheduler.h"
#include "vexo_api/http2/http2_byte_channel.h"
#include "vexo_api/http2/http2_stream.h"
#include "vexo_api/http2/keep_alive_http2_client.h"

namespace vexo::api::detail {

class Http2Connection final : public Http2StreamControl,
                              public std::enable_shared_from_this<Http2Connection> {
public:
    // `closed` runs once, on a microtask, when the connection has ended; the owner drops it then.
    Http2Connection(async::Scheduler &scheduler, Http2Origin origin,
                    std::unique_ptr<Http2ByteChannel> channel, const KeepAliveHttp2Options &options,
                    async::UniqueFunction<void()> closed);
    ~Http2Connection() override;

    void start();
    // False once the connection has ended, a GOAWAY arrived, or nghttp2 refuses new streams.
    bool acceptsNewStreams() const;
    Http2StreamHandle submit(Http2Request request, Http2StreamHandler handler);
    // The owner let go: close as soon as no stream is left.
    void release();
    std::size_t streamCount() const { return streams_.size(); }
    bool isEnded() const { return phase_ == Phase::ended; }

    void cancelStream(std::uint64_t token) override;

    // nghttp2 callbacks (static trampolines in the source forward here).
    int onBeginHeaders(const nghttp2_frame &frame);
    int onHeader(const nghttp2_frame &frame, QByteArrayView name, QByteArrayView value);
    int onFrameReceived(const nghttp2_frame &frame);
    int onDataChunk(std::int32_t streamId, QByteArrayView data);
    int onFrameSent(const nghttp2_frame &frame);
    int onFrameNotSent(const nghttp2_frame &frame);
    int onStreamClosed(std::int32_t streamId, std::uint32_t errorCode);
    std::size_t readBody(std::int32_t streamId, std::uint8_t *buffer, std::size_t length,
                         std::uint32_t *flags);

private:
    enum class Phase { connecting, up, closing, ended };

    struct Stream {
        std::shared_ptr<Http2StreamHandler> handler;
        QByteArray body;
        qsizetype bodyOffset = 0;
        Http2Headers headers;
        std::size_t headerBytes = 0;  // of the header list being received
        int status = 0;
        bool responseSeen = false;
        bool headersSent = false;
        bool rstReceived = false;
        bool remoteEnded = false;  // the server's END_STREAM arrived
    };

    // Why a new request may not join the ones waiting for a stream, or empty when it may.
    QString queueRefusal(qint64 bodyBytes) const;

    void onChannelUp();
    void onChannelReceived(const QByteArray &bytes);
    void onChannelFailed(const QString &reason);

    void flush();
    void scheduleFlush();
    void sendPing();
    void pingTimedOut();
    void updateIdleTimer();
    void closeGracefully();
    // Ends the connection: every stream still open ends by the rules for a lost connection.
    void fail(const QString &reason);
    void finish();
    // What fail() and finish() share: timers stopped, the channel closed (graceful) or aborted, and
    // the owner told on a microtask.
    void endConnection(bool graceful);
    void endStream(std::int32_t streamId, Http2StreamEnd end);
    // A response the server has ended while our request body is still unsent.
    void endEarlyAnswer(std::int32_t streamId);
    void deliverEnd(std::shared_ptr<Http2StreamHandler> handler, Http2StreamEnd end);

    async::Scheduler &scheduler_;
    Http2Origin origin_;
    std::unique_ptr<Http2ByteChannel> channel_;
    KeepAliveHttp2Options options_;
    async::UniqueFunction<void()> closed_;
    nghttp2_session *session_ = nullptr;
    Phase phase_ = Phase::connecting;
    int inLibrary_ = 0;
    bool flushPosted_ = false;
    bool released_ = false;
    bool goawayReceived_ = false;
    std::int32_t goawayLastStreamId_ = 0;
    std::uint32_t goawayErrorCode_ = 0;
    std::unordered_map<std::int32_t, Stream> streams_;
    std::uint64_t pingCounter_ = 0;
    QByteArray outstandingPing_;
    async::Timer connectTimer_;
    bool connectTimedOut_ = false;
    async::Timer pingTimer_;
    async::Timer pingAckTimer_;
    async::Timer idleTimer_;
    async::Timer closeTimer_;  // bounds a graceful close
    async::Alive alive_;
};

}  // namespace vexo::api::detail
