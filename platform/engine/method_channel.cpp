#include "platform/engine/method_channel.h"

#include "platform/errors/assert.h"

namespace vexo::engine {

using value::MethodCall;
using value::MethodReply;
using value::Value;

namespace {

// The reply's bytes, or those of an error reply "error" with the reason when the codec refuses what
// the reply carries (a port, too deep a value): the caller is answered either way.
QByteArray encodeAnswer(const MethodReply &reply, std::exception_ptr *refused = nullptr) {
    try {
        return value::encodeReply(reply);
    } catch (...) {
        if (refused) *refused = std::current_exception();
        return value::encodeReply(MethodReply::failure("error", async::errorText(std::current_exception())));
    }
}

}  // namespace

void MethodResult::answer(const MethodReply &reply) {
    VEXO_ASSERT(!reply_->isAnswered(), return );
    std::exception_ptr refused;
    reply_->send(encodeAnswer(reply, &refused));
    // The code that gave the result learns what was wrong with it.
    if (refused) std::rethrow_exception(refused);
}

void MethodResult::success(Value result) {
    answer(MethodReply::success(std::move(result)));
}

void MethodResult::error(QString code, std::optional<QString> message, Value details) {
    answer(MethodReply::failure(std::move(code), std::move(message), std::move(details)));
}

void MethodResult::notImplemented() {
    answer(MethodReply::notImplemented());
}

namespace {

// Takes everything by value: the channel object may be gone when the reply arrives.
async::Future<Value> awaitReply(async::Future<std::optional<QByteArray>> sent, QString method,
                                QString channel) {
    const std::optional<QByteArray> bytes = co_await std::move(sent);
    if (!bytes) throw MissingPluginException(MissingPluginException::Reason::noHandler, method, channel);
    const MethodReply reply = value::decodeReply(*bytes);
    switch (reply.kind()) {
        case MethodReply::Kind::success:
            co_return reply.result();
        case MethodReply::Kind::error:
            throw PlatformException(reply.error().code, reply.error().message, reply.error().details);
        case MethodReply::Kind::notImplemented:
            break;
    }
    throw MissingPluginException(MissingPluginException::Reason::notImplemented, method, channel);
}

// Decodes the call and answers for a handler that cannot: a malformed call, or one that threw first.
template <class Handle>
BinaryMessageHandler callHandler(Handle handle) {
    return [handle = std::move(handle)](const QByteArray &message, BinaryReply reply) mutable {
        MethodCall call;
        try {
            call = value::decodeMethodCall(message);
        } catch (const FormatError &error) {
            reply.send(value::encodeReply(MethodReply::failure("error", error.toString())));
            return;
        }
        handle(call, std::move(reply));
    };
}

}  // namespace

async::Future<Value> MethodChannel::invokeMethod(QString method, Value arguments) const {
    QByteArray message;
    try {
        message = value::encodeMethodCall({method, std::move(arguments)});
    } catch (...) {
        return async::Future<Value>::failed(std::current_exception());
    }
    return awaitReply(messenger_->send(name_, std::move(message)), std::move(method), name_);
}

void MethodChannel::invokeMethodWithoutReply(QString method, Value arguments) const {
    (void)messenger_->send(name_, value::encodeMethodCall({std::move(method), std::move(arguments)}));
}

void MethodChannel::setMethodCallHandler(CallHandler handler) const {
    if (!handler) {
        messenger_->setMessageHandler(name_, nullptr);
        return;
    }
    auto shared = std::make_shared<CallHandler>(std::move(handler));
    messenger_->setMessageHandler(name_, callHandler([shared](const MethodCall &call, BinaryReply reply) {
                                      MethodResult result(std::move(reply));
                                      try {
                                          (*shared)(call, result);
                                      } catch (...) {
                                          if (!result.isAnswered())
                                              result.error("error",
                                                           async::errorText(std::current_exception()));
                                      }
                                  }));
}

void MethodChannel::setAsyncMethodCallHandler(AsyncCallHandler handler) const {
    if (!handler) {
        messenger_->setMessageHandler(name_, nullptr);
        return;
    }
    auto shared = std::make_shared<AsyncCallHandler>(std::move(handler));
    messenger_->setMessageHandler(
        name_, callHandler([shared](const MethodCall &call, BinaryReply reply) {
            async::Future<Value> result;
            try {
                result = (*shared)(call);
            } catch (...) {
                result = async::Future<Value>::failed(std::current_exception());
            }
            auto pending = std::make_shared<BinaryReply>(std::move(reply));
            result.onComplete([pending](const async::Future<Value> &done) {
                MethodReply answer = MethodReply::notImplemented();
                if (!done.hasError()) {
                    answer = MethodReply::success(done.value());
                } else {
                    try {
                        std::rethrow_exception(done.error().exception);
                    } catch (const PlatformException &error) {
                        answer = MethodReply::failure(error.code(), error.errorMessage(), error.details());
                    } catch (const MissingPluginException &) {
                    } catch (...) {
                        answer = MethodReply::failure("error", async::errorText(std::current_exception()));
                    }
                }
                pending->send(encodeAnswer(answer));
            });
        }));
}

}  // namespace vexo::engine
