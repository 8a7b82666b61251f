#pragma once

// Internal to the Beast WebSocket client; included only by its two translation units (ws, wss),
// because instantiating Beast's streams costs half a minute and a gigabyte per unit.

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <charconv>
#include <chrono>
#include <deque>
#include <optional>
#include <type_traits>

#include "vexo_calling/sip_engine/transport/beast/websocket_endpoint.h"

namespace vexo::beast_websocket {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;

// A close reason holds at most 123 bytes; cut at a UTF-8 boundary so the peer gets valid text.
inline std::string closeReasonText(const QString &reason) {
    QByteArray bytes = reason.toUtf8();
    if (bytes.size() > 123) {
        int end = 123;
        while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) --end;
        bytes.truncate(end);
    }
    return bytes.toStdString();
}

// The peer's reason phrase goes into our failure text, which ends up in logs: printable ASCII only,
// cut short, and never a value of our own handshake headers (a cookie or token a peer echoes back).
inline QString peerReasonText(std::string text,
                              const std::vector<std::pair<std::string, std::string>> &headers) {
    static const std::string redacted = "<redacted>";
    for (const auto &[name, value] : headers) {
        if (value.size() < 4) continue;
        for (auto at = text.find(value); at != std::string::npos;
             at = text.find(value, at + redacted.size())) {
            text.replace(at, value.size(), redacted);
        }
    }
    constexpr std::size_t longest = 80;
    QString result;
    for (const char c : text) {
        if (std::size_t(result.size()) == longest) {
            result += QStringLiteral("...");
            break;
        }
        result += c >= 0x20 && c < 0x7f ? QChar::fromLatin1(c) : QChar(u'?');
    }
    return result;
}

inline std::exception_ptr failure(const QString &message) {
    return std::make_exception_ptr(SipWebSocketException(message));
}

inline std::exception_ptr failure(const char *stage, const beast::error_code &error,
                                  const QString &detail = {}) {
    QString message = QStringLiteral("WebSocket %1 failed: %2")
                          .arg(QLatin1String(stage), QString::fromStdString(error.message()));
    if (!detail.isEmpty()) message += QStringLiteral(" (") + detail + ")";
    return failure(message);
}

// The connection; `Tls` adds what wss needs (the TLS set-up and handshake). Every completion
// handler holds a reference, so the object lives until its last operation has finished; the
// handle given out (Handle below) aborts it when the transport drops it.
template <class Stream, class Tls>
class Connection : public std::enable_shared_from_this<Connection<Stream, Tls>> {
public:
    template <class... TlsArguments>
    Connection(net::io_context &context, const BeastSipWebSocketLimits &limits, Endpoint endpoint,
               SipWebSocketChannelHandlers handlers, TlsArguments &&...tlsArguments)
        : context_(context),
          limits_(limits),
          endpoint_(std::move(endpoint)),
          handlers_(std::move(handlers)),
          tls_(std::forward<TlsArguments>(tlsArguments)...),
          resolver_(context),
          stream_(tls_.template makeStream<Stream>(context)),
          closeTimer_(context) {}

    Tls &tls() { return tls_; }

    void start() {
        // An address needs no lookup: the resolver would start a thread of its own for it (some
        // milliseconds on every new worker) only to hand the same address back.
        if (endpoint_.hostIsIpAddress) {
            beast::error_code error;
            const auto address = net::ip::make_address(endpoint_.host, error);
            unsigned short port = 0;
            const char *end = endpoint_.port.data() + endpoint_.port.size();
            const auto parsed = std::from_chars(endpoint_.port.data(), end, port);
            if (!error && parsed.ec == std::errc() && parsed.ptr == end) {
                beast::get_lowest_layer(stream_).async_connect(
                    tcp::endpoint(address, port),
                    [self = this->shared_from_this()](beast::error_code error) { self->onConnected(error); });
                return;
            }
        }
        resolver_.async_resolve(
            endpoint_.host, endpoint_.port,
            [self = this->shared_from_this()](beast::error_code error, tcp::resolver::results_type results) {
                self->onResolved(error, std::move(results));
            });
    }

