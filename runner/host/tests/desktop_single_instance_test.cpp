// Two and three processes of the probe (single_instance_probe.cpp) on one executable path, in a
// runtime folder of their own, with real lock files and sockets.

#include "runner/host/desktop_single_instance.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

namespace vexo {
namespace {

class Probe {
public:
    Probe(const QString &runtimeDirectory, const QString &executablePath, const QString &mode) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDirectory);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(VEXO_SINGLE_INSTANCE_PROBE), {executablePath, mode});
    }
    ~Probe() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(5000);
    }

    // Waits for the next line of output; "" after 10 s or when the probe ended.
    QString nextLine() {
        QDeadlineTimer deadline(10000);
        while (!process_.canReadLine() && !deadline.hasExpired()) {
            if (!process_.waitForReadyRead(int(deadline.remainingTime()))) break;
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    // Every line so far, once the probe had `milliseconds` to write more.
    QStringList linesWithin(int milliseconds) {
        QStringList lines;
        QDeadlineTimer deadline(milliseconds);
        while (process_.waitForReadyRead(int(deadline.remainingTime())) && !deadline.hasExpired()) {
        }
        while (process_.canReadLine()) lines << QString::fromUtf8(process_.readLine()).trimmed();
        return lines;
    }
    std::optional<int> exitCode(int milliseconds = 10000) {
        if (!process_.waitForFinished(milliseconds) || process_.exitStatus() != QProcess::NormalExit) {
            return std::nullopt;
        }
        return process_.exitCode();
    }
    void killHard() {
        process_.kill();  // SIGKILL: nothing of the probe runs any more, its lock stays behind
        process_.waitForFinished(5000);
    }

private:
    QProcess process_;
};

class DesktopSingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.isValid());
        QFile::setPermissions(runtime_.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The guarded path: any file that exists stands for the installation's executable.
        executable_ = runtime_.filePath(QStringLiteral("installation/vexo"));
        QDir().mkpath(QFileInfo(executable_).path());
        QFile file(executable_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    std::unique_ptr<Probe> start(const QString &mode, const QString &executable = {}) {
        return std::make_unique<Probe>(runtime_.path(), executable.isEmpty() ? executable_ : executable,
                                       mode);
    }

    // Short: the socket's path, this folder and the 69 characters of the key, must fit the 107
    // bytes of a Unix socket address.
    QTemporaryDir runtime_{QDir::tempPath() + QStringLiteral("/vexo-XXXXXX")};
    QString executable_;
};

TEST_F(DesktopSingleInstanceTest, ASecondStartHandsOverAndTheFirstIsActivatedOnce) {
    auto first = start(QStringLiteral("normal"));
    ASSERT_EQ(first->nextLine(), QStringLiteral("running guarded"));
    ASSERT_EQ(first->nextLine(), QStringLiteral("ready"));

    auto second = start(QStringLiteral("normal"));
    EXPECT_EQ(second->nextLine(), QStringLiteral("handed-over"));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->linesWithin(300), QStringList{QStringLiteral("activated minimized=0 maximized=0")});
}

TEST_F(DesktopSingleInstanceTest, AStartThroughALinkToTheSameProgramHandsOverToo) {
    const QString link = runtime_.filePath(QStringLiteral("vexo-link"));
    ASSERT_TRUE(QFile::link(executable_, link));
    auto first = start(QStringLiteral("normal"));
    ASSERT_EQ(first->nextLine(), QStringLiteral("running guarded"));
    ASSERT_EQ(first->nextLine(), QStringLiteral("ready"));

    auto second = start(QStringLiteral("normal"), link);
    EXPECT_EQ(second->nextLine(), QStringLiteral("handed-over"));
}

TEST_F(DesktopSingleInstanceTest, ActivationRestoresOnlyAMinimisedWindow) {
    struct Case {
        const char *mode;
        const char *activated;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"minimized", "activated minimized=0 maximized=0"},
             {"maximized", "activated minimized=0 maximized=1"},
         }) {
        SCOPED_TRACE(c.mode);
        auto first = start(QString::fromLatin1(c.mode));
        ASSERT_EQ(first->nextLine(), QStringLiteral("running guarded"));
        ASSERT_EQ(first->nextLine(), QStringLiteral("ready"));
        auto second = start(QStringLiteral("normal"));
        EXPECT_EQ(second->exitCode(), 0);
        EXPECT_EQ(first->nextLine(), QString::fromLatin1(c.activated));
    }
}

// The first instance holds the lock but has shown no window yet (or never will): nothing answers,
// and the later start runs as a normal start beside it.
TEST_F(DesktopSingleInstanceTest, AStartWhileTheFirstShowsNoWindowRunsNormally) {
    auto first = start(QStringLiteral("hidden"));
    ASSERT_EQ(first->nextLine(), QStringLiteral("running guarded"));
    ASSERT_EQ(first->nextLine(), QStringLiteral("ready"));

    auto second = start(QStringLiteral("normal"));
    EXPECT_EQ(second->nextLine(), QStringLiteral("running unguarded"));
    EXPECT_EQ(second->nextLine(), QStringLiteral("ready"));
    EXPECT_TRUE(first->linesWithin(200).isEmpty());
}

TEST_F(DesktopSingleInstanceTest, TheLockOfAnInstanceThatDiedIsTakenOver) {
    auto crashed = start(QStringLiteral("normal"));
    ASSERT_EQ(crashed->nextLine(), QStringLiteral("running guarded"));
    ASSERT_EQ(crashed->nextLine(), QStringLiteral("ready"));
    crashed->killHard();

    auto next = start(QStringLiteral("normal"));
    EXPECT_EQ(next->nextLine(), QStringLiteral("running guarded"));
    EXPECT_EQ(next->nextLine(), QStringLiteral("ready"));
    // Its socket replaced the one the dead instance left, so later starts reach it.
    auto later = start(QStringLiteral("normal"));
    EXPECT_EQ(later->nextLine(), QStringLiteral("handed-over"));
    EXPECT_EQ(next->nextLine(), QStringLiteral("activated minimized=0 maximized=0"));
}

TEST_F(DesktopSingleInstanceTest, AnotherInstallationRunsBeside) {
    const QString other = runtime_.filePath(QStringLiteral("other/vexo"));
    QDir().mkpath(QFileInfo(other).path());
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    auto first = start(QStringLiteral("normal"));
    ASSERT_EQ(first->nextLine(), QStringLiteral("running guarded"));
    auto second = start(QStringLiteral("normal"), other);
    EXPECT_EQ(second->nextLine(), QStringLiteral("running guarded"));
}

TEST(DesktopSingleInstanceKey, IsTheHexadecimalSha256OfThePath) {
    EXPECT_EQ(DesktopSingleInstance::keyOf(QStringLiteral("/opt/vexo/vexo")),
              QStringLiteral("vexo-270a60e075761bd8084b9db6445f02a73b54a43736db5a8d5f171e875a667c4b"));
}

}  // namespace
}  // namespace vexo
