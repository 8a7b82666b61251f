#pragma once

// One WebSocket connection as the SIP transport sees it, behind which the real client library
// stays hidden (and a fake one in tests). `connect` returns at once; the handshake runs on the
// connector's event loop, and every handler is called there, never from inside a call on the channel.
//
//     auto channel = connector.connect(request, {.ready = [](std::exception_ptr failure) { ... },
//                                                .frame = [](SipWebSocketFrame frame) { ... }});
//     channel->sendText("OPTIONS sip:example.org SIP/2.0\r\n...");   // after ready
//     channel->close(1000, "Client disconnect", [] { /* closed */ });
//
// Order: `ready` is called exactly once, with no failure when the handshake completed; `frame`,
// `error` and `closed` follow only after a successful `ready`. After `error` or `closed` no further
// frame arrives. After `close` only the close's `done` (and a pending `ready`, failed) is called.
// Dropping the last reference closes the connection without a close handshake.

#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/errors/errors.h"

namespace vexo {

enum class SipWebSocketFrameType { text, binary };

struct SipWebSocketFrame {
    SipWebSocketFrameType type = SipWebSocketFrameType::text;
    QByteArray bytes;
};

struct SipWebSocketConnectRequest {
    QString uri;                                       // ws://host[:port][/path] or wss://...
    bool allowBadCertificate = false;                  // accept a server certificate that fails verification
    std::vector<std::pair<QString, QString>> headers;  // extra handshake headers, sent as given
    std::function<void(const char *line)> keyLogLine{};  // wss: receives each NSS key-log line; may be empty
};

struct SipWebSocketChannelHandlers {
    std::function<void(std::exception_ptr failure)> ready;
    std::function<void(SipWebSocketFrame frame)> frame;
    std::function<void(std::exception_ptr error)> error;
    std::function<void()> closed;  // the peer closed the connection
};

class SipWebSocketChannel {
public:
    virtual ~SipWebSocketChannel() = default;

    // Queues one text frame; throws StateError when the connection is not open. The queue is
    // bounded in bytes: a frame that would take it past its bound (a peer that does not read) fails
    // the connection, which throws SipWebSocketException here and reports the same through `error`.
    virtual void sendText(const QByteArray &utf8) = 0;
    // Like sendText, for a frame that only repeats one still waiting to be written (the answer to a
    // keep-alive ping: one queued answer serves every ping behind it). Queues nothing and returns
    // false while an earlier frame sent this way is queued or being written.
    virtual bool sendTextUnlessQueued(const QByteArray &utf8) {
        sendText(utf8);
        return true;
    }
    // Stops the frame, error and closed handlers; `ready` is unaffected.
    virtual void detach() = 0;
    // Sends a close frame with this code and reason (cut to 123 bytes) after the queued frames, or
    // abandons a handshake in progress; `done` runs once the connection is gone.
    virtual void close(int code, const QString &reason, std::function<void()> done) = 0;
};

class SipWebSocketConnector {
public:
    virtual ~SipWebSocketConnector() = default;
    virtual std::shared_ptr<SipWebSocketChannel> connect(SipWebSocketConnectRequest request,
                                                         SipWebSocketChannelHandlers handlers) = 0;
};

// A failure of the WebSocket connection itself (resolve, connect, TLS, handshake, read or write):
// "WebSocketException: <message>".
class SipWebSocketException : public Error {
public:
    using Error::Error;
    QString toString() const override { return QStringLiteral("WebSocketException: ") + message(); }
};

}  // namespace vexo
