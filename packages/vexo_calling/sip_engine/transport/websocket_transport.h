#pragma once

// The SIP transport over one WebSocket connection (ws or wss): one encoded SIP message per text
// frame each way, CRLF keep-alive pings, answers to the peer's pings, dead-peer detection and loss
// of the network. The WebSocket itself comes from a SipWebSocketConnector (Boost.Beast in the
// worker, a fake one in tests), so all of this runs on virtual time in tests.
//   - One attempt at a time: connect while connecting returns the attempt in flight, connect while
//     connected only applies the keep-alive settings. The transport never reconnects by itself.
//   - A generation counter guards against stale work: handlers, time-outs and completions bound to
//     an older connection do nothing.
//   - Close codes: 1000 "Client disconnect", 1001 "Connection superseded" (an attempt that finished
//     after it was superseded), 4000 "Connection attempt failed", 4000 with the failure text after a
//     keep-alive failure, a keep-alive time-out or loss of the network.
// Use it on one event loop (the SIP worker's); dispose it before destroying it.
//
//     BeastSipWebSocketConnector connector(loop);
//     WebSocketSipTransport transport(connector);
//     co_await transport.connect("wss://sip.example.org", false, 10s, {}, {});
//   - The handshake offers the "sip" subprotocol unless `webSocketHeaders` name a
//     Sec-WebSocket-Protocol of their own, which then goes instead; a server may select none.

#include <functional>
#include <memory>

#include "platform/async/lifetime.h"
#include "vexo_calling/contracts/calling_scheduler.h"
#include "vexo_calling/sip_engine/transport/network_availability_monitor.h"
#include "vexo_calling/sip_engine/transport/tls_key_log.h"
#include "vexo_calling/sip_engine/transport/transport.h"
#include "vexo_calling/sip_engine/transport/websocket_channel.h"

namespace vexo {

struct WebSocketSipTransportOptions {
    CallingScheduler *scheduler = nullptr;                            // the system scheduler
    std::unique_ptr<SipNetworkAvailabilityMonitor> networkMonitor{};  // always online
    std::function<DateTime()> now{};                                  // the scheduler's clock
    SipTlsKeyLog *keyLog = nullptr;                                   // processSipTlsKeyLog() for wss
};

class WebSocketSipTransport final : public SipTransport {
public:
    using Options = WebSocketSipTransportOptions;

    explicit WebSocketSipTransport(SipWebSocketConnector &connector, Options options = {});
    ~WebSocketSipTransport() override;

    SipTransportState state() const override { return state_; }
    async::Stream<SipTransportEvent> events() const override { return events_.stream(); }

    async::Future<void> connect(QString uri, bool allowBadCertificate, Duration connectionTimeout,
                                TextMap webSocketHeaders, SipTransportKeepAliveSettings keepAlive) override;
    async::Future<void> send(QByteArray bytes) override;
    void configureKeepAlive(SipTransportKeepAliveSettings settings) override;
    async::Future<void> disconnect() override;
    async::Future<void> dispose() override;

private:
    struct Attempt;

    async::Future<void> runAttempt(std::shared_ptr<Attempt> attempt);
    std::shared_ptr<SipWebSocketChannel> openChannel(const Attempt &attempt,
                                                     std::shared_ptr<async::Completer<void>> handshake);
    async::Future<void> disconnectNow();
    async::Future<void> disposeNow();
    void closeChannel(int code, const QString &reason);
    bool isCurrent(int generation, int channelId) const;

    void handleFrame(int generation, int channelId, const SipWebSocketFrame &frame);
    void handleChannelError(int generation, int channelId, std::exception_ptr error);
    void handleChannelClosed(int generation, int channelId);
    void handleNetworkAvailability(bool available);

    void noteActivity();
    void armIdleTimer();
    void sendPing();
    void handlePong(bool markSeen);
    void handleKeepAliveTimeout();
    void answerPing();
    void failKeepAliveSend(const QString &message, std::exception_ptr error);
    void cancelKeepAliveTasks();
    void failConnection(const QString &reason);

    void setState(SipTransportState state);
    void publish(SipTransportEvent event);
    void emitError(std::exception_ptr error);
    void emitFrameLater(SipTransportFrameDirection direction, const QByteArray &bytes);
    DateTime now() const { return now_(); }

    SipWebSocketConnector &connector_;
    CallingScheduler &scheduler_;
    std::unique_ptr<SipNetworkAvailabilityMonitor> networkMonitor_;
    std::function<DateTime()> now_;
    SipTlsKeyLog *keyLog_;
    async::StreamController<SipTransportEvent> events_{async::Delivery::synchronous};
    SipTransportState state_ = SipTransportState::disconnected;
    SipTransportKeepAliveSettings keepAlive_;
    std::shared_ptr<SipWebSocketChannel> channel_;
    int channelId_ = 0;  // the channel handlers are bound to; 0 without a channel
    int lastChannelId_ = 0;
    async::StreamSubscription networkSubscription_;
    async::Future<void> connectInProgress_;
    std::shared_ptr<async::Completer<void>> connectCancel_;
    std::unique_ptr<ScheduledCallingTask> idleTimer_;
    std::unique_ptr<ScheduledCallingTask> pongTimer_;
    std::optional<DateTime> pingSentAt_;
    bool awaitingPong_ = false;
    bool pongSeen_ = false;
    int generation_ = 0;
    bool disposed_ = false;
    async::Future<void> disposing_;
    async::Alive alive_;
};

}  // namespace vexo
