#include <QCoreApplication>
#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include "vexo_api/http2/http2_byte_channel.h"

namespace vexo::api {

QByteArray Http2Origin::authority() const {
    const bool ipv6 = host.contains(QLatin1Char(':'));
    return (ipv6 ? '[' + host.toLatin1() + ']' : host.toUtf8()) + ':' + QByteArray::number(port);
}

namespace {

constexpr qint64 readChunkBytes = 256 * 1024;

// A socket that is still closing when the event loop stops for good would never be deleted; as a
// child of the application it goes with it at the latest.
QObject *socketOwner() {
    return QCoreApplication::instance();
}

// An abort resets the connection (linger 0): what the kernel still holds for a peer that stopped
// reading is dropped with it, not kept in FIN-WAIT-1 until the peer reads or the kernel gives up.
void abortWithReset(QAbstractSocket *socket) {
    const qintptr descriptor = socket->socketDescriptor();
    if (descriptor != -1) {
#ifdef Q_OS_WIN
        const linger reset{1, 0};
        ::setsockopt(static_cast<SOCKET>(descriptor), SOL_SOCKET, SO_LINGER,
                     reinterpret_cast<const char *>(&reset), sizeof reset);
#else
        const linger reset{1, 0};
        ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
#endif
    }
    socket->abort();
}

// A TCP or TLS socket as the byte pipe of one connection. Socket signals that may come from inside a
// call into the socket (errors) are queued, so no event runs inside open(), write() or close().
class QtSocketChannel final : public Http2ByteChannel {
public:
    QtSocketChannel(Http2Origin origin, std::shared_ptr<const QSslConfiguration> tls,
                    std::chrono::milliseconds closeBound)
        : origin_(std::move(origin)), tls_(std::move(tls)), closeBound_(closeBound) {}
    ~QtSocketChannel() override { abort(); }

    void open(Events events) override {
        events_ = std::move(events);
        if (origin_.scheme == QLatin1String("https")) {
            auto *ssl = new QSslSocket(socketOwner());
            socket_ = ssl;
            ssl->setSslConfiguration(*tls_);
            QObject::connect(ssl, &QSslSocket::encrypted, ssl, [this, ssl] {
                // A server that ignores ALPN completes the handshake and selects nothing.
                const QByteArray negotiated = ssl->sslConfiguration().nextNegotiatedProtocol();
                if (negotiated != QSslConfiguration::ALPNProtocolHTTP2) {
                    fail(QStringLiteral("TLS: the server did not select HTTP/2 (ALPN \"%1\")")
                             .arg(QString::fromLatin1(negotiated)));
                    return;
                }
                up();
            });
            QObject::connect(ssl, &QSslSocket::sslErrors, ssl, [this](const QList<QSslError> &errors) {
                QStringList texts;
                for (const QSslError &error : errors) texts.append(error.errorString());
                fail(QStringLiteral("TLS: ") + texts.join(QStringLiteral("; ")));
            });
            QObject::connect(ssl, &QSslSocket::encryptedBytesWritten, ssl, [this] { drained(); });
            wire();
            ssl->connectToHostEncrypted(origin_.host, static_cast<quint16>(origin_.port));
        } else {
            socket_ = new QTcpSocket(socketOwner());
            QObject::connect(socket_, &QAbstractSocket::connected, socket_, [this] { up(); });
            wire();
            // Unbuffered: what arrives is read from the kernel straight into the buffer we hand on,
            // not first into Qt's own read buffer (a copy of every byte of a large answer).
            socket_->connectToHost(origin_.host, static_cast<quint16>(origin_.port),
                                   QIODevice::ReadWrite | QIODevice::Unbuffered);
        }
    }

    void write(QByteArrayView bytes) override {
        if (!socket_ || ended_) return;
        socket_->write(bytes.data(), bytes.size());
        wrote_ = true;
    }

    qint64 pendingBytes() const override {
        if (!socket_) return 0;
        qint64 pending = socket_->bytesToWrite();
        if (auto *ssl = qobject_cast<QSslSocket *>(socket_)) pending += ssl->encryptedBytesToWrite();
        return pending;
    }

    void close() override {
        if (!socket_) return;
        ended_ = true;
        QAbstractSocket *socket = socket_;
        socket_ = nullptr;
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        // disconnectFromHost sends what is queued first; the socket deletes itself once it is done.
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, &QObject::deleteLater);
        // Bytes still buffered (a GOAWAY) go to the kernel now, so the close usually completes at once.
        socket->flush();
        socket->disconnectFromHost();
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
            return;
        }
        // A peer that stops reading would keep the socket and its buffer until exit.
        auto *bound = new QTimer(socket);
        bound->setSingleShot(true);
        QObject::connect(bound, &QTimer::timeout, socket, [socket] {
            abortWithReset(socket);
            socket->deleteLater();
        });
        bound->start(closeBound_);
    }

    void abort() override {
        if (!socket_) return;
        ended_ = true;
        QAbstractSocket *socket = socket_;
        socket_ = nullptr;
        QObject::disconnect(socket, nullptr, nullptr, nullptr);
        abortWithReset(socket);
        socket->deleteLater();
    }

private:
    void wire() {
        QObject::connect(socket_, &QIODevice::readyRead, socket_, [this] { readSome(); });
        QObject::connect(socket_, &QIODevice::bytesWritten, socket_, [this] { drained(); });
        QObject::connect(
            socket_, &QAbstractSocket::errorOccurred, socket_,
            [this](QAbstractSocket::SocketError) {
                if (socket_) fail(socket_->errorString());
            },
            Qt::QueuedConnection);
        QObject::connect(
            socket_, &QAbstractSocket::disconnected, socket_,
            [this] { fail(QStringLiteral("the server closed the connection")); }, Qt::QueuedConnection);
    }

