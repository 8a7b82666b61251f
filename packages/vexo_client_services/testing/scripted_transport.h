#pragma once

// ScriptedTransport: a Connect transport whose calls the test answers, on the test's scheduler
// (a FakeScheduler), so the real procedure stubs and the repositories over them run unchanged.
//   - Every call is recorded (path, request bytes, options with the signal, the virtual time it
//     started) and waits: a unary call until the test answers or fails it, a stream while the test
//     drives it step by step (headers, messages, then one end: done or an error).
//   - A signal that fires fails the call with the signal's error (deadline_exceeded with the
//     reason text, canceled with the close reason ...), as the HTTP/2 transport does; a call made
//     on a fired signal fails at once. A stream whose subscription is cancelled ends quietly.
//   - respond(path, handler) runs the handler on each later call of that path as it is made: the
//     handler may answer at once or leave the call waiting.
//   - A test settles what it started (answers, fails, or closes the repository, whose signal
//     fails the rest): a call still waiting when the test ends keeps its caller's coroutine
//     suspended for good, which the sanitizer tree's leak check reports.
//
//     async::FakeScheduler scheduler;
//     auto transport = std::make_shared<ScriptedTransport>(scheduler);
//     api::OperatorServiceClient operators(transport);
//     auto info = operators.getInfo({});
//     transport->last().answer(response);          // or .fail(ConnectException(...))
//     scheduler.flushMicrotasks();
//     transport->last().requestAs<OperatorServiceGetInfoRequest>();
//
// Use on the scheduler's thread only.

#include <google/protobuf/message.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/scheduler.h"
#include "platform/async/stream.h"
#include "vexo_api/connect/connect_transport.h"
#include "vexo_api/proto/wire_codec.h"

namespace vexo::testing {

class ScriptedTransport : public api::ConnectCallTransport {
public:
    class Call {
    public:
        const QString &path() const { return path_; }
        const QByteArray &request() const { return request_; }
        // The request decoded; a test failure (and an empty message) when it does not decode.
        template <class Message>
        Message requestAs() const {
            Message message;
            if (!api::tryDecodeMessage(
                    message,
                    std::string_view(request_.constData(), static_cast<std::size_t>(request_.size())))) {
                reportUndecodable(message.GetTypeName());
            }
            return message;
        }
        const std::optional<async::CancellationSignal> &signal() const { return signal_; }
        async::Duration startedAt() const { return startedAt_; }
        bool isStream() const { return stream_ != nullptr; }
        // Answered, failed (also by its signal), ended, or its stream's subscription cancelled.
        bool isSettled() const { return settled_; }

        // Unary calls.
        void answer(const google::protobuf::Message &response);
        void answerBytes(QByteArray response);
        // Either kind: a unary call fails, a stream sends the error and ends.
        void fail(std::exception_ptr error);
        template <class E>
        void fail(E error) {
            fail(std::make_exception_ptr(std::move(error)));
        }

        // Streams. Headers reach the call's onHeaders; a stream may start without them.
        bool isListened() const { return listened_; }
        bool isCancelled() const { return cancelled_; }
        void sendHeaders(api::Http2Headers headers = {});
        void send(const google::protobuf::Message &message);
        void sendBytes(QByteArray message);
        void end();

    private:
        friend class ScriptedTransport;
        static void reportUndecodable(const std::string &typeName);
        void settleWith(std::exception_ptr error);

        QString path_;
        QByteArray request_;
        std::optional<async::CancellationSignal> signal_;
        std::function<void(const api::Http2Headers &)> onHeaders_;
        async::Duration startedAt_{};
        bool settled_ = false;
        bool listened_ = false;
        bool cancelled_ = false;
        std::optional<async::Completer<QByteArray>> unary_;
        std::shared_ptr<async::StreamController<QByteArray>> stream_;
    };

    explicit ScriptedTransport(async::Scheduler &scheduler) : scheduler_(scheduler) {}

    async::Future<QByteArray> unary(QString procedure, QByteArray message,
                                    api::ConnectCallOptions options = {}) override;
    async::Stream<QByteArray> serverStream(QString procedure, QByteArray message,
                                           api::ConnectCallOptions options = {}) override;

    // Runs on every later call of `path` once it is recorded; replaces an earlier handler.
    void respond(const QString &path, std::function<void(Call &call)> handler);

    int count() const { return static_cast<int>(calls_.size()); }
    int count(const QString &path) const;
    Call &call(int index) { return *calls_.at(static_cast<std::size_t>(index)); }
    Call &last();
    Call &last(const QString &path);
    std::vector<Call *> callsTo(const QString &path);
    // The calls not yet settled, in the order they were made.
    std::vector<Call *> pending();

private:
    std::shared_ptr<Call> record(QString procedure, QByteArray message, api::ConnectCallOptions &options);
    void watchSignal(const std::shared_ptr<Call> &call);
    void runHandler(Call &call);

    async::Scheduler &scheduler_;
    std::vector<std::shared_ptr<Call>> calls_;
    std::vector<std::pair<QString, std::function<void(Call &)>>> handlers_;
};

}  // namespace vexo::testing
