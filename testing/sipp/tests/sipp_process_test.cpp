// The SIPp fixture and its scenarios checked against each other through Kamailio: a far end that
// registers and is found, and each pair of scenarios that make one call between two SIPp processes,
// with what each logged.
#include "testing/sipp/sipp_process.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>

#include "testing/kamailio/kamailio_test.h"

namespace vexo::testing {
namespace {

using namespace std::chrono_literals;

class SippProcessTest : public KamailioTest {};

TEST_F(SippProcessTest, ARegisteredFarEndIsFoundByAQueryAndTheMessageLogIsRead) {
    SippProcess sipp;
    sipp.registerAt(kamailio());
    ASSERT_EQ(sipp.sentMessages().size(), 2) << sipp.report().toStdString();
    EXPECT_TRUE(sipp.sentMessages().back().startsWith("REGISTER sip:127.0.0.1 SIP/2.0\r\n"));
    EXPECT_TRUE(sipp.sentMessages().back().contains("\r\nAuthorization: Digest username=\"sipp\""));
    ASSERT_EQ(sipp.receivedMessages().size(), 2);
    EXPECT_TRUE(sipp.receivedMessages().front().startsWith("SIP/2.0 401 "));
    EXPECT_TRUE(sipp.receivedMessages().back().startsWith("SIP/2.0 200 "));

    SippProcess query;
    ASSERT_EQ(query.run({.scenario = "query_register.xml", .remote = SippProcess::addressOf(kamailio())}), 0)
        << query.report().toStdString();
    EXPECT_TRUE(query.traceLog().contains(
        QStringLiteral("bindings of sipp: <sip:sipp@127.0.0.1:%1>").arg(sipp.port())))
        << query.traceLog().toStdString();
}

TEST_F(SippProcessTest, ARunThatGetsNoCallFailsWhenItsTimeoutPasses) {
    SippProcess sipp;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(sipp.run({.scenario = "uas.xml", .timeout = 1s}), 255) << sipp.report().toStdString();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    EXPECT_FALSE(sipp.isRunning());
}

// On a loaded machine an INVITE retransmitted while the 486 is on its way is answered again by the
// proxy (a 100, or the 486 once more), and those answers may arrive after the 486 itself: the test
// looks for the 486 and its ACK among what each side received, not at the last message.
TEST_F(SippProcessTest, ABusyCalleeAnswers486AndTakesItsAck) {
    SippProcess callee;
    callee.registerAt(kamailio());
    callee.start({.scenario = "uas_busy.xml"});
    SippProcess caller;
    EXPECT_EQ(
        caller.run({.scenario = "uac.xml", .remote = SippProcess::addressOf(kamailio()), .user = "carol"}), 1)
        << caller.report().toStdString();
    EXPECT_EQ(callee.waitForExit(20s), 0) << callee.report().toStdString();
    const auto startsWith = [](const QStringList &messages, const char *start) {
        return std::ranges::any_of(messages, [start](const QString &m) { return m.startsWith(start); });
    };
    EXPECT_TRUE(startsWith(caller.receivedMessages(), "SIP/2.0 486 Busy Here\r\n"))
        << caller.report().toStdString();
    EXPECT_FALSE(startsWith(caller.receivedMessages(), "SIP/2.0 200 ")) << caller.report().toStdString();
    EXPECT_TRUE(startsWith(callee.receivedMessages(), "ACK sip:sipp@127.0.0.1:"))
        << callee.report().toStdString();
}

// A socket on 127.0.0.1 bound to `port`, or to a free port for 0; closed with its scope.
class UdpSocket {
public:
    explicit UdpSocket(quint16 port = 0) : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~UdpSocket() { ::close(fd_); }
    UdpSocket(const UdpSocket &) = delete;
    UdpSocket &operator=(const UdpSocket &) = delete;
    bool bound() const { return bound_; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

private:
    int fd_;
    bool bound_ = false;
    quint16 port_ = 0;
};

TEST_F(SippProcessTest, APortTakenBetweenRunsIsLeftForANewOneWhereTheFarEndIsRegisteredAgain) {
    SippProcess callee;
    callee.registerAt(kamailio());
    const quint16 first = callee.port();
    const UdpSocket squatter(first);
    ASSERT_TRUE(squatter.bound());
    callee.start({.scenario = "uas.xml"});
    EXPECT_NE(callee.port(), first);
    SippProcess caller;
    EXPECT_EQ(
        caller.run({.scenario = "uac.xml", .remote = SippProcess::addressOf(kamailio()), .user = "carol"}), 0)
        << caller.report().toStdString();
    EXPECT_EQ(callee.waitForExit(20s), 0) << callee.report().toStdString();
}

// SIPp refuses a scenario it cannot load (a keyword nobody gave, a variable assigned and never used)
// at once with exit 1; one that loads waits for its peer until its timeout (255). The peer of the
// callers here is a socket that never answers.
TEST(SippScenarios, EveryScenarioLoads) {
    const UdpSocket silent;
    ASSERT_TRUE(silent.bound());
    const QString silentPeer = silent.address();

    const QStringList scenarios = QDir(SippProcess::scenarioDirectory()).entryList({"*.xml"}, QDir::Files);
    ASSERT_GE(scenarios.size(), 20);
    std::vector<std::unique_ptr<SippProcess>> runs;
    for (const QString &scenario : scenarios) {
        // A scenario that begins by receiving is a callee; the others send first.
        QFile file(QDir(SippProcess::scenarioDirectory()).filePath(scenario));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        const bool callee = text.indexOf("<recv") < text.indexOf("<send");
        runs.push_back(std::make_unique<SippProcess>());
        runs.back()->start({.scenario = scenario,
                            .remote = callee ? QString() : silentPeer,
                            .keys = {{"refer_to", "alice"},
                                     {"body", "hello"},
                                     {"content_type", "text/plain"},
                                     {"queue", "q1"},
                                     {"campaign_id", "c1"},
                                     {"interaction_id", "i1"},
                                     {"remote_party_id", "<sip:100@example.org>"},
                                     {"answer_after", "1"}},
                            .timeout = 1s});
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i]->waitForExit(20s), 255) << scenarios[int(i)].toStdString() << "\n"
                                                  << runs[i]->screen().left(2000).toStdString();
    }
}

// One call between two SIPp processes: the callee registered as "sipp", the caller "carol" through
// Kamailio, which challenges the caller and records the route.
struct Pair {
    const char *callee;
    const char *caller;
    QStringList calleeLogs;  // lines the callee's <log> must have written
    QStringList callerLogs;
    QStringList calleeSends{};  // patterns, each matching one message the callee sent
};

class SippScenarioPairTest : public KamailioTest, public ::testing::WithParamInterface<Pair> {};

TEST_P(SippScenarioPairTest, BothEndsSucceed) {
    const Pair &pair = GetParam();
    SippProcess callee;
    callee.registerAt(kamailio());
    callee.start({.scenario = pair.callee});
    SippProcess caller;
    const QMap<QString, QString> keys{
        {"refer_to", "alice"}, {"body", "hello from carol"}, {"content_type", "text/plain;charset=UTF-8"}};
    EXPECT_EQ(caller.run({.scenario = pair.caller,
                          .remote = SippProcess::addressOf(kamailio()),
                          .service = "sipp",
                          .user = "carol",
                          .keys = keys,
                          .timeout = 20s}),
              0)
        << caller.report().toStdString();
    EXPECT_EQ(callee.waitForExit(20s), 0) << callee.report().toStdString();
    for (const QString &line : pair.calleeLogs) {
        EXPECT_TRUE(callee.traceLog().contains(line)) << line.toStdString() << "\n"
                                                      << callee.traceLog().toStdString();
    }
    for (const QString &pattern : pair.calleeSends) {
        const QRegularExpression expression(pattern);
        const QStringList sent = callee.sentMessages();
        EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                                [&](const QString &m) { return expression.match(m).hasMatch(); }))
            << pattern.toStdString() << "\n"
            << sent.join("\n").toStdString();
    }
    for (const QString &line : pair.callerLogs) {
        EXPECT_TRUE(caller.traceLog().contains(line)) << line.toStdString() << "\n"
                                                      << caller.traceLog().toStdString();
    }
}