    // One buffer's worth per turn of the event loop: a server that sends without pause would
    // otherwise keep us reading, and the continuations of the calls that just ended (their next
    // requests) and the UI would wait until it stopped. The buffer is kept and read into again once
    // the connection has let go of it, so a large answer does not fault in fresh pages for every
    // read.
    void readSome() {
        if (ended_ || !socket_) return;
        const bool tls = qobject_cast<QSslSocket *>(socket_) != nullptr;
        // Sending makes the TLS socket decrypt all it still holds, saying readyRead for each piece
        // on the way; those bytes are handed on from the event loop afterwards.
        if (sending_) return postRead();
        readPosted_ = false;
        const qint64 available = socket_->bytesAvailable();
        // The TCP socket is unbuffered, and Qt learns of the peer's close only inside a read:
        // readyRead with nothing to read is what the end of the stream looks like, so a read is
        // made anyway. Without it the notifier goes quiet and the dead connection keeps its calls
        // (and takes new ones) until the PING time-out.
        if (available <= 0 && tls) return;
        const qint64 want = available > 0 ? std::min(available, readChunkBytes) : readChunkBytes;
        readBuffer_.resize(want);
        const qint64 got = socket_->read(readBuffer_.data(), want);
        if (got < 0) {
            fail(tls ? socket_->errorString() : QStringLiteral("the server closed the connection"));
            return;
        }
        if (got == 0) return;
        readBuffer_.resize(got);
        wrote_ = false;
        if (events_.received) events_.received(readBuffer_);
        if (!ended_ && tls && wrote_) sendNow(static_cast<QSslSocket *>(socket_));
        // The TCP socket is unbuffered: its notifier says readyRead again while the kernel holds
        // more (and must find a read then, or it stays silent). The TLS socket says it only for
        // newly decrypted bytes, so what is left in its buffer is asked for here.
        if (!ended_ && tls && socket_->bytesAvailable() > 0) postRead();
    }

    void postRead() {
        if (readPosted_) return;
        readPosted_ = true;
        QMetaObject::invokeMethod(
            socket_,
            [this, alive = std::weak_ptr<char>(alive_)] {
                if (!alive.expired()) readSome();
            },
            Qt::QueuedConnection);
    }

    // What the connection wrote in answer to what it read (a WINDOW_UPDATE, a PING's ACK, the next
    // request) goes to the kernel now. QSslSocket would encrypt it only once the event loop turns
    // again, and its readyRead comes from inside its decryption of everything that arrived: during
    // a large answer that is a whole stream window, which the server sent and then waited on.
    void sendNow(QSslSocket *ssl) {
        sending_ = true;
        ssl->flush();
        sending_ = false;
    }

    void up() {
        if (ended_ || isUp_) return;
        isUp_ = true;
        // Small frames (PING, WINDOW_UPDATE, RST_STREAM) must not wait for Nagle.
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (events_.up) events_.up();
    }

    void drained() {
        if (!ended_ && isUp_ && events_.drained) events_.drained();
    }

    void fail(const QString &reason) {
        if (ended_) return;
        abort();
        auto failed = std::move(events_.failed);
        events_ = {};
        if (failed) failed(reason);
    }

    Http2Origin origin_;
    std::shared_ptr<const QSslConfiguration> tls_;
    std::chrono::milliseconds closeBound_;
    QAbstractSocket *socket_ = nullptr;
    Events events_;
    QByteArray readBuffer_;
    // A read posted for later finds the channel gone when this has.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    bool readPosted_ = false;
    bool wrote_ = false;    // by the connection since the last read was handed to it
    bool sending_ = false;  // inside sendNow()
    bool isUp_ = false;
    bool ended_ = false;
};

}  // namespace

namespace {

// The system's roots as Qt reads them: every file of the store's folders parsed (some hundred
// certificates, over a hundred milliseconds here), so read once per process rather than once per
// client, which made every client's first https connection that much slower.
const QList<QSslCertificate> &systemRoots() {
    static const QList<QSslCertificate> roots = QSslConfiguration::systemCaCertificates();
    return roots;
}

}  // namespace

QSslConfiguration http2TlsConfiguration(const QList<QSslCertificate> &extraCaCertificates) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Any change to the CA list turns off Qt's on-demand loading of the system store, even adding
    // nothing; with extras the system's roots are therefore listed along with them.
    if (!extraCaCertificates.isEmpty()) {
        configuration.setCaCertificates(systemRoots() + extraCaCertificates);
    }
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setAllowedNextProtocols({QSslConfiguration::ALPNProtocolHTTP2});
    return configuration;
}

Http2ByteChannelFactory qtSocketChannelFactory(QList<QSslCertificate> extraCaCertificates,
                                               std::chrono::milliseconds closeBound) {
    // Made on first use: reading the system store takes a while and plain http never needs it.
    struct Tls {
        QList<QSslCertificate> extra;
        std::shared_ptr<const QSslConfiguration> configuration;
    };
    auto tls = std::make_shared<Tls>(Tls{std::move(extraCaCertificates), nullptr});
    return [tls, closeBound](const Http2Origin &origin) -> std::unique_ptr<Http2ByteChannel> {
        if (!tls->configuration && origin.scheme == QLatin1String("https"))
            tls->configuration = std::make_shared<const QSslConfiguration>(http2TlsConfiguration(tls->extra));
        return std::make_unique<QtSocketChannel>(origin, tls->configuration, closeBound);
    };
}

}  // namespace vexo::api
