#include "testing/kamailio/kamailio_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <stdexcept>

#include "testing/process/child_process.h"
#include "testing/process/loopback_ports.h"
#include "testing/process/test_certificate.h"

namespace vexo::testing {
namespace {

// See stop() in the header.
constexpr std::chrono::seconds stopGrace(1);

std::runtime_error failure(const QString &text) {
    return std::runtime_error(text.toStdString());
}

// A UDP socket on loopback, closed with its scope.
class UdpSocket {
public:
    UdpSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        if (fd_ < 0) throw failure(QStringLiteral("Cannot create a socket."));
    }
    ~UdpSocket() { ::close(fd_); }
    UdpSocket(const UdpSocket &) = delete;
    UdpSocket &operator=(const UdpSocket &) = delete;
    int fd() const { return fd_; }

    quint16 bindLoopback() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            throw failure(QStringLiteral("Cannot bind a loopback socket."));
        }
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length);
        return ntohs(address.sin_port);
    }

private:
    int fd_;
};

// Sends one OPTIONS over UDP and waits a little for a 200 to it.
bool answersOptions(quint16 port) {
    UdpSocket socket;
    const quint16 localPort = socket.bindLoopback();
    const QByteArray request = QStringLiteral(
                                   "OPTIONS sip:127.0.0.1:%1 SIP/2.0\r\n"
                                   "Via: SIP/2.0/UDP 127.0.0.1:%2;branch=z9hG4bK%3;rport\r\n"
                                   "Max-Forwards: 70\r\n"
                                   "From: <sip:probe@127.0.0.1>;tag=probe\r\n"
                                   "To: <sip:127.0.0.1>\r\n"
                                   "Call-ID: probe-%3\r\n"
                                   "CSeq: 1 OPTIONS\r\n"
                                   "Content-Length: 0\r\n\r\n")
                                   .arg(port)
                                   .arg(localPort)
                                   .arg(QRandomGenerator::global()->generate())
                                   .toLatin1();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::sendto(socket.fd(), request.constData(), request.size(), 0, reinterpret_cast<sockaddr *>(&address),
                 sizeof address) < 0) {
        return false;
    }
    pollfd poll{socket.fd(), POLLIN, 0};
    if (::poll(&poll, 1, 200) != 1) return false;
    char buffer[4096];
    const auto received = ::recv(socket.fd(), buffer, sizeof buffer, 0);
    return received > 0 && QByteArray(buffer, int(received)).startsWith("SIP/2.0 200");
}

QString readTemplate(const QString &name) {
    QFile file(QStringLiteral(VEXO_KAMAILIO_TEMPLATE_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly)) throw failure(QStringLiteral("Cannot read ") + file.fileName());
    return QString::fromUtf8(file.readAll());
}

void writeFile(const QString &path, const QString &text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0) {
        throw failure(QStringLiteral("Cannot write ") + path);
    }
}

}  // namespace

struct KamailioServer::Impl {
    Options options;
    QTemporaryDir directory;
    ChildProcess process;
    quint16 udpPort = 0;
    quint16 wsPort = 0;
    quint16 wssPort = 0;

    QString path(const QString &name) const { return directory.filePath(name); }

    void writeConfiguration() {
        QString checks;
        const char *keyword = "if";
        for (const KamailioUser &user : users()) {
            checks += QStringLiteral("        %1 ($fU == \"%2\") $var(pw) = \"%3\";\n")
                          .arg(QLatin1String(keyword), user.name, user.password);
            keyword = "else if";
        }
        checks.chop(1);
        QString config = readTemplate("kamailio.cfg.in");
        config.replace("@DIR@", directory.path())
            .replace("@UDP_PORT@", QString::number(udpPort))
            .replace("@WS_PORT@", QString::number(wsPort))
            .replace("@WSS_PORT@", QString::number(wssPort))
            .replace("@MIN_EXPIRES@", QString::number(options.minExpires))
            .replace("@AUTH_SECRET@", QString::number(QRandomGenerator::system()->generate64(), 16))
            .replace("@USER_CHECKS@", checks);
        writeFile(path("kamailio.cfg"), config);
        writeFile(path("tls.cfg"), readTemplate("tls.cfg.in").replace("@DIR@", directory.path()));
    }

