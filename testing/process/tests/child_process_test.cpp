#include "testing/process/child_process.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "testing/process/loopback_ports.h"
#include "testing/process/test_certificate.h"

namespace vexo::testing {
namespace {

using namespace std::chrono_literals;

// Gone or a zombie waiting for its new parent: either way it runs no more.
bool hasEnded(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) == "Z";
}

bool endsWithin(pid_t pid, std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    while (!hasEnded(pid)) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(10);
    }
    return true;
}

QString shell() {
    return findProgram(QStringLiteral("sh"));
}

TEST(ChildProcess, StopEndsWhatTheProgramForked) {
    ChildProcess process;
    process.start(shell(), {"-c", "sleep 60 & echo forked $!; wait"});
    QString pid;
    ASSERT_EQ(
        process.waitUntil(
            [&] {
                pid = QRegularExpression(QStringLiteral("forked (\\d+)")).match(process.log()).captured(1);
                return !pid.isEmpty();
            },
            10s),
        ChildProcess::Readiness::ready);
    ASSERT_FALSE(hasEnded(pid_t(pid.toInt())));
    process.stop();
    EXPECT_FALSE(process.isRunning());
    EXPECT_TRUE(endsWithin(pid_t(pid.toInt()), 5s));
}

TEST(ChildProcess, StopKillsAProgramThatIgnoresTerminationAfterTheGrace) {
    ChildProcess process;
    process.start(shell(), {"-c", "trap '' TERM; echo ready; while :; do sleep 1; done"});
    ASSERT_EQ(process.waitUntil([&] { return process.log().contains("ready"); }, 10s),
              ChildProcess::Readiness::ready);
    const pid_t pid = pid_t(process.pid());
    const auto started = std::chrono::steady_clock::now();
    process.stop(300ms);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(process.isRunning());
    EXPECT_TRUE(endsWithin(pid, 5s));
    EXPECT_GE(took, 300ms);  // it had its grace first
}

TEST(ChildProcess, WaitReportsHowTheWaitEnded) {
    struct Case {
        const char *script;
        bool ready;
        ChildProcess::Readiness expected;
    };
    for (const Case &c : {Case{"exit 3", false, ChildProcess::Readiness::exited},
                          Case{"sleep 60", false, ChildProcess::Readiness::timedOut},
                          Case{"sleep 60", true, ChildProcess::Readiness::ready}}) {
        SCOPED_TRACE(c.script);
        ChildProcess process;
        process.start(shell(), {"-c", c.script});
        EXPECT_EQ(process.waitUntil([&] { return c.ready; }, 300ms, 10ms), c.expected);
    }
}

TEST(ChildProcess, GivesTheExitCodeOnceTheProgramHasEnded) {
    ChildProcess process;
    EXPECT_EQ(process.exitCode(), std::nullopt);
    process.start(shell(), {"-c", "read line; exit 3"});
    EXPECT_EQ(process.exitCode(), std::nullopt);
    process.stop(100ms);
    EXPECT_EQ(process.exitCode(), -1);  // ended by a signal

    process.start(shell(), {"-c", "exit 3"});
    ASSERT_EQ(process.waitUntil([] { return false; }, 10s), ChildProcess::Readiness::exited);
    EXPECT_EQ(process.exitCode(), 3);
}

TEST(ChildProcess, LogsBothStreamsAndAppendsOnARestart) {
    QTemporaryDir folder;
    ChildProcess process;
    const ChildProcess::Options options{folder.path(), folder.filePath("peer.log"),
                                        QProcessEnvironment::systemEnvironment()};
    for (const char *word : {"first", "second"}) {
        process.start(shell(), {"-c", QStringLiteral("echo out-%1; echo err-%1 >&2; pwd").arg(word)},
                      options);
        EXPECT_NE(process.waitUntil([] { return false; }, 10s), ChildProcess::Readiness::timedOut);
    }
    EXPECT_EQ(process.logFile(), folder.filePath("peer.log"));
    const QString log = process.log();
    for (const char *line : {"out-first", "err-first", "out-second", "err-second"})
        EXPECT_TRUE(log.contains(line)) << line;
    EXPECT_TRUE(log.contains(folder.path()));
    EXPECT_LT(log.indexOf("first"), log.indexOf("second"));
}