// A request the callee sends in its dialog: to the caller's Contact, with Kamailio's record-route
// as its route set (Kamailio takes it off before it reaches the caller).
QString inDialog(const char *method) {
    return QStringLiteral(
               "^%1 sip:carol@127\\.0\\.0\\.1:\\d+ SIP/2\\.0\r\n[\\s\\S]*\r\nRoute: "
               "<sip:127\\.0\\.0\\.1:\\d+;lr;")
        .arg(QLatin1String(method));
}

INSTANTIATE_TEST_SUITE_P(
    ThroughKamailio, SippScenarioPairTest,
    ::testing::Values(
        Pair{"uas.xml", "uac.xml", {}, {}},
        Pair{"uas_sends_bye.xml", "uac_waits_for_bye.xml", {}, {}, {inDialog("BYE")}},
        Pair{"uas_hold_resume.xml",
             "uac_hold_resume.xml",
             {"re-INVITE offer: a=sendonly", "re-INVITE offer: a=sendrecv"},
             {"re-INVITE answer: a=recvonly", "re-INVITE answer: a=sendrecv"}},
        Pair{"uas_info.xml",
             "uac_info.xml",
             {"INFO Signal=5 Duration=160 Content-Type: application/dtmf-relay"},
             {}},
        Pair{"uas_cancel.xml", "uac_cancel.xml", {}, {}}, Pair{"uas_busy.xml", "uac_refused.xml", {}, {}},
        Pair{"uas_transferee.xml",
             "uac_refers.xml",
             {"Refer-To: <sip:alice@127.0.0.1>"},
             {"NOTIFY SIP/2.0 100 Trying message/sipfrag", "NOTIFY SIP/2.0 200 OK message/sipfrag"},
             {inDialog("NOTIFY")}},
        Pair{"uas_info_refer.xml",
             "uac_info_refer.xml",
             {"INFO Signal=7 Content-Type: application/dtmf-relay", "Refer-To: <sip:alice@127.0.0.1>"},
             {"NOTIFY SIP/2.0 200 OK message/sipfrag"},
             {inDialog("NOTIFY"), inDialog("BYE")}},
        Pair{"message_receiver.xml",
             "message_sender.xml",
             {"MESSAGE From: <sip:carol@127.0.0.1>;tag=", "Content-Type: text/plain;charset=UTF-8",
              "body:hello from carol"},
             {}}),
    [](const auto &info) {
        QString name = QString::fromLatin1(info.param.callee).section(u'.', 0, 0);
        name.replace(u'_', QString());
        return name.toStdString();
    });

}  // namespace
}  // namespace vexo::testing
