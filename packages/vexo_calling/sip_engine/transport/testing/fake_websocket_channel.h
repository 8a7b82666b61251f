#pragma once

// A WebSocket channel and connector for unit tests of WebSocketSipTransport: the test plays the peer
// by hand (the handshake, received frames, read errors, the peer's close) and reads what was sent.
// Handlers run where the test calls them; a close's `done` runs from a microtask.
//
//     FakeSipWebSocketConnector connector;
//     WebSocketSipTransport transport(connector, {.scheduler = &scheduler});
//     auto connected = transport.connect("ws://127.0.0.1:8080", false, 10s, {}, {});
//     connector.last().completeHandshake();          // or failHandshake("refused")
//     connector.last().receive("SIP/2.0 200 OK\r\n\r\n");
//     connector.last().sent;                        // the text frames the transport wrote

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/async/scheduler.h"
#include "platform/errors/errors.h"
#include "vexo_calling/sip_engine/transport/websocket_channel.h"

namespace vexo {

class FakeSipWebSocketChannel : public SipWebSocketChannel {
public:
    struct Close {
        int code;
        QString reason;
        friend bool operator==(const Close &, const Close &) = default;
    };

    void completeHandshake() {
        open = true;
        handlers.ready(nullptr);
    }
    void failHandshake(const QString &message) {
        handlers.ready(std::make_exception_ptr(SipWebSocketException(message)));
    }
    void receive(const QByteArray &bytes, SipWebSocketFrameType type = SipWebSocketFrameType::text) {
        if (handlers.frame) handlers.frame({type, bytes});
    }
    void failRead(const QString &message) {
        if (handlers.error) handlers.error(std::make_exception_ptr(SipWebSocketException(message)));
    }
    void peerClose() {
        open = false;
        if (handlers.closed) handlers.closed();
    }

    void sendText(const QByteArray &utf8) override {
        if (!open || refuseSends) throw StateError(QStringLiteral("WebSocket is not open."));
        sent.push_back(utf8);
    }
    bool sendTextUnlessQueued(const QByteArray &utf8) override {
        if (answerQueued) return false;
        sendText(utf8);
        return true;
    }
    void detach() override {
        handlers.frame = nullptr;
        handlers.error = nullptr;
        handlers.closed = nullptr;
    }
    void close(int code, const QString &reason, std::function<void()> done) override {
        closes.push_back({code, reason});
        open = false;
        if (done) async::Scheduler::current().postMicrotask(std::move(done));
    }

    SipWebSocketConnectRequest request;
    SipWebSocketChannelHandlers handlers;
    std::vector<QByteArray> sent;
    std::vector<Close> closes;
    bool open = false;
    bool refuseSends = false;
    bool answerQueued = false;  // a frame of sendTextUnlessQueued still waits to be written
};

class FakeSipWebSocketConnector : public SipWebSocketConnector {
public:
    std::shared_ptr<SipWebSocketChannel> connect(SipWebSocketConnectRequest request,
                                                 SipWebSocketChannelHandlers handlers) override {
        auto channel = std::make_shared<FakeSipWebSocketChannel>();
        channel->request = std::move(request);
        channel->handlers = std::move(handlers);
        channels.push_back(channel);
        return channel;
    }
    FakeSipWebSocketChannel &last() { return *channels.back(); }

    std::vector<std::shared_ptr<FakeSipWebSocketChannel>> channels;
};

}  // namespace vexo