    void pickPorts() {
        udpPort = freeLoopbackPort(SOCK_DGRAM);
        do {
            wsPort = freeLoopbackPort(SOCK_STREAM);
            wssPort = freeLoopbackPort(SOCK_STREAM);
        } while (wsPort == wssPort);
    }

    // One attempt on the chosen ports; false when Kamailio exited (a port was taken in between).
    bool launch() {
        writeConfiguration();
        QDir().mkpath(path("run"));
        process.start(findProgram("kamailio"),
                      {"-DD", "-E", "-w", directory.path(), "-f", path("kamailio.cfg"), "-Y", path("run"),
                       "-m", "64", "-M", "8"},
                      {directory.path(), path("kamailio.log"), QProcessEnvironment::systemEnvironment()});
        switch (process.waitUntil(
            [this] { return answersOptions(udpPort) && loopbackAccepts(wsPort) && loopbackAccepts(wssPort); },
            std::chrono::seconds(15))) {
            case ChildProcess::Readiness::ready:
                return true;
            case ChildProcess::Readiness::exited:
                return false;
            case ChildProcess::Readiness::timedOut:
                break;
        }
        process.stop(stopGrace);
        throw failure(QStringLiteral("Kamailio did not answer within 15 s."));
    }
};

KamailioServer::KamailioServer() : KamailioServer(Options{}) {}

KamailioServer::KamailioServer(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = options;
    if (!impl_->directory.isValid()) throw failure(QStringLiteral("Cannot create a temporary folder."));
}

KamailioServer::~KamailioServer() {
    stop();
}

const std::vector<KamailioUser> &KamailioServer::users() {
    static const std::vector<KamailioUser> list{
        {"alice", "alice-test-password"}, {"bob", "bob-test-password"},   {"carol", "carol-test-password"},
        {"sipp", "sipp-test-password"},   {"dave", "dave-test-password"},
    };
    return list;
}

const KamailioUser &KamailioServer::user(const QString &name) {
    for (const KamailioUser &user : users()) {
        if (user.name == name) return user;
    }
    throw std::invalid_argument("No such Kamailio test user: " + name.toStdString());
}

void KamailioServer::start() {
    if (isRunning()) return;
    if (!QFile::exists(impl_->path("cert.pem"))) TestCertificate::make(impl_->directory.path());
    if (impl_->wsPort == 0) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            impl_->pickPorts();
            if (impl_->launch()) return;
        }
    } else {
        // Restarted in place: another process may hold one of the ports for a moment (a client
        // socket that was handed it as its own port), so wait a little for it to let go.
        const QDeadlineTimer deadline(10000);
        do {
            if (impl_->launch()) return;
            QThread::msleep(200);
        } while (!deadline.hasExpired());
    }
    throw failure(QStringLiteral("Kamailio exited while starting:\n") + impl_->process.log().right(4000));
}

void KamailioServer::stop() {
    impl_->process.stop(stopGrace);
}

bool KamailioServer::isRunning() const {
    return impl_->process.isRunning();
}
qint64 KamailioServer::pid() const {
    return impl_->process.pid();
}
quint16 KamailioServer::udpPort() const {
    return impl_->udpPort;
}
quint16 KamailioServer::wsPort() const {
    return impl_->wsPort;
}
quint16 KamailioServer::wssPort() const {
    return impl_->wssPort;
}
QString KamailioServer::wsUri() const {
    return QStringLiteral("ws://127.0.0.1:%1").arg(impl_->wsPort);
}
QString KamailioServer::wssUri() const {
    return QStringLiteral("wss://127.0.0.1:%1").arg(impl_->wssPort);
}
QString KamailioServer::certificateFile() const {
    return impl_->path("cert.pem");
}
QString KamailioServer::directory() const {
    return impl_->directory.path();
}
QString KamailioServer::log() const {
    return impl_->process.log();
}

}  // namespace vexo::testing
