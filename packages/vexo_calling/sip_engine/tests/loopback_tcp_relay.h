#pragma once

// A TCP relay on a loopback port of its own that passes every accepted connection through to the
// port `target()` names at the moment of the accept. A peer that restarts on other ports thereby
// keeps one address for the client; while the peer is down, accepted connections are closed at once,
// and when the peer ends a connection the relay ends the client's side too.
//
//     LoopbackTcpRelay relay(context, [&] { return kamailio.wsPort(); });
//     connect(QString("ws://127.0.0.1:%1").arg(relay.port()));
//
// Runs on the given io_context; use it from the thread that runs the context.

#include <QtGlobal>
#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <functional>
#include <memory>

namespace vexo::testing {

class LoopbackTcpRelay {
public:
    using tcp = boost::asio::ip::tcp;

    LoopbackTcpRelay(boost::asio::io_context &context, std::function<quint16()> target)
        : context_(context),
          target_(std::move(target)),
          acceptor_(context, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0)),
          alive_(std::make_shared<bool>(true)) {
        accept();
    }
    ~LoopbackTcpRelay() {
        *alive_ = false;
        boost::system::error_code ignored;
        acceptor_.close(ignored);
    }
    LoopbackTcpRelay(const LoopbackTcpRelay &) = delete;
    LoopbackTcpRelay &operator=(const LoopbackTcpRelay &) = delete;

    quint16 port() const { return acceptor_.local_endpoint().port(); }

private:
    // Both sockets of one relayed connection; either direction ending closes both.
    struct Pipe : std::enable_shared_from_this<Pipe> {
        explicit Pipe(boost::asio::io_context &context) : client(context), server(context) {}

        void start(quint16 port) {
            auto self = shared_from_this();
            server.async_connect(tcp::endpoint(boost::asio::ip::address_v4::loopback(), port),
                                 [self](const boost::system::error_code &error) {
                                     if (error) return self->close();
                                     self->pump(self->client, self->server, self->upstream);
                                     self->pump(self->server, self->client, self->downstream);
                                 });
        }

        void pump(tcp::socket &from, tcp::socket &to, std::array<char, 16384> &buffer) {
            auto self = shared_from_this();
            from.async_read_some(
                boost::asio::buffer(buffer),
                [self, &from, &to, &buffer](const boost::system::error_code &error, std::size_t size) {
                    if (error) return self->close();
                    boost::asio::async_write(
                        to, boost::asio::buffer(buffer.data(), size),
                        [self, &from, &to, &buffer](const boost::system::error_code &written, std::size_t) {
                            if (written) return self->close();
                            self->pump(from, to, buffer);
                        });
                });
        }

        void close() {
            boost::system::error_code ignored;
            client.close(ignored);
            server.close(ignored);
        }

        tcp::socket client;
        tcp::socket server;
        std::array<char, 16384> upstream{};
        std::array<char, 16384> downstream{};
    };

    void accept() {
        auto pipe = std::make_shared<Pipe>(context_);
        acceptor_.async_accept(pipe->client,
                               [this, pipe, alive = alive_](const boost::system::error_code &error) {
                                   if (!*alive || error == boost::asio::error::operation_aborted) return;
                                   if (!error) pipe->start(target_());
                                   accept();
                               });
    }

    boost::asio::io_context &context_;
    std::function<quint16()> target_;
    tcp::acceptor acceptor_;
    std::shared_ptr<bool> alive_;
};

}  // namespace vexo::testing
