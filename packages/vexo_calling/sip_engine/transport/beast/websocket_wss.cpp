// The TLS (wss) connection: certificate policy, host check, SNI and the key log.
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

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

}  // namespace

// Loading a trust store parses every certificate in it (tens of milliseconds for a system bundle),
// so one context serves every connector of the process (a worker that starts again, a second
// worker) and is built again only when the store it would load changes: SSL_CERT_FILE and
// SSL_CERT_DIR are read at each connect, as OpenSSL would read them. The context holds only the
// trust store and the key-log hook; all else is set on each connection's own SSL object, and
// OpenSSL lets threads make connections from one context at once.
class TlsContexts {
public:
    std::shared_ptr<ssl::context> current() {
        TrustSettings settings{variable(X509_get_default_cert_file_env()),
                               variable(X509_get_default_cert_dir_env())};
        if (!context_ || settings != settings_) {
            context_ = shared(settings);
            settings_ = std::move(settings);
        }
        return context_;
    }

private:
    using TrustSettings = std::pair<std::optional<std::string>, std::optional<std::string>>;

    static std::optional<std::string> variable(const char *name) {
        const char *value = ::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    }

    static std::shared_ptr<ssl::context> shared(const TrustSettings &settings) {
        struct Cache {
            std::mutex mutex;
            TrustSettings settings;
            std::shared_ptr<ssl::context> context;
        };
        // Never destroyed: a context freed after OpenSSL's own exit handlers would crash the exit.
        static Cache *const cache = new Cache;
        std::lock_guard lock(cache->mutex);
        if (!cache->context || cache->settings != settings) {
            auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
            context->set_default_verify_paths();
            // X25519 first, as browsers offer it: a system configuration that puts P-384 first
            // costs each handshake about a millisecond of key exchange on either side. Where the
            // list cannot be set, OpenSSL's own stays.
            SSL_CTX_set1_groups_list(context->native_handle(), "X25519:P-256:P-384:P-521");
            // Every handshake goes through the callback; it writes only for a connection that has
            // a key-log sink of its own.
            SSL_CTX_set_keylog_callback(context->native_handle(), forwardKeyLogLine);
            cache->context = std::move(context);
            cache->settings = settings;
        }
        return cache->context;
    }

    std::shared_ptr<ssl::context> context_;
    TrustSettings settings_;
};

namespace {

struct Tls {
    static constexpr bool secure = true;
    static constexpr auto clientRole = ssl::stream_base::client;

    Tls(std::shared_ptr<ssl::context> context, bool allowBadCertificate,
        std::function<void(const char *)> keyLogLine)
        : context(std::move(context)),
          allowBadCertificate(allowBadCertificate),
          keyLogLine(std::move(keyLogLine)) {}

    template <class Stream>
    Stream makeStream(net::io_context &io) {
        return Stream(io, *context);
    }

    // Per connection, on its own SSL object: the key-log sink, the server name, the certificate
    // policy and the host check; the shared context holds only the trust store.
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

    std::shared_ptr<ssl::context> context;  // kept while the connection's SSL object uses it
    bool allowBadCertificate;
    std::function<void(const char *)> keyLogLine;
};

using SecureConnection = Connection<websocket::stream<beast::ssl_stream<beast::tcp_stream>>, Tls>;

}  // namespace

std::shared_ptr<TlsContexts> makeTlsContexts() {
    return std::make_shared<TlsContexts>();
}

std::shared_ptr<SipWebSocketChannel> connectSecure(net::io_context &context, TlsContexts &contexts,
                                                   const BeastSipWebSocketLimits &limits, Endpoint endpoint,
                                                   SipWebSocketConnectRequest request,
                                                   SipWebSocketChannelHandlers handlers) {
    std::shared_ptr<ssl::context> tlsContext;
    try {
        tlsContext = contexts.current();
    } catch (const std::exception &error) {
        return failedChannel(context,
                             failure(QStringLiteral("Cannot set up TLS: ") + QString::fromUtf8(error.what())),
                             std::move(handlers));
    }
    auto connection = std::make_shared<SecureConnection>(
        context, limits, std::move(endpoint), std::move(handlers), std::move(tlsContext),
        request.allowBadCertificate, std::move(request.keyLogLine));
    connection->start();
    return std::make_shared<Handle<SecureConnection>>(std::move(connection));
}

}  // namespace vexo::beast_websocket
