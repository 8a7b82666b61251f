#include "vexo_calling/sip_engine/transport/tls_key_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/async/fake_scheduler.h"

namespace vexo {
namespace {

const QString clientTraffic = QStringLiteral("CLIENT_TRAFFIC_SECRET_0 0a1b2c3d 4e5f6A7B");
const QString serverTraffic = QStringLiteral("SERVER_TRAFFIC_SECRET_0 0a1b2c3d 99887766");

QByteArray contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class SipTlsKeyLogTest : public ::testing::Test {
protected:
    QString path() const { return directory_.filePath("keys.log"); }

    async::FakeScheduler scheduler_;
    QTemporaryDir directory_;
};

TEST(SipTlsKeyLogFile, IsTakenOnlyFromANonEmptyAbsolutePathWithoutNul) {
    struct Case {
        QString value;
        bool windows;
        std::optional<QString> file;
    };
    const QString withNul = QStringLiteral("/tmp/a") + QChar(0) + QStringLiteral("b");
    for (const Case &c : std::initializer_list<Case>{
             {"", false, std::nullopt},
             {"keys.log", false, std::nullopt},
             {"./keys.log", false, std::nullopt},
             {withNul, false, std::nullopt},
             {"/var/tmp/keys.log", false, "/var/tmp/keys.log"},
             {"C:\\keys.log", true, "C:\\keys.log"},
             {"d:/logs/keys.log", true, "d:/logs/keys.log"},
             {"\\\\server\\share\\keys.log", true, "\\\\server\\share\\keys.log"},
             {"C:keys.log", true, std::nullopt},
             {"/var/tmp/keys.log", true, std::nullopt},
             {"keys.log", true, std::nullopt},
         }) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(SipTlsKeyLog::resolveFile(c.value, c.windows), c.file);
    }
}

TEST_F(SipTlsKeyLogTest, CreatesTheFileForItsOwnerOnlyAndAppendsTrimmedLinesInOneRun) {
    SipTlsKeyLog log(path());
    log.add(clientTraffic + "\r\n");
    log.add("  " + serverTraffic);
    EXPECT_FALSE(QFile::exists(path()));  // written by the write run, not inside add
    scheduler_.flushMicrotasks();
    EXPECT_EQ(contents(path()), (clientTraffic + "\n" + serverTraffic + "\n").toUtf8());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(SipTlsKeyLogTest, ASecondConnectionAppendsToTheSameFile) {
    SipTlsKeyLog log(path());
    log.add(clientTraffic);
    scheduler_.flushMicrotasks();
    log.add(serverTraffic);
    scheduler_.flushMicrotasks();
    EXPECT_EQ(contents(path()), (clientTraffic + "\n" + serverTraffic + "\n").toUtf8());
}

TEST_F(SipTlsKeyLogTest, DropsMalformedLinesAndStaysOn) {
    SipTlsKeyLog log(path());
    for (const QString &bad : {QStringLiteral("client_random 00 11"), QStringLiteral("CLIENT_RANDOM 00"),
                               QStringLiteral("CLIENT_RANDOM 0x 11"), QStringLiteral("# comment"),
                               QStringLiteral("1ABEL 00 11"), QStringLiteral("CLIENT_RANDOM 00  11")}) {
        log.add(bad);
    }
    log.add(clientTraffic);
    scheduler_.flushMicrotasks();
    EXPECT_TRUE(log.isActive());
    EXPECT_EQ(contents(path()), (clientTraffic + "\n").toUtf8());
}

TEST_F(SipTlsKeyLogTest, ALineOverTheLengthLimitSwitchesTheLogOffForGood) {
    SipTlsKeyLog log(path());
    log.add(clientTraffic);
    log.add(QStringLiteral("CLIENT_RANDOM 00 ") + QString(4983, QLatin1Char('a')));  // 5000 characters
    log.add(serverTraffic);
    scheduler_.flushMicrotasks();
    EXPECT_TRUE(log.isDisabled());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(SipTlsKeyLogTest, MoreThanTheQueueLimitWaitingSwitchesTheLogOff) {
    SipTlsKeyLog log(path());
    const QString line = QStringLiteral("CLIENT_RANDOM ") + QString(64, QLatin1Char('a')) + " " +
                         QString(4000, QLatin1Char('b'));
    for (int i = 0; i * (line.size() + 1) <= SipTlsKeyLog::maxPendingLength; ++i) log.add(line);
    scheduler_.flushMicrotasks();
    EXPECT_TRUE(log.isDisabled());
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(SipTlsKeyLogTest, AFileAtTheSizeLimitSwitchesTheLogOffWithoutWriting) {
    {
        QFile full(path());
        ASSERT_TRUE(full.open(QIODevice::WriteOnly));
        ASSERT_TRUE(full.resize(SipTlsKeyLog::maxFileSize));
    }
    SipTlsKeyLog log(path());
    log.add(clientTraffic);
    scheduler_.flushMicrotasks();
    EXPECT_TRUE(log.isDisabled());
    EXPECT_EQ(QFileInfo(path()).size(), SipTlsKeyLog::maxFileSize);
}

TEST_F(SipTlsKeyLogTest, AFileThatCannotBeOpenedSwitchesTheLogOffQuietly) {
    SipTlsKeyLog log(directory_.filePath("missing-folder/keys.log"));
    log.add(clientTraffic);
    scheduler_.flushMicrotasks();
    EXPECT_TRUE(log.isDisabled());
    log.add(serverTraffic);
    scheduler_.flushMicrotasks();
    EXPECT_TRUE(scheduler_.uncaughtErrors().empty());
}

TEST_F(SipTlsKeyLogTest, WithoutAFileNothingIsEverWritten) {
    SipTlsKeyLog log(std::nullopt);
    log.add(clientTraffic);
    scheduler_.flushMicrotasks();
    EXPECT_FALSE(log.isActive());
    EXPECT_TRUE(QDir(directory_.path()).isEmpty());
}

}  // namespace
}  // namespace vexo
