#pragma once

// An HTTP/2 server inside the test process: an nghttp2 server session per connection, reached
// through in-memory byte channels that deliver on the scheduler's microtasks (no time passes on a
// FakeScheduler). Tests script how it answers and look at what it saw.
//
//     InProcessHttp2Server server(scheduler);
//     server.onRequest = [&](const InProcessHttp2Server::Request &r) { server.respond(r, 200, {}, "ok"); };
//     auto client = createKeepAliveHttp2Client(scheduler, {.channelFactory = server.channelFactory()});

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/scheduler.h"
#include "vexo_api/http2/http2_byte_channel.h"
#include "vexo_api/http2/http2_stream.h"

namespace vexo::api::testing {

class InProcessHttp2Server {
public:
    struct Request {
        int session = 0;  // index of the connection, from 0
        std::int32_t streamId = 0;
        QByteArray method;
        QByteArray path;
        QByteArray authority;
        Http2Headers headers;  // without the pseudo-headers
        QByteArray body;
    };

    explicit InProcessHttp2Server(async::Scheduler &scheduler);
    ~InProcessHttp2Server();

    Http2ByteChannelFactory channelFactory();

    // Called when a request has arrived whole; the default answers 200 with body "ok".
    std::function<void(const Request &)> onRequest;
    // Called when a request's headers have arrived, before its body (the body is empty here).
    std::function<void(const Request &)> onRequestHeaders;

    void respond(const Request &request, int status, Http2Headers headers = {}, QByteArray body = {},
                 Http2Headers trailers = {});
    // Response headers and a first chunk, the stream left open for sendData.
    void respondOpen(const Request &request, int status, QByteArray firstChunk = {},
                     Http2Headers headers = {});
    void sendData(const Request &request, QByteArray chunk, bool endStream);
    void reset(const Request &request, std::uint32_t code);
    // Settings the client sent on a connection, by identifier (absent: not sent).
    std::optional<std::uint32_t> clientSetting(int session, std::int32_t id) const;
    void goaway(int session, std::int32_t lastStreamId, std::uint32_t code);
    // The server's first SETTINGS carry this stream limit (0: none).
    void setMaxConcurrentStreams(std::uint32_t limit) { maxConcurrentStreams_ = limit; }
    void setRefuseConnections(bool refuse) { refuseConnections_ = refuse; }
    // New connections never come up (a server that accepts TCP and never finishes TLS).
    void setStallConnections(bool stall) { stallConnections_ = stall; }
    // The server's first SETTINGS carry this initial stream window, and the server opens no window
    // again by itself: a request body larger than it is held back by flow control (0: defaults).
    void setInitialWindowSize(std::uint32_t size) { initialWindowSize_ = size; }
    // The connection turns into a black hole: nothing more is read, nothing more is sent.
    void blackHole(int session);
    // The server side goes away: the client's channel fails with `reason`.
    void dropConnection(int session, const QString &reason);

    int sessionCount() const;
    int pingsReceived(int session) const;
    // Streams the client reset, with their codes, and GOAWAY codes the client sent.
    std::vector<std::pair<std::int32_t, std::uint32_t>> resetsReceived(int session) const;
    std::vector<std::uint32_t> goawaysReceived(int session) const;
    bool clientClosed(int session) const;  // the client closed or aborted its channel
    int peakOpenStreams() const { return peakOpenStreams_; }
    int requestsReceived() const { return requestsReceived_; }

    class Session;

private:
    friend class Session;
    async::Scheduler &scheduler_;
    std::vector<std::shared_ptr<Session>> sessions_;
    std::uint32_t maxConcurrentStreams_ = 0;
    bool refuseConnections_ = false;
    bool stallConnections_ = false;
    std::uint32_t initialWindowSize_ = 0;
    int openStreams_ = 0;
    int peakOpenStreams_ = 0;
    int requestsReceived_ = 0;
};

}  // namespace vexo::api::testing
