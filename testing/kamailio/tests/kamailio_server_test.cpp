#include "testing/kamailio/kamailio_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <array>

namespace vexo::testing {
namespace {

// A bare SIP/UDP client, enough to check registration and Digest against the fixture.
class UdpClient {
public:
    explicit UdpClient(quint16 serverPort) : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        server_.sin_family = AF_INET;
        server_.sin_port = htons(serverPort);
        server_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sockaddr_in local = server_;
        local.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr *>(&local), sizeof local);
        socklen_t length = sizeof local;
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&local), &length);
        port_ = ntohs(local.sin_port);
    }
    ~UdpClient() { ::close(fd_); }

    QString request(const QString &user, const QString &authorization, int cseq) {
        QString text = QStringLiteral(
                           "REGISTER sip:127.0.0.1 SIP/2.0\r\n"
                           "Via: SIP/2.0/UDP 127.0.0.1:%1;branch=z9hG4bK-%2;rport\r\n"
                           "Max-Forwards: 70\r\n"
                           "From: <sip:%3@127.0.0.1>;tag=t1\r\n"
                           "To: <sip:%3@127.0.0.1>\r\n"
                           "Call-ID: fixture-test-%3\r\n"
                           "CSeq: %2 REGISTER\r\n"
                           "Contact: <sip:%3@127.0.0.1:%1>\r\n"
                           "Expires: 2\r\n")
                           .arg(port_)
                           .arg(cseq)
                           .arg(user);
        if (!authorization.isEmpty()) text += QStringLiteral("Authorization: ") + authorization + "\r\n";
        text += QStringLiteral("Content-Length: 0\r\n\r\n");
        const QByteArray bytes = text.toUtf8();
        ::sendto(fd_, bytes.constData(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&server_),
                 sizeof server_);
        pollfd poll{fd_, POLLIN, 0};
        if (::poll(&poll, 1, 5000) != 1) return {};
        char buffer[8192];
        const auto received = ::recv(fd_, buffer, sizeof buffer, 0);
        return received > 0 ? QString::fromUtf8(buffer, int(received)) : QString();
    }

private:
    int fd_;
    quint16 port_ = 0;
    sockaddr_in server_{};
};

QString md5(const QString &text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString digest(const QString &challenge, const QString &user, const QString &password) {
    const auto field = [&](const char *name) {
        return QRegularExpression(QStringLiteral("%1=\"([^\"]*)\"").arg(QLatin1String(name)))
            .match(challenge)
            .captured(1);
    };
    const QString realm = field("realm"), nonce = field("nonce"), uri = QStringLiteral("sip:127.0.0.1");
    const QString response = md5(
        QStringLiteral("%1:%2:00000001:c0ffee:auth:%3")
            .arg(md5(user + ":" + realm + ":" + password), nonce, md5(QStringLiteral("REGISTER:") + uri)));
    return QStringLiteral(
               "Digest username=\"%1\", realm=\"%2\", nonce=\"%3\", uri=\"%4\", response=\"%5\", "
               "algorithm=MD5, qop=auth, nc=00000001, cnonce=\"c0ffee\"")
        .arg(user, realm, nonce, uri, response);
}

QString statusLine(const QString &message) {
    return message.section("\r\n", 0, 0);
}

QString challengeOf(const QString &message) {
    return QRegularExpression(QStringLiteral("WWW-Authenticate: ([^\r]*)")).match(message).captured(1);
}

TEST(KamailioServer, RegistersATestUserWithItsDigestPasswordAndRefusesAWrongOne) {
    KamailioServer kamailio;
    kamailio.start();
    UdpClient client(kamailio.udpPort());
    const KamailioUser &alice = KamailioServer::user("alice");

    const QString first = client.request(alice.name, {}, 1);
    ASSERT_EQ(statusLine(first), "SIP/2.0 401 Unauthorized") << first.toStdString();
    const QString challenge = challengeOf(first);

    const QString wrong = client.request(alice.name, digest(challenge, alice.name, "not-the-password"), 2);
    EXPECT_EQ(statusLine(wrong), "SIP/2.0 401 Unauthorized");

    // A short expiry is accepted as it is, because the fixture lowers the registrar's minimum.
    const QString accepted = client.request(alice.name, digest(challenge, alice.name, alice.password), 3);
    EXPECT_EQ(statusLine(accepted), "SIP/2.0 200 OK") << accepted.toStdString();
    EXPECT_TRUE(accepted.contains(";expires=2")) << accepted.toStdString();
}

TEST(KamailioServer, StopEndsTheProcessByItsPidAndAStartBringsItBackOnTheSamePorts) {
    KamailioServer kamailio;
    kamailio.start();
    const qint64 pid = kamailio.pid();
    const std::array<quint16, 3> ports{kamailio.udpPort(), kamailio.wsPort(), kamailio.wssPort()};
    ASSERT_EQ(::kill(pid_t(pid), 0), 0);
    kamailio.stop();
    EXPECT_FALSE(kamailio.isRunning());
    EXPECT_NE(::kill(pid_t(pid), 0), 0);

    kamailio.start();  // returns once Kamailio answers on its ports again
    SCOPED_TRACE(kamailio.log().right(3000).toStdString());
    EXPECT_TRUE(kamailio.isRunning());
    EXPECT_NE(kamailio.pid(), pid);
    EXPECT_EQ((std::array<quint16, 3>{kamailio.udpPort(), kamailio.wsPort(), kamailio.wssPort()}), ports);
    UdpClient client(kamailio.udpPort());
    EXPECT_EQ(statusLine(client.request("alice", {}, 1)), "SIP/2.0 401 Unauthorized");
}

// Live processes (not zombies) whose command line names this folder: Kamailio and what it forked.
int processesRunningIn(const QString &directory) {
    int count = 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (!isPid) continue;
        QFile stat("/proc/" + entry + "/stat");
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (!stat.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly)) continue;
        const QByteArray status = stat.readAll();
        const auto state = status.mid(status.lastIndexOf(')') + 2, 1);
        if (state != "Z" && state != "X" && cmdline.readAll().contains(directory.toUtf8())) ++count;
    }
    return count;
}

TEST(KamailioServer, StopEndsWhatKamailioForkedEvenWhenItsMainProcessIsAlreadyGone) {
    KamailioServer kamailio;
    kamailio.start();
    ASSERT_GT(processesRunningIn(kamailio.directory()), 1);
    ::kill(pid_t(kamailio.pid()), SIGKILL);  // no chance to end its children itself
    kamailio.stop();
    const QDeadlineTimer deadline(5000);
    while (processesRunningIn(kamailio.directory()) > 0 && !deadline.hasExpired()) QThread::msleep(10);
    EXPECT_EQ(processesRunningIn(kamailio.directory()), 0);
}

}  // namespace
}  // namespace vexo::testing
