#pragma once

// SipTransport: the one signalling connection of the SIP engine, shared by the registration, the
// calls, MESSAGE and the client transactions. It carries one encoded SIP message per frame and
// does not parse SIP: listeners decode what they receive with decoders of their own.
//   - `events()` is a synchronous broadcast: each event reaches the listeners inside the call that
//     made it, in the order they subscribed; frame events alone (for diagnostics) come from a
//     microtask, after the work that sent or received them. Listeners may send from their handlers.
//   - Everything runs on the SIP worker's event loop; nothing is thread-safe.
//
//     auto subscription = transport.events().listen([](const SipTransportEvent &event) {
//         if (auto *data = std::get_if<SipTransportDataEvent>(&event)) handle(data->bytes);
//     });
//     co_await transport.connect(uri, false, 10s, headers, keepAlive);
//     co_await transport.send(encodedRequest);
//
// WebSocketSipTransport is the implementation; FakeSipTransport stands in for it in unit tests.

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>
#include <variant>

#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/errors/errors.h"
#include "platform/time/date_time.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/contracts/text_map.h"

namespace vexo {

enum class SipTransportState { disconnected, connecting, connected, disconnecting };
enum class SipTransportFailureKind { connection, send, keepAliveTimeout, networkUnavailable };
enum class SipTransportFrameDirection { incoming, outgoing };

// Names for wireName() ("connected") and enumText() ("SipTransportState.connected").
template <>
struct EnumNames<SipTransportState> {
    static constexpr std::string_view type = "SipTransportState";
    static constexpr std::array<std::string_view, 4> values{"disconnected", "connecting", "connected",
                                                            "disconnecting"};
};
template <>
struct EnumNames<SipTransportFailureKind> {
    static constexpr std::string_view type = "SipTransportFailureKind";
    static constexpr std::array<std::string_view, 4> values{"connection", "send", "keepAliveTimeout",
                                                            "networkUnavailable"};
};
template <>
struct EnumNames<SipTransportFrameDirection> {
    static constexpr std::string_view type = "SipTransportFrameDirection";
    static constexpr std::array<std::string_view, 2> values{"incoming", "outgoing"};
};

// Keep-alive by CRLF pings: a ping after `interval` without traffic, answered within `timeout`.
struct SipTransportKeepAliveSettings {
    bool enabled = false;
    Duration interval{0};
    Duration timeout{0};
    friend bool operator==(const SipTransportKeepAliveSettings &,
                           const SipTransportKeepAliveSettings &) = default;
};

// "SipTransportException: <message>". `cause` is the underlying failure, `causeStackTrace` where
// that arose (when known).
class SipTransportException : public Error {
public:
    SipTransportException(QString message, SipTransportFailureKind kind, std::exception_ptr cause = nullptr,
                          std::optional<QString> causeStackTrace = std::nullopt)
        : Error(std::move(message)),
          kind_(kind),
          cause_(std::move(cause)),
          causeStackTrace_(std::move(causeStackTrace)) {}

    SipTransportFailureKind kind() const { return kind_; }
    const std::exception_ptr &cause() const { return cause_; }
    const std::optional<QString> &causeStackTrace() const { return causeStackTrace_; }
    QString toString() const override { return QStringLiteral("SipTransportException: ") + message(); }

private:
    SipTransportFailureKind kind_;
    std::exception_ptr cause_;
    std::optional<QString> causeStackTrace_;
};

// Every event carries `occurredAt`, the transport's clock when it was made. Bytes are own copies.
struct SipTransportStateChangedEvent {
    DateTime occurredAt;
    SipTransportState state;
};
struct SipTransportDataEvent {  // a frame with SIP content arrived
    DateTime occurredAt;
    QByteArray bytes;
};
struct SipTransportFrameEvent {  // a frame with SIP content was sent or received
    DateTime occurredAt;
    SipTransportFrameDirection direction;
    QByteArray bytes;
};
struct SipTransportKeepAliveEvent {  // a ping sent, a pong or a peer ping seen, a ping unanswered
    DateTime occurredAt;
};
struct SipTransportErrorEvent {  // a failure listeners should know about
    DateTime occurredAt;
    std::exception_ptr error;
    std::optional<QString> stackTrace;
};

using SipTransportEvent =
    std::variant<SipTransportStateChangedEvent, SipTransportDataEvent, SipTransportFrameEvent,
                 SipTransportKeepAliveEvent, SipTransportErrorEvent>;

DateTime occurredAt(const SipTransportEvent &event);

class SipTransport {
public:
    virtual ~SipTransport() = default;

    virtual SipTransportState state() const = 0;
    virtual async::Stream<SipTransportEvent> events() const = 0;

    // Completes when the connection is ready. `webSocketHeaders` go into the opening handshake as
    // they are, beside the "sip" subprotocol offer unless they make their own; `keepAlive` applies
    // once connected.
    virtual async::Future<void> connect(QString uri, bool allowBadCertificate, Duration connectionTimeout,
                                        TextMap webSocketHeaders,
                                        SipTransportKeepAliveSettings keepAlive) = 0;
    // Sends the bytes of one encoded SIP message as one frame.
    virtual async::Future<void> send(QByteArray bytes) = 0;
    // Validates and applies at once; throws ArgumentError for enabled settings with a non-positive duration.
    virtual void configureKeepAlive(SipTransportKeepAliveSettings settings) = 0;
    virtual async::Future<void> disconnect() = 0;
    // Final: afterwards connect and send fail and nothing more is emitted.
    virtual async::Future<void> dispose() = 0;
};

}  // namespace vexo
