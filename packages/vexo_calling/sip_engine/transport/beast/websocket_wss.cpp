// The TLS (wss) connection: certificate policy, host check, SNI and the key log.
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "vexo_calling/sip_engine/transport/beast/websocket_channel_impl.h"

namespace vexo::beast_websocket {
namespace {

namespace ssl = net::ssl;

// Asio keeps its own data in the SSL object's app data (and deletes it), so the key-log sink
// lives at an index of our own.
int keyLogIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

void forwardKeyLogLine(const SSL *ssl, const char *line) {
    auto *sink = static_cast<std::function<void(const char *)> *>(SSL_get_ex_data(ssl, keyLogIndex()));
    if (sink && *sink) (*sink)(line);
}

struct Tls {
    static constexpr bool secure = true;
    static constexpr auto clientRole = ssl::stream_base::client;

    Tls(bool allowBadCertificate, std::function<void(const char *)> keyLogLine)
        : context(ssl::context::tls_client),
          allowBadCertificate(allowBadCertificate),
          keyLogLine(std::move(keyLogLine)) {
        // Read per connection, so that the trust store (SSL_CERT_FILE, SSL_CERT_DIR) is the current one.
        context.set_default_verify_paths();
        if (this->keyLogLine) SSL_CTX_set_keylog_callback(context.native_handle(), forwardKeyLogLine);
    }

    template <class Stream>
    Stream makeStream(net::io_context &io) {
        return Stream(io, context);
    }

    template <class TlsStream>
    void prepare(TlsStream &stream, const Endpoint &endpoint) {
        SSL *native = stream.native_handle();
        if (keyLogLine) SSL_set_ex_data(native, keyLogIndex(), &keyLogLine);
        // No SNI for IP literals (RFC 6066).
        if (!endpoint.hostIsIpAddress && !SSL_set_tlsext_host_name(native, endpoint.host.c_str())) {
            throw SipWebSocketException(QStringLiteral("Cannot set the TLS server name."));
        }
        if (allowBadCertificate) {
            stream.set_verify_mode(ssl::verify_none);
            return;
        }
        stream.set_verify_mode(ssl::verify_peer);
        // OpenSSL's own host check gives a precise verify result ("IP address mismatch" ...).
        const int checked = endpoint.hostIsIpAddress
                                ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(native), endpoint.host.c_str())
                                : SSL_set1_host(native, endpoint.host.c_str());
        if (checked != 1) throw SipWebSocketException(QStringLiteral("Cannot set the TLS host check."));
    }

    template <class TlsStream>
    QString verifyText(TlsStream &stream) const {
        const long result = SSL_get_verify_result(stream.native_handle());
        if (allowBadCertificate || result == X509_V_OK) return {};
        return QString::fromUtf8(X509_verify_cert_error_string(result));
    }

    ssl::context context;
    bool allowBadCertificate;
    std::function<void(const char *)> keyLogLine;
};

using SecureConnection = Connection<websocket::stream<beast::ssl_stream<beast::tcp_stream>>, Tls>;

}  // namespace

std::shared_ptr<SipWebSocketChannel> connectSecure(net::io_context &context, Endpoint endpoint,
                                                   SipWebSocketConnectRequest request,
                                                   SipWebSocketChannelHandlers handlers) {
    auto connection =
        std::make_shared<SecureConnection>(context, std::move(endpoint), std::move(handlers),
                                           request.allowBadCertificate, std::move(request.keyLogLine));
    connection->start();
    return std::make_shared<Handle<SecureConnection>>(std::move(connection));
}

}  // namespace vexo::beast_websocket
