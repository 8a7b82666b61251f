#pragma once

// The real WebSocket client of the SIP transport: Boost.Beast over Boost.Asio, with OpenSSL for
// wss. It runs on the given io_context (the SIP worker's loop); every handler is called on the
// thread that runs it, so use it only from that thread. Nothing of Boost leaks out of this header.
//
//     boost::asio::io_context &loop = ...;
//     BeastSipWebSocketConnector connector(loop);
//     WebSocketSipTransport transport(connector, ...);
//
// wss checks the server certificate against the system trust store (OpenSSL's default paths, which
// honour SSL_CERT_FILE and SSL_CERT_DIR) and the URI's host name or IP address, unless the request
// allows a bad certificate. Parsing a trust store costs tens of milliseconds, so the connector keeps
// one TLS context for every wss connection and builds it again only when SSL_CERT_FILE or
// SSL_CERT_DIR names another store; the host check is made per connection.

#include <chrono>
#include <cstddef>
#include <memory>

#include "vexo_calling/sip_engine/transport/websocket_channel.h"

namespace boost::asio {
class io_context;
}

namespace vexo {

namespace beast_websocket {
class TlsContexts;
}

// What one connection may hold back; a peer that goes past a bound loses the connection.
struct BeastSipWebSocketLimits {
    // Frames waiting to be written (their bytes and their bookkeeping); a peer that stops reading
    // fails the connection here instead of growing our memory. One frame alone always fits.
    std::size_t writeQueueBytes = 1024 * 1024;
    // One received message; a longer one fails the connection ("message too big").
    std::size_t frameBytes = 16 * 1024 * 1024;
    // From a close to the socket's end: the frames still queued, our close frame and the peer's
    // answer. Past it the socket is aborted, so a peer that stopped reading cannot hold it open.
    std::chrono::milliseconds closeTimeout{5000};
};

class BeastSipWebSocketConnector : public SipWebSocketConnector {
public:
    using Limits = BeastSipWebSocketLimits;

    explicit BeastSipWebSocketConnector(boost::asio::io_context &context, Limits limits = {});
    ~BeastSipWebSocketConnector() override;

    std::shared_ptr<SipWebSocketChannel> connect(SipWebSocketConnectRequest request,
                                                 SipWebSocketChannelHandlers handlers) override;

private:
    boost::asio::io_context &context_;
    Limits limits_;
    std::shared_ptr<beast_websocket::TlsContexts> tlsContexts_;
};

}  // namespace vexo
