#include "vexo_calling/sip_engine/transport/beast/websocket_connector.h"

#include <QUrl>

#include "vexo_calling/sip_engine/transport/beast/websocket_endpoint.h"

namespace vexo {
namespace beast_websocket {
namespace {

// RFC 7230 token characters: a header name made of anything else could end the header early.
bool isToken(const QString &name) {
    static const QString separators = QStringLiteral("()<>@,;:\\\"/[]?={} \t");
    if (name.isEmpty()) return false;
    for (const QChar c : name) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || separators.contains(c)) return false;
    }
    return true;
}

// A CR or LF inside a value would start a header (or a body) of its own on the wire.
bool isSafeValue(const QString &value) {
    for (const QChar c : value) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0) return false;
    }
    return true;
}

}  // namespace

Endpoint endpointFor(const SipWebSocketConnectRequest &request) {
    const QUrl url(request.uri, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("ws") && scheme != QLatin1String("wss")) ||
        url.host().isEmpty()) {
        throw SipWebSocketException(QStringLiteral("Invalid WebSocket URI."));
    }
    Endpoint endpoint;
    endpoint.secure = scheme == QLatin1String("wss");
    endpoint.host = url.host(QUrl::FullyEncoded).toStdString();
    if (endpoint.host.size() > 1 && endpoint.host.front() == '[') {
        endpoint.host = endpoint.host.substr(1, endpoint.host.size() - 2);
    }
    endpoint.hostIsIpAddress = isIpAddress(endpoint.host);
    const int defaultPort = endpoint.secure ? 443 : 80;
    const int port = url.port(defaultPort);
    endpoint.port = std::to_string(port);
    const std::string bracketed =
        endpoint.host.find(':') != std::string::npos ? "[" + endpoint.host + "]" : endpoint.host;
    endpoint.hostHeader = port == defaultPort ? bracketed : bracketed + ":" + endpoint.port;
    endpoint.target = url.path(QUrl::FullyEncoded).toStdString();
    // Appended char by char: GCC 12 at -O3 reports a false -Wrestrict overlap in std::string for
    // `target = "/"` and `"?" + query`.
    if (endpoint.target.empty()) endpoint.target.push_back('/');
    if (url.hasQuery()) {
        endpoint.target.push_back('?');
        endpoint.target += url.query(QUrl::FullyEncoded).toStdString();
    }
    for (const auto &[name, value] : request.headers) {
        if (!isToken(name) || !isSafeValue(value)) {
            throw SipWebSocketException(QStringLiteral("Invalid WebSocket handshake header: ") +
                                        (isToken(name) ? name : QStringLiteral("<invalid name>")) + ".");
        }
        endpoint.headers.emplace_back(name.toStdString(), value.toStdString());
    }
    return endpoint;
}

}  // namespace beast_websocket

BeastSipWebSocketConnector::BeastSipWebSocketConnector(boost::asio::io_context &context, Limits limits)
    : context_(context), limits_(limits), tlsContexts_(beast_websocket::makeTlsContexts()) {}

BeastSipWebSocketConnector::~BeastSipWebSocketConnector() = default;

std::shared_ptr<SipWebSocketChannel> BeastSipWebSocketConnector::connect(
    SipWebSocketConnectRequest request, SipWebSocketChannelHandlers handlers) {
    beast_websocket::Endpoint endpoint;
    try {
        endpoint = beast_websocket::endpointFor(request);
    } catch (...) {
        return beast_websocket::failedChannel(context_, std::current_exception(), std::move(handlers));
    }
    if (endpoint.secure) {
        return beast_websocket::connectSecure(context_, *tlsContexts_, limits_, std::move(endpoint),
                                              std::move(request), std::move(handlers));
    }
    return beast_websocket::connectPlain(context_, limits_, std::move(endpoint), std::move(handlers));
}

}  // namespace vexo
