#pragma once

// A WebSocket relay on loopback between the engine and a real server (Kamailio) that makes the
// server look as if it misbehaved: every server frame that `when` picks is preceded by a frame of
// `junk`, `delay` earlier. Everything else passes unchanged, both ways, so the handshake and the
// SIP traffic are the server's own. One thread accepts connections; each connection has one thread
// per direction, on blocking sockets. The destructor shuts every socket down and joins the threads.
//
//     JunkInjectingRelay relay(kamailio.wsPort(),
//                              [](const QByteArray &frame) { return frame.startsWith("BYE "); },
//                              [] { return JunkInjectingRelay::Frame{0x1, "garbage"}; });
//     transport.connect(relay.uri(), ...);

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vexo::testing {

class JunkInjectingRelay {
public:
    struct Frame {
        int opcode;  // 0x1 text, 0x2 binary
        QByteArray payload;
    };
    using Picks = std::function<bool(const QByteArray &payload)>;
    using Junk = std::function<Frame()>;

    JunkInjectingRelay(quint16 serverPort, Picks when, Junk junk,
                       std::chrono::milliseconds delay = std::chrono::milliseconds(50))
        : serverPort_(serverPort), when_(std::move(when)), junk_(std::move(junk)), delay_(delay) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener_ < 0) throw std::runtime_error("socket");
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            ::close(listener_);
            throw std::runtime_error("bind/listen");
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~JunkInjectingRelay() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        {
            std::lock_guard lock(mutex_);
            for (const int s : sockets_) ::shutdown(s, SHUT_RDWR);
        }
        for (std::thread &pump : pumps_) pump.join();
        for (const int s : sockets_) ::close(s);
        ::close(listener_);
    }

    QString uri() const { return QStringLiteral("ws://127.0.0.1:%1").arg(port_); }
    // Junk frames sent so far.
    int injected() const { return injected_.load(); }

private:
    static sockaddr_in loopback(quint16 port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        return address;
    }

    static bool readExactly(int s, char *into, size_t size) {
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::recv(s, into + done, size - done, 0);
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    }
    static bool writeAll(int s, const QByteArray &bytes) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(s, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += n;
        }
        return true;
    }
    // An HTTP head, up to and with CR LF CR LF.
    static QByteArray readHead(int s) {
        QByteArray head;
        char c;
        while (!head.endsWith("\r\n\r\n")) {
            if (::recv(s, &c, 1, 0) != 1) return {};
            head += c;
        }
        return head;
    }
    // A server frame as it came (unmasked), and its opcode and payload.
    static bool readServerFrame(int s, QByteArray &raw, int &opcode, QByteArray &payload) {
        char head[2];
        if (!readExactly(s, head, 2)) return false;
        raw = QByteArray(head, 2);
        opcode = head[0] & 0x0F;
        quint64 size = quint8(head[1]) & 0x7F;
        const int extended = size == 126 ? 2 : size == 127 ? 8 : 0;
        if (extended) {
            char bytes[8];
            if (!readExactly(s, bytes, size_t(extended))) return false;
            raw += QByteArray(bytes, extended);
            size = 0;
            for (int i = 0; i < extended; ++i) size = (size << 8) | quint8(bytes[i]);
        }
        if (quint8(head[1]) & 0x80) return false;  // servers do not mask
        payload = QByteArray(qsizetype(size), Qt::Uninitialized);
        if (size > 0 && !readExactly(s, payload.data(), size_t(size))) return false;
        raw += payload;
        return true;
    }
    static QByteArray serverFrame(const Frame &frame) {
        QByteArray bytes(1, char(0x80 | frame.opcode));
        const auto size = quint64(frame.payload.size());
        if (size < 126) {
            bytes += char(size);
        } else {
            bytes += char(126);
            bytes += char((size >> 8) & 0xFF);
            bytes += char(size & 0xFF);
        }
        return bytes + frame.payload;
    }

    int remember(int s) {
        std::lock_guard lock(mutex_);
        sockets_.push_back(s);
        if (stopping_) ::shutdown(s, SHUT_RDWR);
        return s;
    }

    void acceptLoop() {
        for (;;) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0 || stopping_) {
                if (client >= 0) ::close(client);
                return;
            }
            remember(client);
            const int server = remember(::socket(AF_INET, SOCK_STREAM, 0));
            std::lock_guard lock(mutex_);
            pumps_.emplace_back([this, client, server] { relay(client, server); });
        }
    }

    void relay(int client, int server) {
        const auto end = [&] {
            ::shutdown(client, SHUT_RDWR);
            ::shutdown(server, SHUT_RDWR);
        };
        const sockaddr_in address = loopback(serverPort_);
        const QByteArray request = readHead(client);
        if (request.isEmpty() ||
            ::connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
            !writeAll(server, request)) {
            return end();
        }
        const QByteArray response = readHead(server);
        if (response.isEmpty() || !writeAll(client, response)) return end();
        // The client's frames are masked and go on as they are.
        std::thread upstream([client, server, end] {
            char buffer[16384];
            for (;;) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0 || !writeAll(server, QByteArray(buffer, qsizetype(n)))) break;
            }
            end();
        });
        QByteArray raw;
        QByteArray payload;
        int opcode = 0;
        while (readServerFrame(server, raw, opcode, payload)) {
            if (opcode == 0x1 && when_(payload)) {
                if (!writeAll(client, serverFrame(junk_()))) break;
                ++injected_;
                std::this_thread::sleep_for(delay_);
            }
            if (!writeAll(client, raw)) break;
        }
        end();
        upstream.join();
    }

    const quint16 serverPort_;
    const Picks when_;
    const Junk junk_;
    const std::chrono::milliseconds delay_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> injected_{0};
    std::mutex mutex_;
    std::vector<int> sockets_;
    std::list<std::thread> pumps_;
    std::thread acceptor_;
};

}  // namespace vexo::testing
