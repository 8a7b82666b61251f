#pragma once

// A WebSocket server on loopback that misbehaves on purpose, for what a well-behaved peer
// (Kamailio) never shows: a flood of pings, a peer that stops reading, odd frames, a handshake
// that is never answered or answered with an enormous head. It takes one connection and runs a
// script on it, on a thread of its own with blocking sockets; after the script the connection stays
// open, unread, until the peer is destroyed, which shuts the sockets down (ending any wait in the
// script) and joins the thread.
//
//     LoopbackWebSocketPeer peer([](LoopbackWebSocketPeer::Connection &c) {
//         c.acceptUpgrade(c.readHead());
//         c.write(LoopbackWebSocketPeer::frame(0x1, "\r\n\r\n"));
//     });
//     transport.connect(peer.uri(), ...);
//
// Also: which of this process's descriptors is the client's end of the connection, to tell when
// the code under test has closed it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace vexo::testing {

class LoopbackWebSocketPeer {
public:
    class Connection {
    public:
        explicit Connection(int socket) : socket_(socket) {}

        // The client's request head, up to and with CR LF CR LF; empty when the client left first.
        QByteArray readHead() {
            QByteArray head;
            char c;
            while (!head.endsWith("\r\n\r\n")) {
                if (::recv(socket_, &c, 1, 0) != 1) return {};
                head += c;
            }
            return head;
        }

        // The value of one request header, or empty.
        static QByteArray header(const QByteArray &head, const QByteArray &name) {
            for (const QByteArray &line : head.split('\n')) {
                const int colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                    return line.mid(colon + 1).trimmed();
            }
            return {};
        }

        // 101 Switching Protocols with the answer to the client's key, selecting `subprotocol`
        // (none when empty).
        bool acceptUpgrade(const QByteArray &head, const QByteArray &subprotocol = "sip") {
            const QByteArray accept = QCryptographicHash::hash(header(head, "Sec-WebSocket-Key") +
                                                                   "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                               QCryptographicHash::Sha1)
                                          .toBase64();
            return write(
                "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Accept: " +
                accept + "\r\n" +
                (subprotocol.isEmpty() ? QByteArray() : "Sec-WebSocket-Protocol: " + subprotocol + "\r\n") +
                "\r\n");
        }

        // All the bytes; false when the connection is gone.
        bool write(const QByteArray &bytes) {
            qsizetype done = 0;
            while (done < bytes.size()) {
                const ssize_t n =
                    ::send(socket_, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
                if (n <= 0) return false;
                done += n;
            }
            return true;
        }

    private:
        int socket_;
    };
    using Script = std::function<void(Connection &)>;

    // A server frame (unmasked, final); opcode 0x1 text, 0x2 binary.
    static QByteArray frame(int opcode, const QByteArray &payload) {
        QByteArray bytes(1, char(0x80 | opcode));
        const auto size = quint64(payload.size());
        if (size < 126) {
            bytes += char(size);
        } else if (size <= 0xFFFF) {
            bytes += char(126);
            for (int shift = 8; shift >= 0; shift -= 8) bytes += char((size >> shift) & 0xFF);
        } else {
            bytes += char(127);
            for (int shift = 56; shift >= 0; shift -= 8) bytes += char((size >> shift) & 0xFF);
        }
        return bytes + payload;
    }

    // `receiveBuffer`: the connection's receive buffer in bytes (0: the system's); a small one
    // makes a peer that stops reading hold back our writes soon.
    explicit LoopbackWebSocketPeer(Script script, int receiveBuffer = 0) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listener_ < 0) throw std::runtime_error("socket");
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // Set before listen, so that the accepted socket starts with it and the window stays small.
        if (receiveBuffer > 0)
            ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            ::close(listener_);
            throw std::runtime_error("bind/listen");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, script = std::move(script)] { serve(script); });
    }

    ~LoopbackWebSocketPeer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stopped_.notify_all();
        ::shutdown(listener_, SHUT_RDWR);
        if (const int s = connection_.load(); s >= 0) ::shutdown(s, SHUT_RDWR);
        thread_.join();
        if (const int s = connection_.load(); s >= 0) ::close(s);
        ::close(listener_);
    }

    QString uri(const QString &scheme = QStringLiteral("ws")) const {
        return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port_);
    }
    quint16 port() const { return port_; }
    // The client's port, once the connection was taken.
    std::optional<quint16> clientPort() const {
        const int port = clientPort_.load();
        return port > 0 ? std::optional<quint16>(quint16(port)) : std::nullopt;
    }
    bool scriptDone() const { return scriptDone_.load(); }

    // The socket inode of this process's TCP connection from `localPort` to `remotePort`, if any.
    static std::optional<QByteArray> socketInode(quint16 localPort, quint16 remotePort) {
        QFile table(QStringLiteral("/proc/self/net/tcp"));
        if (!table.open(QIODevice::ReadOnly)) return std::nullopt;
        const QByteArray local = ":" + QByteArray::number(localPort, 16).toUpper().rightJustified(4, '0');
        const QByteArray remote = ":" + QByteArray::number(remotePort, 16).toUpper().rightJustified(4, '0');
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 9 && fields[1].endsWith(local) && fields[2].endsWith(remote) &&
                fields[9] != "0")
                return fields[9];
        }
        return std::nullopt;
    }

    // Whether the kernel still holds a TCP connection from `localPort` to `remotePort` in any state
    // (a closed descriptor's connection may linger on, FIN-WAIT-1 with unsent bytes).
    static bool kernelHoldsConnection(quint16 localPort, quint16 remotePort) {
        QFile table(QStringLiteral("/proc/self/net/tcp"));
        if (!table.open(QIODevice::ReadOnly)) return false;
        const QByteArray local = ":" + QByteArray::number(localPort, 16).toUpper().rightJustified(4, '0');
        const QByteArray remote = ":" + QByteArray::number(remotePort, 16).toUpper().rightJustified(4, '0');
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 3 && fields[1].endsWith(local) && fields[2].endsWith(remote)) return true;
        }
        return false;
    }

    // Whether one of this process's descriptors is that socket.
    static bool hasDescriptorFor(const QByteArray &inode) {
        const QString target = QStringLiteral("socket:[%1]").arg(QString::fromLatin1(inode));
        const QDir descriptors(QStringLiteral("/proc/self/fd"));
        for (const QString &name : descriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            char link[128] = {};
            const QByteArray path = descriptors.filePath(name).toLocal8Bit();
            const ssize_t n = ::readlink(path.constData(), link, sizeof link - 1);
            if (n > 0 && target == QString::fromLatin1(link, int(n))) return true;
        }
        return false;
    }

private:
    void serve(const Script &script) {
        sockaddr_in client{};
        socklen_t length = sizeof client;
        const int s = ::accept(listener_, reinterpret_cast<sockaddr *>(&client), &length);
        if (s < 0) return;
        connection_ = s;
        clientPort_ = ntohs(client.sin_port);
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        Connection connection(s);
        script(connection);
        scriptDone_ = true;
        std::unique_lock lock(mutex_);
        stopped_.wait(lock, [this] { return stopping_; });
    }

    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<int> connection_{-1};
    std::atomic<int> clientPort_{0};
    std::atomic<bool> scriptDone_{false};
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vexo::testing
