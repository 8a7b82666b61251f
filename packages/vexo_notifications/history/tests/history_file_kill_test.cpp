// Kills a writer process with SIGKILL at random moments inside a write of the history file, and
// requires that the file is then whole: the document of before the round or the one being written.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <iostream>
#include <random>

#include "platform/async/fake_scheduler.h"
#include "vexo_notifications/history/tests/history_kill_document.h"
#include "vexo_notifications/history/vexo_notification_history_codec.h"
#include "vexo_notifications/history/vexo_notification_history_storage.h"

namespace vexo {
namespace {

constexpr int rounds = VEXO_HISTORY_KILL_ROUNDS;

class HistoryFileKill : public ::testing::Test {
protected:
    QString settingsPath() const { return QDir(root_.path()).filePath("client_settings.json"); }

    void startWriter(bool backup) {
        QStringList arguments{settingsPath()};
        if (backup) arguments << "backup";
        writer_.start(QStringLiteral(VEXO_HISTORY_FILE_WRITER), arguments);
        ASSERT_EQ(nextLine(), "ready") << writer_.readAllStandardError().toStdString();
    }

    // The writer's next answer; empty when it gave none (it died, or hangs).
    QByteArray nextLine() {
        while (!writer_.canReadLine()) {
            if (!writer_.waitForReadyRead(60000)) return {};
        }
        return writer_.readLine().trimmed();
    }

    QByteArray ask(int variant, const QByteArray &when) {
        writer_.write(QByteArray::number(variant) + ' ' + when + '\n');
        return nextLine();
    }

    // One variant written to the end; gives how long its write took.
    std::chrono::microseconds writeWhole(int variant) {
        const QByteArray answer = ask(variant, "whole");
        EXPECT_TRUE(answer.startsWith("end "))
            << answer.toStdString() << writer_.readAllStandardError().toStdString();
        return std::chrono::microseconds(answer.mid(4).toLongLong());
    }

    std::optional<QString> readThroughStorage() {
        async::FakeScheduler scheduler;
        auto created = createVexoNotificationHistoryStorage("agent-kill", settingsPath());
        scheduler.runUntilIdle();
        auto read = created.value()->read();
        scheduler.runUntilIdle();
        return read.value();
    }

    QStringList entries() const {
        return QDir(root_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    void killRounds(bool backup) {
        const unsigned seed = std::random_device{}();
        std::cout << "seed " << seed << std::endl;
        RecordProperty("seed", std::to_string(seed));
        std::mt19937 random(seed);

        const QString documents[] = {testing::historyKillDocument(0), testing::historyKillDocument(1)};
        for (const QString &document : documents) {
            ASSERT_EQ(VexoNotificationHistoryCodec::decode(document).notifications.size(), 2000u);
        }
        ASSERT_NO_FATAL_FAILURE(startWriter(backup));
        writeWhole(0);
        ASSERT_EQ(readThroughStorage(), documents[0]);
        const auto duration = writeWhole(1);
        ASSERT_EQ(readThroughStorage(), documents[1]);
        std::cout << "one write takes " << duration.count() << " us" << std::endl;

        const QString name = notificationHistoryFileName("agent-kill");
        const QStringList allowed{name, name + ".tmp", name + ".bak"};
        int onDisk = 1;
        int keptOld = 0;
        int tookNew = 0;
        int killed = 0;
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
            const int next = 1 - onDisk;
            const qint64 after = std::uniform_int_distribution<qint64>(0, duration.count())(random);
            const QByteArray answer = ask(next, QByteArray::number(after));
            ASSERT_TRUE(answer == "killed" || answer == "ended")
                << answer.toStdString() << writer_.readAllStandardError().toStdString();
            if (answer == "killed") ++killed;

            const std::optional<QString> found = readThroughStorage();
            ASSERT_TRUE(found.has_value());
            // Both variants decode cleanly (checked above), so equal bytes decode cleanly too.
            ASSERT_TRUE(*found == documents[onDisk] || *found == documents[next])
                << "neither the old nor the new document";
            for (const QString &entry : entries()) {
                ASSERT_TRUE(allowed.contains(entry)) << entry.toStdString();
            }
            if (*found == documents[next]) {
                ++tookNew;
                onDisk = next;
            } else {
                ++keptOld;
            }
        }
        std::cout << "killed " << killed << " writers; kept the old document " << keptOld
                  << " times, took the new one " << tookNew << " times" << std::endl;
    }

    void TearDown() override {
        writer_.closeWriteChannel();
        if (!writer_.waitForFinished(10000)) writer_.kill();
        writer_.waitForFinished();
    }

    QTemporaryDir root_;
    QProcess writer_;
};

TEST_F(HistoryFileKill, EveryKillMidWriteLeavesTheOldOrTheNewDocument) {
    killRounds(false);
}

TEST_F(HistoryFileKill, EveryKillDuringTheBackupPathLeavesTheOldOrTheNewDocument) {
    killRounds(true);
}

}  // namespace
}  // namespace vexo
