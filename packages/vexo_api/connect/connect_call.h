#pragma once

// Typed calls over the transport: the request message is serialised by the interface's codec
// (proto/wire_codec.h, deterministic), the response decoded into its generated type. A response
// that does not decode fails the call with `unknown`, the one error of a bad message on a call.
//
//     auto info = co_await connectUnary<OperatorServiceGetInfoResponse>(transport, path, request, options);

#include <google/protobuf/message.h>

#include <memory>
#include <string>

#include "platform/async/stream.h"
#include "vexo_api/connect/connect_call_state.h"
#include "vexo_api/connect/connect_transport.h"
#include "vexo_api/proto/wire_codec.h"

namespace vexo::api {

namespace detail {
[[noreturn]] void throwUnparsable(const std::string &typeName);

template <class Response>
Response parseMessage(const QByteArray &bytes) {
    Response response;
    if (!tryDecodeMessage(response,
                          std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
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
    ConnectCallState state;

    bool ended() const { return state.isSettled(); }
    // The first end wins and lets go of the hooks, which hold this state.
    bool settle() {
        if (!state.settle()) return false;
        controller.setOnListen([] {});
        controller.setOnCancel([] {});
        return true;
    }
};
}  // namespace detail

template <class Response>
async::Future<Response> connectUnary(ConnectCallTransport &transport, QString path,
                                     const google::protobuf::Message &request, ConnectCallOptions options) {
    return detail::parseUnary<Response>(
        transport.unary(std::move(path), encodeRequestBytes(request), std::move(options)));
}

template <class Response>
async::Stream<Response> connectServerStream(ConnectCallTransport &transport, QString path,
                                            const google::protobuf::Message &request,
                                            ConnectCallOptions options) {
    auto bytes = transport.serverStream(std::move(path), encodeRequestBytes(request), std::move(options));
    auto state = std::make_shared<detail::ParsedStream<Response>>();
    state->controller.setOnListen([state, bytes]() mutable {
        state->source = bytes.listen(
            [state](const QByteArray &message) {
                if (state->ended()) return;
                try {
                    state->controller.add(detail::parseMessage<Response>(message));
                } catch (...) {
                    const std::exception_ptr error = std::current_exception();
                    if (!state->settle()) return;
                    state->controller.addError(error);
                    state->controller.close().ignore();
                    state->source.cancel().ignore();
                }
            },
            [state](const async::AsyncError &error) {
                if (state->ended()) return;
                state->controller.addError(error);
            },
            [state] {
                if (!state->settle()) return;
                state->controller.close().ignore();
            });
    });
    state->controller.setOnCancel([state] {
        // settle() replaces this very hook; what it captured is kept until it returns.
        auto keep = state;
        if (!keep->settle()) return;
        keep->source.cancel().ignore();
    });
    return state->controller.stream();
}

}  // namespace vexo::api
