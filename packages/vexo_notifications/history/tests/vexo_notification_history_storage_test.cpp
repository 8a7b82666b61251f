#include "vexo_notifications/history/vexo_notification_history_storage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"

namespace vexo {
namespace {

using async::testing::Completes;
using async::testing::CompletesWith;

std::shared_ptr<VexoNotificationHistoryStorage> create(async::FakeScheduler &scheduler,
                                                       const QString &agentId,
                                                       std::optional<QString> settingsPath) {
    auto future = createVexoNotificationHistoryStorage(agentId, std::move(settingsPath));
    scheduler.runUntilIdle();
    EXPECT_THAT(future, Completes());
    return future.value();
}

TEST(VexoNotificationHistoryStorage, ABlankOrMissingSettingsPathGivesTheMemoryStorage) {
    async::FakeScheduler scheduler;
    for (const std::optional<QString> &path :
         {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>(" \t ")}) {
        SCOPED_TRACE(path.value_or("<none>").toStdString());
        auto storage = create(scheduler, "agent", path);
        EXPECT_NE(dynamic_cast<MemoryVexoNotificationHistoryStorage *>(storage.get()), nullptr);
    }
}

TEST(VexoNotificationHistoryStorage, TheMemoryStorageGivesTheLastTextWritten) {
    async::FakeScheduler scheduler;
    MemoryVexoNotificationHistoryStorage storage;
    auto before = storage.read();
    auto first = storage.write("one");
    auto second = storage.write("two");
    auto after = storage.read();
    scheduler.runUntilIdle();
    EXPECT_THAT(before, CompletesWith(std::optional<QString>()));
    EXPECT_THAT(first, Completes());
    EXPECT_THAT(second, Completes());
    EXPECT_THAT(after, CompletesWith(std::optional<QString>("two")));
}

TEST(VexoNotificationHistoryStorage, TheFileNameKeepsOnlyPlainCharactersOfTheTrimmedAgentId) {
    struct Case {
        const char *agentId;
        const char *fileName;
    };
    for (const Case &c : std::initializer_list<Case>{{"Agent #7/x", "client_notifications.Agent__7_x.json"},
                                                     {"  a.b_c-D9  ", "client_notifications.a.b_c-D9.json"},
                                                     {"..\\..\\etc", "client_notifications..._.._etc.json"},
                                                     {"агент", "client_notifications._____.json"}}) {
        SCOPED_TRACE(c.agentId);
        EXPECT_EQ(notificationHistoryFileName(QString::fromUtf8(c.agentId)), QString::fromUtf8(c.fileName));
    }
}

TEST(VexoNotificationHistoryStorage, TheFileLiesInTheSettingsFilesOwnFolder) {
    async::FakeScheduler scheduler;
    QTemporaryDir root;
    const QString folder = QDir(root.path()).filePath("settings");
    auto storage =
        create(scheduler, "Agent #7/x", "  " + QDir(folder).filePath("client_settings.json") + " ");
    auto written = storage->write(QStringLiteral("{\"текст\": 1}"));
    scheduler.runUntilIdle();
    ASSERT_THAT(written, Completes());

    QFile file(QDir(folder).filePath("client_notifications.Agent__7_x.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QStringLiteral("{\"текст\": 1}").toUtf8());
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"settings"});

    auto again = create(scheduler, "Agent #7/x", QDir(folder).filePath("client_settings.json"))->read();
    scheduler.runUntilIdle();
    EXPECT_THAT(again, CompletesWith(std::optional<QString>(QStringLiteral("{\"текст\": 1}"))));
}

TEST(VexoNotificationHistoryStorage, TheFileStorageReadsNothingBeforeTheFirstWrite) {
    async::FakeScheduler scheduler;
    QTemporaryDir root;
    auto read = create(scheduler, "agent", QDir(root.path()).filePath("client_settings.json"))->read();
    scheduler.runUntilIdle();
    EXPECT_THAT(read, CompletesWith(std::optional<QString>()));
}

}  // namespace
}  // namespace vexo