    // `unlessQueued`: a frame that repeats the one such frame still queued is left out.
    bool sendText(const QByteArray &utf8, bool unlessQueued = false) {
        if (phase_ != Phase::open) throw StateError(QStringLiteral("WebSocket is not open."));
        if (unlessQueued && repeatQueued_) return false;
        const auto size = std::size_t(utf8.size());
        if (!writes_.empty() && queuedBytes_ + cost(size) > limits_.writeQueueBytes) {
            auto error =
                failure(QStringLiteral("WebSocket write queue exceeded %1 bytes: the peer is not reading.")
                            .arg(limits_.writeQueueBytes));
            failLater(error);
            std::rethrow_exception(error);
        }
        writes_.push_back({std::string(utf8.constData(), size), unlessQueued});
        queuedBytes_ += cost(size);
        repeatQueued_ = repeatQueued_ || unlessQueued;
        if (!writing_) writeNext();
        return true;
    }

    void detach() {
        handlers_.frame = nullptr;
        handlers_.error = nullptr;
        handlers_.closed = nullptr;
        laterError_ = nullptr;
    }

    void close(int code, const QString &reason, std::function<void()> done) {
        switch (phase_) {
            case Phase::connecting:
                abort();
                finishReady(failure(QStringLiteral("WebSocket closed before the handshake completed.")));
                post(std::move(done));
                return;
            case Phase::open:
                phase_ = Phase::closing;
                laterError_ = nullptr;
                closeReason_ = websocket::close_reason(static_cast<websocket::close_code>(code),
                                                       closeReasonText(reason));
                closeDone_.push_back(std::move(done));
                armCloseTimer();
                if (!writing_) closeNow();
                return;
            case Phase::closing:
                closeDone_.push_back(std::move(done));
                return;
            case Phase::closed:
                post(std::move(done));
                return;
        }
    }

    // The transport let go of the connection: a close in progress may finish on its own (bounded
    // by the close timer), anything else ends now.
    void release() {
        if (phase_ == Phase::closing) {
            handlers_ = {};
            return;
        }
        abort();
    }

    // Ends the connection without a close handshake; no handler is called afterwards.
    void abort() {
        handlers_ = {};
        laterError_ = nullptr;
        phase_ = Phase::closed;
        resolver_.cancel();
        closeTimer_.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(stream_).socket().close(ignored);
    }

private:
    enum class Phase { connecting, open, closing, closed };

    struct Write {
        std::string bytes;
        bool unlessQueued = false;
    };
    // What a queued frame holds in memory: a flood of tiny frames costs more than its payload.
    static std::size_t cost(std::size_t size) { return size + sizeof(Write); }

    void post(std::function<void()> done) {
        if (done) net::post(context_, std::move(done));
    }

    void onResolved(beast::error_code error, tcp::resolver::results_type results) {
        if (phase_ != Phase::connecting) return;
        if (error) return failConnect(failure("resolve", error));
        beast::get_lowest_layer(stream_).async_connect(
            results, [self = this->shared_from_this()](beast::error_code error, const tcp::endpoint &) {
                self->onConnected(error);
            });
    }

    void onConnected(beast::error_code error) {
        if (phase_ != Phase::connecting) return;
        if (error) return failConnect(failure("connect", error));
        // SIP sends small messages back to back (an ACK and the INVITE after it): without this the
        // second waits for the peer's delayed acknowledgement of the first, some 40 ms.
        beast::error_code ignored;
        beast::get_lowest_layer(stream_).socket().set_option(tcp::no_delay(true), ignored);
        if constexpr (Tls::secure) {
            try {
                tls_.prepare(stream_.next_layer(), endpoint_);
            } catch (...) {
                return failConnect(std::current_exception());
            }
            stream_.next_layer().async_handshake(
                Tls::clientRole, [self = this->shared_from_this()](beast::error_code error) {
                    if (self->phase_ != Phase::connecting) return;
                    if (error)
                        return self->failConnect(failure("TLS handshake", error,
                                                         self->tls_.verifyText(self->stream_.next_layer())));
                    self->handshake();
                });
        } else {
            handshake();
        }
    }

    void handshake() {
        // No status until the peer's head has been read whole (a response starts as "200 OK").
        response_.result(0u);
        stream_.set_option(websocket::stream_base::decorator(
            [headers = endpoint_.headers](websocket::request_type &request) {
                for (const auto &[name, value] : headers) request.set(name, value);
            }));
        stream_.async_handshake(
            response_, endpoint_.hostHeader, endpoint_.target,
            [self = this->shared_from_this()](beast::error_code error) { self->onHandshake(error); });
    }

