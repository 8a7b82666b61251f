// Kills a writer program with SIGKILL at random moments inside a write of the history file, and
// requires that the file is then whole: the document of before the round or the one being written.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <iostream>
#include <random>
#include <thread>

#include "platform/async/fake_scheduler.h"
#include "vexo_notifications/history/tests/history_kill_document.h"
#include "vexo_notifications/history/vexo_notification_history_codec.h"
#include "vexo_notifications/history/vexo_notification_history_storage.h"

namespace vexo {
namespace {

constexpr int rounds = 1000;

class HistoryFileKill : public ::testing::Test {
protected:
    QString settingsPath() const { return QDir(root_.path()).filePath("client_settings.json"); }

    QProcess *startWriter(int variant, bool backup) {
        auto *writer = new QProcess();
        QStringList arguments{settingsPath(), QString::number(variant)};
        if (backup) arguments << "backup";
        writer->start(QStringLiteral(VEXO_HISTORY_FILE_WRITER), arguments);
        return writer;
    }

    static bool waitForLine(QProcess &writer, const QByteArray &line) {
        while (true) {
            while (writer.canReadLine()) {
                if (writer.readLine().trimmed() == line) return true;
            }
            if (!writer.waitForReadyRead(10000)) return false;
        }
    }

    // One variant written to the end; gives how long its write took, from "begin" to "end".
    std::chrono::microseconds writeWhole(int variant, bool backup) {
        std::unique_ptr<QProcess> writer(startWriter(variant, backup));
        EXPECT_TRUE(waitForLine(*writer, "begin"));
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(waitForLine(*writer, "end"));
        const auto took = std::chrono::microseconds(timer.nsecsElapsed() / 1000);
        writer->waitForFinished(10000);
        EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();
        return took;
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
        writeWhole(0, backup);
        ASSERT_EQ(readThroughStorage(), documents[0]);
        const auto duration = writeWhole(1, backup);
        ASSERT_EQ(readThroughStorage(), documents[1]);
        std::cout << "one write takes " << duration.count() << " us" << std::endl;

        const QString name = notificationHistoryFileName("agent-kill");
        const QStringList allowed{name, name + ".tmp", name + ".bak"};
        int onDisk = 1;
        int keptOld = 0;
        int tookNew = 0;
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
            const int next = 1 - onDisk;
            std::unique_ptr<QProcess> writer(startWriter(next, backup));
            ASSERT_TRUE(waitForLine(*writer, "begin")) << writer->readAllStandardError().toStdString();
            std::this_thread::sleep_for(std::chrono::microseconds(
                std::uniform_int_distribution<qint64>(0, duration.count())(random)));
            ::kill(static_cast<pid_t>(writer->processId()), SIGKILL);
            writer->waitForFinished(10000);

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
        std::cout << "kept the old document " << keptOld << " times, took the new one " << tookNew << " times"
                  << std::endl;
    }

    QTemporaryDir root_;
};

TEST_F(HistoryFileKill, EveryKillMidWriteLeavesTheOldOrTheNewDocument) {
    killRounds(false);
}

TEST_F(HistoryFileKill, EveryKillDuringTheBackupPathLeavesTheOldOrTheNewDocument) {
    killRounds(true);
}

}  // namespace
}  // namespace vexo
