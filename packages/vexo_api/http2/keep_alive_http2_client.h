#pragma once

// The HTTP/2 client the Connect transport sends through. Runs on one scheduler's thread (the UI
// thread in the program, a FakeScheduler in tests) and takes no locks.
//   - One connection per origin (scheme, host, port), shared by every request. A request made while
//     the connection comes up waits on it; once the connection has closed, or a GOAWAY forbids new
//     streams on it, the next request opens a new one.
//   - A connection that is not up `connectTimeout` after it was opened (a server that accepts TCP
//     and never finishes TLS) fails; its streams end as neverSent and not processed.
//   - At most 256 requests, and 32 MiB of their bodies, wait for a stream (behind the server's
//     stream limit, or for the connection to come up); one more ends at once as neverSent, its
//     text naming the server's limit.
//   - Keep-alive: a PING `pingInterval` after the connection comes up and every interval after that,
//     one outstanding at a time; only its own ACK answers it, and without one within `pingTimeout`
//     the connection is lost. A connection without streams for `idleTimeout` sends GOAWAY(NO_ERROR)
//     and closes. PINGs do not count as activity. A
//     graceful close that a peer does not let complete (it stopped reading) is aborted after one
//     `pingTimeout`, with a reset, so the kernel does not keep the connection either.
//   - A connection whose peer has closed its side (FIN without GOAWAY) ends at once, its streams as
//     connectionLost, and the next request opens a new one.
//   - Every stream ends exactly once (see http2_stream.h); the client never retries.
//   - Destroying the Http2Client releases it: connections without a stream close at once with
//     GOAWAY(NO_ERROR), busy ones when their last stream ends, keeping their PINGs meanwhile. No
//     stream is cancelled by the release.
//
//     auto client = createKeepAliveHttp2Client(scheduler);
//     auto stream = client.request({.url = QUrl("https://server/vexo.v1alpha6.OperatorService/GetInfo"),
//                                   .headers = {...}, .body = bytes}, std::move(handler));

#include <chrono>
#include <memory>

#include "platform/async/scheduler.h"
#include "vexo_api/http2/http2_byte_channel.h"
#include "vexo_api/http2/http2_stream.h"

namespace vexo::api {

using namespace std::chrono_literals;

struct KeepAliveHttp2Options {
    async::Duration pingInterval = 12s;
    async::Duration pingTimeout = 5s;
    async::Duration idleTimeout = 75s;
    // From opening the socket to a connection that carries HTTP/2 (TCP, and TLS with ALPN); a
    // connection not up by then fails, and the streams waiting on it end as not processed.
    async::Duration connectTimeout = 10s;
    // Added to the system trust store for "https" origins. Only tests pass any.
    QList<QSslCertificate> extraCaCertificates{};
    // Replaces the sockets (tests); empty means TCP and TLS sockets.
    Http2ByteChannelFactory channelFactory{};
};

namespace detail {
class Http2ClientCore;
}

class Http2Client {
public:
    explicit Http2Client(std::shared_ptr<detail::Http2ClientCore> core);
    Http2Client(Http2Client &&) noexcept;
    Http2Client &operator=(Http2Client &&) noexcept;
    ~Http2Client();

    // Starts a stream. A request the client cannot send at all (a scheme other than "http" or
    // "https", no host) ends as connectionLost on the next microtask.
    Http2StreamHandle request(Http2Request request, Http2StreamHandler handler);

    // The number of connections open or coming up (tests and diagnostics).
    int connectionCount() const;

private:
    std::shared_ptr<detail::Http2ClientCore> core_;
};

Http2Client createKeepAliveHttp2Client(async::Scheduler &scheduler, KeepAliveHttp2Options options = {});

}  // namespace vexo::api