    void onHandshake(beast::error_code error) {
        if (phase_ != Phase::connecting) return;
        if (error) {
            QString detail;
            if (response_.result_int() != 0) {
                detail = QStringLiteral("HTTP %1 %2")
                             .arg(response_.result_int())
                             .arg(peerReasonText(std::string(response_.reason()), endpoint_.headers));
            }
            return failConnect(failure("handshake", error, detail));
        }
        if (const auto refused = unofferedSubprotocol()) {
            return failConnect(failure(
                QStringLiteral("WebSocket handshake failed: the server selected the subprotocol \"%1\", "
                               "which was not offered.")
                    .arg(peerReasonText(*refused, endpoint_.headers))));
        }
        auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
        // Bounds the close handshake; the SIP layer keeps the connection alive with its own pings.
        timeouts.handshake_timeout = limits_.closeTimeout;
        stream_.set_option(timeouts);
        stream_.read_message_max(limits_.frameBytes);
        phase_ = Phase::open;
        finishReady(nullptr);
        read();
    }

    // Beast does not look at the subprotocol of the answer. A server that selects none is taken (one
    // that knows no subprotocols still speaks SIP), but one we did not offer, or several at once,
    // fails the connection (RFC 6455 section 4.1): the peer would speak something else.
    std::optional<std::string> unofferedSubprotocol() const {
        const auto field = beast::http::field::sec_websocket_protocol;
        const auto count = response_.count(field);
        if (count == 0) return std::nullopt;
        const std::string selected = trimmed(std::string(response_[field]));
        if (count > 1) return selected + ", ...";
        for (const auto &[name, value] : endpoint_.headers) {
            if (!beast::iequals(name, "Sec-WebSocket-Protocol")) continue;
            std::size_t begin = 0;
            while (begin <= value.size()) {
                std::size_t end = value.find(',', begin);
                if (end == std::string::npos) end = value.size();
                if (trimmed(value.substr(begin, end - begin)) == selected && !selected.empty())
                    return std::nullopt;
                begin = end + 1;
            }
        }
        return selected;
    }

    static std::string trimmed(std::string text) {
        const auto space = [](char c) { return c == ' ' || c == '\t'; };
        while (!text.empty() && space(text.back())) text.pop_back();
        std::size_t begin = 0;
        while (begin < text.size() && space(text[begin])) ++begin;
        return text.substr(begin);
    }

    void failConnect(std::exception_ptr error) {
        abort();
        finishReady(std::move(error));
    }

    void finishReady(std::exception_ptr error) {
        auto ready = std::exchange(ready_, nullptr);
        if (!ready) return;
        net::post(context_, [ready = std::move(ready), error] { ready(error); });
    }

    void read() {
        stream_.async_read(buffer_, [self = this->shared_from_this()](beast::error_code error, std::size_t) {
            self->onRead(error);
        });
    }

    void onRead(beast::error_code error) {
        if (phase_ == Phase::closed || phase_ == Phase::closing) return;
        if (error == websocket::error::closed) {
            finish();
            if (auto closed = std::exchange(handlers_.closed, nullptr)) closed();
            handlers_ = {};
            return;
        }
        if (error == websocket::error::message_too_big) {
            return fail(failure("read", error, QStringLiteral("limit %1 bytes").arg(limits_.frameBytes)));
        }
        if (error) return fail(failure("read", error));
        SipWebSocketFrame frame;
        frame.type = stream_.got_text() ? SipWebSocketFrameType::text : SipWebSocketFrameType::binary;
        const auto data = buffer_.cdata();
        frame.bytes = QByteArray(static_cast<const char *>(data.data()), qsizetype(data.size()));
        buffer_.consume(buffer_.size());
        if (auto handler = handlers_.frame) handler(std::move(frame));
        if (phase_ == Phase::open) read();
    }

    void writeNext() {
        writing_ = true;
        stream_.text(true);
        stream_.async_write(net::buffer(writes_.front().bytes),
                            [self = this->shared_from_this()](beast::error_code error, std::size_t) {
                                self->onWritten(error);
                            });
    }

    void onWritten(beast::error_code error) {
        writing_ = false;
        if (phase_ == Phase::closed) return;
        if (error) return fail(failure("write", error));
        queuedBytes_ -= cost(writes_.front().bytes.size());
        if (writes_.front().unlessQueued) repeatQueued_ = false;
        writes_.pop_front();
        if (!writes_.empty()) return writeNext();
        if (phase_ == Phase::closing) closeNow();
    }

