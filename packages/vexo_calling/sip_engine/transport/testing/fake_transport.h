#pragma once

// A SipTransport for unit tests of what sits on the transport (transactions, registration, calls):
// it records what is sent and lets the test play the peer. Events go out synchronously like the
// real transport's, frame events from a microtask. Use it on the test's FakeScheduler thread.
//
//     FakeSipTransport transport(scheduler);                  // a CallingScheduler on virtual time
//     co_await transport.connect(uri, false, 10s, {}, {});   // connected at once unless told otherwise
//     transport.receive(encodedResponse);                    // a data event, as from the peer
//     EXPECT_EQ(transport.sent().size(), 1u);
//
// Failures on demand: failConnects() and failSends() make the next connects or sends fail with the
// given exception; dropConnection() acts as a peer that closes, loseConnection() as a dead peer.

#include <optional>
#include <vector>

#include "platform/async/lifetime.h"
#include "vexo_calling/contracts/calling_scheduler.h"
#include "vexo_calling/sip_engine/transport/transport.h"

namespace vexo {

class FakeSipTransport : public SipTransport {
public:
    struct ConnectCall {
        QString uri;
        bool allowBadCertificate;
        Duration connectionTimeout;
        TextMap webSocketHeaders;
        SipTransportKeepAliveSettings keepAlive;
    };

    explicit FakeSipTransport(CallingScheduler &scheduler) : scheduler_(scheduler) {}

    SipTransportState state() const override { return state_; }
    async::Stream<SipTransportEvent> events() const override { return events_.stream(); }
    async::Future<void> connect(QString uri, bool allowBadCertificate, Duration connectionTimeout,
                                TextMap webSocketHeaders, SipTransportKeepAliveSettings keepAlive) override;
    async::Future<void> send(QByteArray bytes) override;
    void configureKeepAlive(SipTransportKeepAliveSettings settings) override { keepAlive_ = settings; }
    async::Future<void> disconnect() override;
    async::Future<void> dispose() override;

    // What the code under test did.
    const std::vector<QByteArray> &sent() const { return sent_; }
    std::vector<QByteArray> takeSent() { return std::exchange(sent_, {}); }
    const std::vector<ConnectCall> &connects() const { return connects_; }
    const SipTransportKeepAliveSettings &keepAlive() const { return keepAlive_; }
    int disconnects() const { return disconnects_; }
    bool isDisposed() const { return disposed_; }

    // The peer's side.
    void receive(const QByteArray &bytes);
    void receiveKeepAlive();
    // The peer closed the connection: state disconnected, no error.
    void dropConnection();
    // The connection failed (keep-alive time-out, network loss): an error event, then disconnected.
    void loseConnection(SipTransportFailureKind kind, const QString &message);
    // While set, connect (or send) fails with this exception; connect then also reports it as an
    // error event and ends disconnected, as the real transport does.
    void failConnects(std::optional<SipTransportException> failure) { connectFailure_ = std::move(failure); }
    void failSends(std::optional<SipTransportException> failure) { sendFailure_ = std::move(failure); }

private:
    void setState(SipTransportState state);
    void publish(SipTransportEvent event);

    CallingScheduler &scheduler_;
    async::StreamController<SipTransportEvent> events_{async::Delivery::synchronous};
    SipTransportState state_ = SipTransportState::disconnected;
    SipTransportKeepAliveSettings keepAlive_;
    std::vector<QByteArray> sent_;
    std::vector<ConnectCall> connects_;
    std::optional<SipTransportException> connectFailure_;
    std::optional<SipTransportException> sendFailure_;
    int disconnects_ = 0;
    bool disposed_ = false;
    async::Alive alive_;
};

}  // namespace vexo