TEST(ChildProcess, KeepsItsLogInATemporaryFolderOfItsOwn) {
    QString file;
    {
        ChildProcess process;
        process.start(shell(), {"-c", "echo hello"});
        process.waitUntil([] { return false; }, 10s);
        file = process.logFile();
        EXPECT_TRUE(file.endsWith("/sh.log")) << file.toStdString();
        EXPECT_EQ(process.log().trimmed(), "hello");
    }
    EXPECT_FALSE(QFile::exists(file));
}

TEST(ChildProcess, FindsInstalledProgramsAndNamesTheMissingOnes) {
    EXPECT_TRUE(findProgram("sh").endsWith("/sh"));
    try {
        findProgram("vexo-no-such-program");
        FAIL() << "found a program that does not exist";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "vexo-no-such-program is not installed (scripts/install-deps.sh).");
    }
    ChildProcess process;
    EXPECT_THROW(process.start("/nonexistent/program", {}), std::runtime_error);
}

// A thread that started programs still hands values to others under its locks, and in a thread
// sanitizer tree the sanitizer still sees those locks: QProcess's clone in the parent's memory left
// the starting thread's locks unseen there, and every hand-over after it was reported as a race.
TEST(ChildProcess, TheStartingThreadsLocksStillOrderWhatItHandsOver) {
    ChildProcess peer;
    peer.start(shell(), {"-c", "exit 0"});
    QProcess direct;
    direct.start(shell(), {"-c", "exit 0"});
    ASSERT_TRUE(direct.waitForFinished(10000));

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> handed;
    bool ready = false;
    int sum = 0;
    std::thread reader([&] {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ready; });
        for (const int value : handed) sum += value;
    });
    {
        std::vector<int> values{1, 2, 3};
        std::lock_guard lock(mutex);
        handed = std::move(values);
        ready = true;
    }
    changed.notify_one();
    reader.join();
    EXPECT_EQ(sum, 6);
}

TEST(LoopbackPorts, AFreePortAcceptsOnceSomeoneListens) {
    const quint16 port = freeLoopbackPort(SOCK_STREAM);
    ASSERT_NE(port, 0);
    EXPECT_FALSE(loopbackAccepts(port));
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    EXPECT_TRUE(loopbackAccepts(port));
    ::close(listener);
    EXPECT_NE(freeLoopbackPort(SOCK_DGRAM), 0);
}

TEST(TestCertificate, NamesTheLoopbackHostAndSignsItself) {
    QTemporaryDir folder;
    const TestCertificate certificate = TestCertificate::make(folder.path());
    EXPECT_EQ(certificate.certificateFile, folder.filePath("cert.pem"));
    EXPECT_EQ(certificate.keyFile, folder.filePath("key.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(findProgram("openssl"), {"x509", "-noout", "-subject", "-issuer", "-ext", "subjectAltName",
                                           "-in", certificate.certificateFile});
    ASSERT_TRUE(openssl.waitForFinished(30000));
    const QString text = QString::fromLocal8Bit(openssl.readAll());
    EXPECT_TRUE(text.contains("subject=CN = localhost")) << text.toStdString();
    EXPECT_TRUE(text.contains("issuer=CN = localhost")) << text.toStdString();
    EXPECT_TRUE(text.contains("DNS:localhost, IP Address:127.0.0.1")) << text.toStdString();
    QFile key(certificate.keyFile);
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    EXPECT_TRUE(key.readAll().startsWith("-----BEGIN PRIVATE KEY-----"));
}

}  // namespace
}  // namespace vexo::testing
