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
// honour SSL_CERT_FILE and SSL_CERT_DIR as they are when connecting) and the URI's host name or IP
// address, unless the request allows a bad certificate.

#include "vexo_calling/sip_engine/transport/websocket_channel.h"

namespace boost::asio {
class io_context;
}

namespace vexo {

class BeastSipWebSocketConnector : public SipWebSocketConnector {
public:
    explicit BeastSipWebSocketConnector(boost::asio::io_context &context) : context_(context) {}

    std::shared_ptr<SipWebSocketChannel> connect(SipWebSocketConnectRequest request,
                                                 SipWebSocketChannelHandlers handlers) override;

private:
    boost::asio::io_context &context_;
};

}  // namespace vexo
