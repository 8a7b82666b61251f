// The plain (ws) connection; its own translation unit so that it compiles beside the wss one.
#include "vexo_calling/sip_engine/transport/beast/websocket_channel_impl.h"

namespace vexo::beast_websocket {
namespace {

struct NoTls {
    static constexpr bool secure = false;
    template <class Stream>
    Stream makeStream(net::io_context &context) {
        return Stream(context);
    }
};

using PlainConnection = Connection<websocket::stream<beast::tcp_stream>, NoTls>;

// A connection that never gets going: its handshake fails with the given failure.
class FailedChannel : public SipWebSocketChannel {
public:
    FailedChannel(net::io_context &context, std::exception_ptr failure, SipWebSocketChannelHandlers handlers)
        : context_(context) {
        if (handlers.ready)
            net::post(context, [ready = std::move(handlers.ready), failure] { ready(failure); });
    }
    void sendText(const QByteArray &) override { throw StateError(QStringLiteral("WebSocket is not open.")); }
    void detach() override {}
    void close(int, const QString &, std::function<void()> done) override {
        if (done) net::post(context_, std::move(done));
    }

private:
    net::io_context &context_;
};

}  // namespace

bool isIpAddress(const std::string &host) {
    beast::error_code error;
    net::ip::make_address(host, error);
    return !error;
}

std::shared_ptr<SipWebSocketChannel> connectPlain(net::io_context &context,
                                                  const BeastSipWebSocketLimits &limits, Endpoint endpoint,
                                                  SipWebSocketChannelHandlers handlers) {
    auto connection =
        std::make_shared<PlainConnection>(context, limits, std::move(endpoint), std::move(handlers));
    connection->start();
    return std::make_shared<Handle<PlainConnection>>(std::move(connection));
}

std::shared_ptr<SipWebSocketChannel> failedChannel(net::io_context &context, std::exception_ptr failure,
                                                   SipWebSocketChannelHandlers handlers) {
    return std::make_shared<FailedChannel>(context, std::move(failure), std::move(handlers));
}

}  // namespace vexo::beast_websocket
