#pragma once

// Http2ByteChannel: the ordered byte pipe one HTTP/2 connection runs on (TCP, TLS with ALPN "h2",
// or an in-memory pipe in tests). Events arrive on the owner's thread, never inside a call into the
// channel: `up` once (the pipe carries HTTP/2 from now on), then any number of `received` and
// `drained`, and at most one `failed`, after which nothing more arrives. abort() ends it silently.
//
//     channel->open({.up = [&] { flush(); }, .received = [&](QByteArray b) { feed(b); },
//                    .drained = [&] { flush(); }, .failed = [&](QString why) { lost(why); }});
//     if (channel->pendingBytes() < highWater) channel->write(frame);

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/async/unique_function.h"

namespace vexo::api {

class Http2ByteChannel {
public:
    struct Events {
        async::UniqueFunction<void()> up;
        async::UniqueFunction<void(QByteArray bytes)> received;
        async::UniqueFunction<void()> drained;  // some written bytes have left
        async::UniqueFunction<void(QString reason)> failed;
    };

    virtual ~Http2ByteChannel() = default;
    virtual void open(Events events) = 0;
    virtual void write(QByteArrayView bytes) = 0;
    // Bytes accepted by write() that have not left yet (for TLS, the ciphertext too).
    virtual qint64 pendingBytes() const = 0;
    // Sends what is pending, then closes; no event follows.
    virtual void close() = 0;
    virtual void abort() = 0;
};

// Where a connection goes: scheme "http" or "https", host, port.
struct Http2Origin {
    QString scheme;
    QString host;
    int port = 0;
    QString key() const {
        return scheme + QStringLiteral("://") + host + QLatin1Char(':') + QString::number(port);
    }
    QByteArray authority() const;  // host:port, IPv6 literals in brackets
};

using Http2ByteChannelFactory = std::function<std::unique_ptr<Http2ByteChannel>(const Http2Origin &)>;

// TCP (h2c with prior knowledge) for "http", TLS offering only "h2" for "https": the system trust
// store plus `extraCaCertificates`, peer verification and host-name check on, and a handshake that
// negotiates anything but "h2" fails. The TLS configuration is made once per factory. A graceful
// close that has not completed after `closeBound` (a peer that stopped reading) is aborted.
Http2ByteChannelFactory qtSocketChannelFactory(
    QList<QSslCertificate> extraCaCertificates = {},
    std::chrono::milliseconds closeBound = std::chrono::seconds(5));

// The TLS configuration of those sockets: Qt's default, which loads the system store on demand,
// when there are no extra CAs; the system store's roots and the extras otherwise.
QSslConfiguration http2TlsConfiguration(const QList<QSslCertificate> &extraCaCertificates);

}  // namespace vexo::api
