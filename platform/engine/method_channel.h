#pragma once

// MethodChannel: method calls over a BinaryMessenger with the standard method codec
// (platform/value/method_codec.h). The same class serves both sides:
//   - invokeMethod() resolves with the result of a success reply, and fails with PlatformException
//     for an error reply and with MissingPluginException when the channel has no handler or the
//     handler answers "not implemented"; a reply that cannot be decoded fails it with FormatError;
//   - a call handler gets every call with a MethodResult to answer once (success, error or not
//     implemented), at once or later and from any thread; an unknown method should be answered
//     notImplemented(). A handler that throws before answering is answered with an error reply, code
//     "error" and the error's text as message; so is a result the codec cannot carry (a port, too
//     deep a value), whose error is then thrown on to the code that gave it.
// The handler stays installed on the messenger when the channel object goes away (as the host's
// plugins expect); setMethodCallHandler(nullptr) removes it. Use a channel on the engine's thread.
//
//     engine::MethodChannel window(registrar.messenger(), "vexo_notifications/window");
//     window.setMethodCallHandler([](const value::MethodCall &call, engine::MethodResult result) {
//         call.method == "activate" ? result.success(true) : result.notImplemented(); });
//     value::Value visible = co_await engine::MethodChannel(engine.messenger(),
//     "vexo_notifications/window").invokeMethod("getVisibility");

#include <QString>

#include "platform/async/future.h"
#include "platform/engine/binary_messenger.h"
#include "platform/engine/platform_exception.h"
#include "platform/value/method_codec.h"

namespace vexo::engine {

// Copies share one reply, answered once.
class MethodResult {
public:
    explicit MethodResult(BinaryReply reply) : reply_(std::make_shared<BinaryReply>(std::move(reply))) {}

    void success(value::Value result = {});
    void error(QString code, std::optional<QString> message = {}, value::Value details = {});
    void notImplemented();
    bool isAnswered() const { return reply_->isAnswered(); }

private:
    void answer(const value::MethodReply &reply);
    std::shared_ptr<BinaryReply> reply_;
};

class MethodChannel {
public:
    using CallHandler = async::UniqueFunction<void(const value::MethodCall &call, MethodResult result)>;
    // The Future's value is the success result; PlatformException and MissingPluginException (the
    // latter for notImplemented) become the matching replies, any other error an error reply "error".
    using AsyncCallHandler =
        async::UniqueFunction<async::Future<value::Value>(const value::MethodCall &call)>;

    MethodChannel(BinaryMessenger &messenger, QString name)
        : messenger_(&messenger), name_(std::move(name)) {}

    const QString &name() const { return name_; }
    BinaryMessenger &messenger() const { return *messenger_; }

    async::Future<value::Value> invokeMethod(QString method, value::Value arguments = {}) const;
    // For calls whose answer nobody reads (a host notifying the application).
    void invokeMethodWithoutReply(QString method, value::Value arguments = {}) const;

    void setMethodCallHandler(CallHandler handler) const;
    void setAsyncMethodCallHandler(AsyncCallHandler handler) const;

private:
    BinaryMessenger *messenger_;
    QString name_;
};

}  // namespace vexo::engine