    // A peer that stopped reading holds our queued frames, and so the close frame, back for ever:
    // the close has this long, then the socket goes. It goes with a reset: closed gracefully, the
    // kernel would keep the connection and its unsent bytes (megabytes) for as long as the peer
    // keeps its window shut.
    void armCloseTimer() {
        closeTimer_.expires_after(limits_.closeTimeout);
        closeTimer_.async_wait([self = this->shared_from_this()](beast::error_code error) {
            if (error || self->phase_ != Phase::closing) return;
            self->reset();
            for (auto &done : std::exchange(self->closeDone_, {})) self->post(std::move(done));
            self->handlers_ = {};
        });
    }

    void closeNow() {
        stream_.async_close(closeReason_, [self = this->shared_from_this()](beast::error_code) {
            // A wss peer may drop the TCP connection right after its close frame (stream_truncated):
            // the close handshake is done either way, so the result does not matter.
            self->finish();
            for (auto &done : std::exchange(self->closeDone_, {})) self->post(std::move(done));
            self->handlers_ = {};
        });
    }

    void fail(std::exception_ptr error) {
        const bool wasClosing = phase_ == Phase::closing;
        finish();
        if (wasClosing) {
            for (auto &done : std::exchange(closeDone_, {})) post(std::move(done));
        } else if (auto handler = std::exchange(handlers_.error, nullptr)) {
            handler(std::move(error));
        }
        handlers_ = {};
    }

    // Fails the connection from inside a call on it: the error handler runs later, on the loop,
    // unless the channel is detached or closed first.
    void failLater(std::exception_ptr error) {
        laterError_ = std::exchange(handlers_.error, nullptr);
        reset();
        handlers_ = {};
        net::post(context_, [self = this->shared_from_this(), error] {
            if (auto handler = std::exchange(self->laterError_, nullptr)) handler(error);
        });
    }

    // Ends a connection whose peer has stopped reading: a reset, not a close that waits in the
    // kernel for the peer to take what we queued.
    void reset() {
        beast::error_code ignored;
        beast::get_lowest_layer(stream_).socket().set_option(net::socket_base::linger(true, 0), ignored);
        finish();
    }

    // TLS streams keep the TCP connection open after the close handshake: close it here.
    void finish() {
        phase_ = Phase::closed;
        writes_.clear();
        queuedBytes_ = 0;
        repeatQueued_ = false;
        closeTimer_.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(stream_).socket().close(ignored);
    }

    net::io_context &context_;
    BeastSipWebSocketLimits limits_;
    Endpoint endpoint_;
    SipWebSocketChannelHandlers handlers_;
    std::function<void(std::exception_ptr)> ready_ = std::exchange(handlers_.ready, nullptr);
    Tls tls_;
    tcp::resolver resolver_;
    Stream stream_;
    websocket::response_type response_;
    beast::flat_buffer buffer_;
    std::deque<Write> writes_;
    std::size_t queuedBytes_ = 0;  // cost of writes_, the one being written included
    bool repeatQueued_ = false;    // writes_ holds an `unlessQueued` frame
    bool writing_ = false;
    Phase phase_ = Phase::connecting;
    websocket::close_reason closeReason_;
    std::vector<std::function<void()>> closeDone_;
    net::steady_timer closeTimer_;
    std::function<void(std::exception_ptr)> laterError_;
};

// What the transport holds: dropping it aborts the connection, which otherwise would live on in
// its pending read.
template <class ConnectionType>
class Handle : public SipWebSocketChannel {
public:
    explicit Handle(std::shared_ptr<ConnectionType> connection) : connection_(std::move(connection)) {}
    ~Handle() override { connection_->release(); }

    void sendText(const QByteArray &utf8) override { connection_->sendText(utf8); }
    bool sendTextUnlessQueued(const QByteArray &utf8) override { return connection_->sendText(utf8, true); }
    void detach() override { connection_->detach(); }
    void close(int code, const QString &reason, std::function<void()> done) override {
        connection_->close(code, reason, std::move(done));
    }

private:
    std::shared_ptr<ConnectionType> connection_;
};

}  // namespace vexo::beast_websocket
