#include "vexo_calling/sip_engine/transport/testing/fake_transport.h"

namespace vexo {
namespace {

const QString disposedMessage = QStringLiteral("SIP WebSocket transport is disposed.");

}  // namespace

async::Future<void> FakeSipTransport::connect(QString uri, bool allowBadCertificate,
                                              Duration connectionTimeout, TextMap webSocketHeaders,
                                              SipTransportKeepAliveSettings keepAlive) {
    if (disposed_) return async::Future<void>::failed(StateError(disposedMessage));
    connects_.push_back({uri, allowBadCertificate, connectionTimeout, webSocketHeaders, keepAlive});
    if (state_ == SipTransportState::connected) {
        keepAlive_ = keepAlive;
        return async::Future<void>::completed();
    }
    setState(SipTransportState::connecting);
    if (connectFailure_) {
        const auto inner = std::make_exception_ptr(*connectFailure_);
        publish(SipTransportErrorEvent{scheduler_.now(), inner, std::nullopt});
        setState(SipTransportState::disconnected);
        return async::Future<void>::failed(SipTransportException(
            QStringLiteral("Unable to connect SIP WebSocket transport."), connectFailure_->kind(), inner));
    }
    setState(SipTransportState::connected);
    keepAlive_ = keepAlive;
    return async::Future<void>::completed();
}

async::Future<void> FakeSipTransport::send(QByteArray bytes) {
    if (disposed_) return async::Future<void>::failed(StateError(disposedMessage));
    if (state_ != SipTransportState::connected) {
        return async::Future<void>::failed(SipTransportException(
            QStringLiteral("SIP WebSocket is not connected."), SipTransportFailureKind::connection));
    }
    if (sendFailure_) return async::Future<void>::failed(*sendFailure_);
    sent_.push_back(bytes);
    async::Scheduler::current().postMicrotask(alive_.guard([this, bytes] {
        publish(SipTransportFrameEvent{scheduler_.now(), SipTransportFrameDirection::outgoing, bytes});
    }));
    return async::Future<void>::completed();
}

async::Future<void> FakeSipTransport::disconnect() {
    if (disposed_ || state_ == SipTransportState::disconnected) return async::Future<void>::completed();
    ++disconnects_;
    setState(SipTransportState::disconnecting);
    setState(SipTransportState::disconnected);
    return async::Future<void>::completed();
}

async::Future<void> FakeSipTransport::dispose() {
    if (disposed_) return async::Future<void>::completed();
    auto disconnected = disconnect();
    disposed_ = true;
    return events_.close();
}

void FakeSipTransport::receive(const QByteArray &bytes) {
    async::Scheduler::current().postMicrotask(alive_.guard([this, bytes] {
        publish(SipTransportFrameEvent{scheduler_.now(), SipTransportFrameDirection::incoming, bytes});
    }));
    publish(SipTransportDataEvent{scheduler_.now(), bytes});
}

void FakeSipTransport::receiveKeepAlive() {
    publish(SipTransportKeepAliveEvent{scheduler_.now()});
}

void FakeSipTransport::dropConnection() {
    setState(SipTransportState::disconnected);
}

void FakeSipTransport::loseConnection(SipTransportFailureKind kind, const QString &message) {
    publish(SipTransportErrorEvent{
        scheduler_.now(), std::make_exception_ptr(SipTransportException(message, kind)), std::nullopt});
    setState(SipTransportState::disconnected);
}

void FakeSipTransport::setState(SipTransportState state) {
    if (state == state_) return;
    state_ = state;
    publish(SipTransportStateChangedEvent{scheduler_.now(), state});
}

void FakeSipTransport::publish(SipTransportEvent event) {
    if (!events_.isClosed()) events_.add(std::move(event));
}

}  // namespace vexo
