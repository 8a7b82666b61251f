#include "vexo_client_services/testing/scripted_transport.h"

#include <gtest/gtest.h>

#include "vexo_api/connect/connect_signals.h"

namespace vexo::testing {

void ScriptedTransport::Call::reportUndecodable(const std::string &typeName) {
    ADD_FAILURE() << "The request does not decode as " << typeName;
}

void ScriptedTransport::Call::answer(const google::protobuf::Message &response) {
    answerBytes(api::encodeRequestBytes(response));
}

void ScriptedTransport::Call::answerBytes(QByteArray response) {
    if (settled_ || !unary_) {
        ADD_FAILURE() << "Answered " << path_.toStdString()
                      << (unary_ ? ", which has settled" : ", a stream");
        return;
    }
    settled_ = true;
    unary_->complete(std::move(response));
}

void ScriptedTransport::Call::fail(std::exception_ptr error) {
    if (settled_) {
        ADD_FAILURE() << "Failed " << path_.toStdString() << ", which has settled";
        return;
    }
    settleWith(std::move(error));
}

void ScriptedTransport::Call::settleWith(std::exception_ptr error) {
    if (settled_) return;
    settled_ = true;
    if (unary_) {
        unary_->completeError(error);
        return;
    }
    stream_->addError(error);
    stream_->close().ignore();
}

void ScriptedTransport::Call::sendHeaders(api::Http2Headers headers) {
    if (!stream_ || settled_) {
        ADD_FAILURE() << "Headers for " << path_.toStdString() << ", which is no open stream";
        return;
    }
    if (onHeaders_) onHeaders_(headers);
}

void ScriptedTransport::Call::send(const google::protobuf::Message &message) {
    sendBytes(api::encodeRequestBytes(message));
}

void ScriptedTransport::Call::sendBytes(QByteArray message) {
    if (!stream_ || settled_) {
        ADD_FAILURE() << "A message for " << path_.toStdString() << ", which is no open stream";
        return;
    }
    stream_->add(std::move(message));
}

void ScriptedTransport::Call::end() {
    if (!stream_ || settled_) {
        ADD_FAILURE() << "Ended " << path_.toStdString() << ", which is no open stream";
        return;
    }
    settled_ = true;
    stream_->close().ignore();
}

std::shared_ptr<ScriptedTransport::Call> ScriptedTransport::record(QString procedure, QByteArray message,
                                                                   api::ConnectCallOptions &options) {
    auto call = std::make_shared<Call>();
    call->path_ = std::move(procedure);
    call->request_ = std::move(message);
    call->signal_ = options.signal;
    call->onHeaders_ = std::move(options.onHeaders);
    call->startedAt_ = scheduler_.elapsed();
    calls_.push_back(call);
    return call;
}

void ScriptedTransport::watchSignal(const std::shared_ptr<Call> &call) {
    if (!call->signal_) return;
    const async::CancellationSignal signal = *call->signal_;
    if (signal.isCancelled()) {
        call->settleWith(api::connectAbortErrorPointer(signal));
        return;
    }
    std::weak_ptr<Call> weak = call;
    signal.whenCancelled()
        .then([weak, signal] {
            if (auto alive = weak.lock()) alive->settleWith(api::connectAbortErrorPointer(signal));
        })
        .ignore();
}

void ScriptedTransport::runHandler(Call &call) {
    for (auto &[path, handler] : handlers_) {
        if (path == call.path() && !call.isSettled()) {
            handler(call);
            return;
        }
    }
}

async::Future<QByteArray> ScriptedTransport::unary(QString procedure, QByteArray message,
                                                   api::ConnectCallOptions options) {
    auto call = record(std::move(procedure), std::move(message), options);
    call->unary_.emplace(scheduler_);
    async::Future<QByteArray> answer = call->unary_->future();
    watchSignal(call);
    runHandler(*call);
    return answer;
}

async::Stream<QByteArray> ScriptedTransport::serverStream(QString procedure, QByteArray message,
                                                          api::ConnectCallOptions options) {
    auto call = record(std::move(procedure), std::move(message), options);
    call->stream_ = std::make_shared<async::StreamController<QByteArray>>(
        async::StreamController<QByteArray>::singleSubscription(async::Delivery::asynchronous));
    std::weak_ptr<Call> weak = call;
    call->stream_->setOnListen([weak] {
        if (auto alive = weak.lock()) alive->listened_ = true;
    });
    call->stream_->setOnCancel([weak] {
        auto alive = weak.lock();
        if (!alive || alive->settled_) return;
        alive->settled_ = true;
        alive->cancelled_ = true;
    });
    async::Stream<QByteArray> stream = call->stream_->stream();
    watchSignal(call);
    runHandler(*call);
    return stream;
}

void ScriptedTransport::respond(const QString &path, std::function<void(Call &call)> handler) {
    for (auto &[known, existing] : handlers_) {
        if (known == path) {
            existing = std::move(handler);
            return;
        }
    }
    handlers_.emplace_back(path, std::move(handler));
}

int ScriptedTransport::count(const QString &path) const {
    int n = 0;
    for (const auto &call : calls_) n += call->path() == path ? 1 : 0;
    return n;
}

ScriptedTransport::Call &ScriptedTransport::last() {
    if (calls_.empty()) throw std::logic_error("ScriptedTransport: no call was made");
    return *calls_.back();
}

ScriptedTransport::Call &ScriptedTransport::last(const QString &path) {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it) {
        if ((*it)->path() == path) return **it;
    }
    throw std::logic_error("ScriptedTransport: no call to " + path.toStdString());
}

std::vector<ScriptedTransport::Call *> ScriptedTransport::callsTo(const QString &path) {
    std::vector<Call *> out;
    for (const auto &call : calls_) {
        if (call->path() == path) out.push_back(call.get());
    }
    return out;
}

std::vector<ScriptedTransport::Call *> ScriptedTransport::pending() {
    std::vector<Call *> out;
    for (const auto &call : calls_) {
        if (!call->isSettled()) out.push_back(call.get());
    }
    return out;
}

}  // namespace vexo::testing
