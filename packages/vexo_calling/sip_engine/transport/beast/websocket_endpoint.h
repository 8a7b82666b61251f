#pragma once

// Internal to the Beast WebSocket client: what one connection needs, parsed from the request, and
// the two factories (one translation unit each, so that ws and wss compile in parallel).

#include <memory>
#include <string>
#include <vector>

#include "vexo_calling/sip_engine/transport/beast/websocket_connector.h"

namespace boost::asio {
class io_context;
}

namespace vexo::beast_websocket {

struct Endpoint {
    bool secure = false;
    std::string host;  // without brackets
    std::string port;
    std::string hostHeader;  // host[:port], the port left out when it is the scheme's default
    std::string target;      // path and query, "/" at least
    bool hostIsIpAddress = false;
    std::vector<std::pair<std::string, std::string>> headers;
};

// An IPv4 or IPv6 literal (for which TLS checks the address and sends no server name).
bool isIpAddress(const std::string &host);

// Parses and checks the URI and the headers; throws SipWebSocketException when they cannot be used.
Endpoint endpointFor(const SipWebSocketConnectRequest &request);

std::shared_ptr<SipWebSocketChannel> connectPlain(boost::asio::io_context &context,
                                                  const BeastSipWebSocketLimits &limits, Endpoint endpoint,
                                                  SipWebSocketChannelHandlers handlers);

// The TLS client context of a connector's wss connections, for the trust store in force; defined
// with them.
std::shared_ptr<TlsContexts> makeTlsContexts();
std::shared_ptr<SipWebSocketChannel> connectSecure(boost::asio::io_context &context, TlsContexts &contexts,
                                                   const BeastSipWebSocketLimits &limits, Endpoint endpoint,
                                                   SipWebSocketConnectRequest request,
                                                   SipWebSocketChannelHandlers handlers);
// A channel whose handshake fails at once (on the loop) with this failure.
std::shared_ptr<SipWebSocketChannel> failedChannel(boost::asio::io_context &context,
                                                   std::exception_ptr failure,
                                                   SipWebSocketChannelHandlers handlers);

}  // namespace vexo::beast_websocket
