#pragma once

// A Kamailio registrar and proxy on loopback for integration tests. `start()` writes a fresh
// configuration and a self-signed certificate (for "localhost" and 127.0.0.1) into a temporary
// folder, starts Kamailio in the foreground on free ports and returns once it answers an OPTIONS;
// the destructor (or `stop()`) ends it by its pid, with every process it forked (its process group),
// and Kamailio also ends when the test process dies (testing/process runs it).
// A `start()` after `stop()` brings Kamailio back on the same ports, as a registrar restarted in place.
//
// Kamailio listens for SIP over UDP (for SIPp peers), WebSocket (ws) and TLS WebSocket (wss). It keeps
// registrations in memory, asks the test users below for Digest credentials (realm = From domain),
// answers OPTIONS to itself with 200, and routes requests between registered users. Its WebSocket
// handshake needs the "sip" subprotocol, which our transport offers by itself.
//
//     vexo::testing::KamailioServer kamailio;
//     kamailio.start();                                   // throws std::runtime_error with the log tail
//     transport.connect(kamailio.wsUri(), false, 5s, {}, {});
//
// Not thread-safe; use one from one thread.

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

namespace vexo::testing {

struct KamailioUser {
    QString name;
    QString password;
};

class KamailioServer {
public:
    struct Options {
        // The registrar's lowest accepted expiry in seconds, low so that expiry tests stay short.
        int minExpires = 1;
    };

    KamailioServer();
    explicit KamailioServer(Options options);
    ~KamailioServer();
    KamailioServer(const KamailioServer &) = delete;
    KamailioServer &operator=(const KamailioServer &) = delete;

    // Starts Kamailio and waits (at most 15 s) until it answers; throws std::runtime_error on failure.
    // The first start picks free ports; later ones keep them (with a few tries, at most 10 s, while
    // the ports are still taken).
    void start();
    // Ends Kamailio with every process it forked (SIGTERM, then SIGKILL after 1 s); does nothing when
    // it is not running. A SIGTERM that comes while Kamailio still starts its workers leaves its main
    // process waiting for them (about one stop in ten); what it keeps is in memory only, so the kill
    // after a short grace loses nothing a test could see.
    void stop();
    bool isRunning() const;
    qint64 pid() const;

    // The host and SIP domain of the registrar; also the Digest realm of the test users.
    static QString domain() { return QStringLiteral("127.0.0.1"); }
    // alice, bob, carol and sipp, each with a password of its own, and dave, whose first
    // authenticated REGISTER is accepted and every later one answered 403.
    static const std::vector<KamailioUser> &users();
    static const KamailioUser &user(const QString &name);

    quint16 udpPort() const;
    quint16 wsPort() const;
    quint16 wssPort() const;
    QString wsUri() const;   // "ws://127.0.0.1:<port>"
    QString wssUri() const;  // "wss://127.0.0.1:<port>"
    // The wss port is also served on 127.0.0.2, an address the certificate does not name.
    // The server's certificate (PEM); it is self-signed, so it is also the CA file to trust.
    QString certificateFile() const;
    // The folder holding the configuration, the certificate and the log.
    QString directory() const;
    // What Kamailio has written to its log so far.
    QString log() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vexo::testing
