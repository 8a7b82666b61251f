#pragma once

// Typed calls over the transport: the request message is serialised, the response parsed into its
// generated type. A response that does not parse fails the call with `unknown`.
//
//     auto info = co_await connectUnary<OperatorServiceGetInfoResponse>(transport, path, request, options);

#include <google/protobuf/message_lite.h>

#include <memory>
#include <string>

#include "platform/async/stream.h"
#include "vexo_api/connect/connect_transport.h"

namespace vexo::api {

namespace detail {
QByteArray serializeMessage(const google::protobuf::MessageLite &message);
[[noreturn]] void throwUnparsable(const std::string &typeName);

template <class Response>
Response parseMessage(const QByteArray &bytes) {
    Response response;
    if (!response.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size()))) {
        throwUnparsable(response.GetTypeName());
    }
    return response;
}

template <class Response>
async::Future<Response> parseUnary(async::Future<QByteArray> bytes) {
    co_return parseMessage<Response>(co_await bytes);
}

// Re-emits a stream of bytes as a stream of parsed messages; a message that does not parse fails
// the stream and ends the call below it.
template <class Response>
struct ParsedStream {
    async::StreamController<Response> controller =
        async::StreamController<Response>::singleSubscription(async::Delivery::synchronous);
    async::StreamSubscription source;
    bool ended = false;

    void release() {
        controller.setOnListen([] {});
        controller.setOnCancel([] {});
    }
};
}  // namespace detail

template <class Response>
async::Future<Response> connectUnary(ConnectTransport &transport, QString path,
                                     const google::protobuf::MessageLite &request,
                                     ConnectCallOptions options) {
    return detail::parseUnary<Response>(
        transport.unary(std::move(path), detail::serializeMessage(request), std::move(options)));
}

template <class Response>
async::Stream<Response> connectServerStream(ConnectTransport &transport, QString path,
                                            const google::protobuf::MessageLite &request,
                                            ConnectCallOptions options) {
    auto bytes =
        transport.serverStream(std::move(path), detail::serializeMessage(request), std::move(options));
    auto state = std::make_shared<detail::ParsedStream<Response>>();
    state->controller.setOnListen([state, bytes]() mutable {
        state->source = bytes.listen(
            [state](const QByteArray &message) {
                if (state->ended) return;
                try {
                    state->controller.add(detail::parseMessage<Response>(message));
                } catch (...) {
                    state->ended = true;
                    state->controller.addError(std::current_exception());
                    state->controller.close().ignore();
                    state->source.cancel().ignore();
                    state->release();
                }
            },
            [state](const async::AsyncError &error) {
                if (state->ended) return;
                state->controller.addError(error);
            },
            [state] {
                if (state->ended) return;
                state->ended = true;
                state->controller.close().ignore();
                state->release();
            });
    });
    state->controller.setOnCancel([state] {
        state->ended = true;
        state->source.cancel().ignore();
        state->release();
    });
    return state->controller.stream();
}

}  // namespace vexo::api
