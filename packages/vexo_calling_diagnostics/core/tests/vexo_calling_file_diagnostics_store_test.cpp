#include "vexo_calling_diagnostics/core/vexo_calling_file_diagnostics_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <utime.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "vexo_calling_diagnostics/core/calling_diagnostic_file_record.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;

// The wall clock of the files, for the three-day prune on the real file system.
const DateTime wallNow =
    DateTime::fromMicrosecondsSinceEpoch(QDateTime::currentMSecsSinceEpoch() * 1000, true);

void writeFile(const QString &path, const QByteArray &bytes = "x") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void setAge(const QString &path, std::chrono::seconds age) {
    const auto when = static_cast<time_t>(wallNow.millisecondsSinceEpoch() / 1000 - age.count());
    const utimbuf times{when, when};
    ASSERT_EQ(utime(QFile::encodeName(path).constData(), &times), 0);
}

CallingDiagnostic record(const QString &message) {
    return CallingDiagnostic{.occurredAt = DateTime::utc(2026, 1, 2, 3, 4, 5, 120), .message = message};
}

QByteArray lineOf(const CallingDiagnostic &diagnostic) {
    return QByteArray::fromStdString(toFileRecord(diagnostic).dump()) + "\n";
}

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The writer is a thread of its own: what it has done reaches the test's scheduler once it posts.
bool settle(async::FakeScheduler &scheduler, const std::function<bool()> &done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
        scheduler.runUntilIdle();
        if (done() || std::chrono::steady_clock::now() > deadline) return done();
        std::this_thread::sleep_for(1ms);
    }
}
bool settle(async::FakeScheduler &scheduler, const async::Future<void> &written) {
    return settle(scheduler, [&written] { return written.isCompleted(); });
}

class CallingFileDiagnosticsStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<VexoCallingFileDiagnosticsStore> open(const QString &agentId) {
        auto opened = openCallingFileDiagnosticsStore(agentId, settingsPath, wallNow);
        scheduler.runUntilIdle();
        EXPECT_TRUE(opened.hasValue());
        return opened.hasValue() ? opened.value() : nullptr;
    }

    async::FakeScheduler scheduler{wallNow};
    QTemporaryDir root;
    QString settingsPath = root.filePath("client_settings.json");
};

TEST_F(CallingFileDiagnosticsStoreTest, ABlankSettingsPathKeepsNoLog) {
    auto opened = openCallingFileDiagnosticsStore("7001", " \t", wallNow);
    scheduler.runUntilIdle();
    ASSERT_TRUE(opened.hasValue());
    EXPECT_EQ(opened.value(), nullptr);
}

TEST(CallingLogFolderName, KeepsTheAgentIdInsideLogs) {
    EXPECT_EQ(callingLogFolderName(" Agent #7/x "), "Agent__7_x");
    EXPECT_EQ(callingLogFolderName(".."), "__");
    EXPECT_EQ(callingLogFolderName("."), "_");
    EXPECT_EQ(callingLogFolderName("a..b"), "a..b");
    EXPECT_EQ(callingLogFolderName("../x"), ".._x");
    EXPECT_EQ(callingLogFolderName("  "), "");
}

TEST_F(CallingFileDiagnosticsStoreTest, WritesOneLinePerRecordIntoTheAgentsFolder) {
    auto store = open("Agent #7/x");
    ASSERT_TRUE(store);
    store->add(record("first"));
    store->add(record("password=hunter2"));
    auto disposed = store->dispose();
    store->add(record("late"));
    EXPECT_FALSE(disposed.isCompleted());
    EXPECT_TRUE(settle(scheduler, disposed));
    EXPECT_EQ(readAll(root.filePath("logs/Agent__7_x/calling.jsonl")),
              lineOf(record("first")) + lineOf(record("password=hunter2")));
    EXPECT_EQ(store->unwrittenBytes(), 0);
}

TEST_F(CallingFileDiagnosticsStoreTest, AnIdOfDotsStaysInsideLogsAndAnEmptyOneWritesIntoLogs) {
    setAge(QFileInfo(settingsPath).path(), 0s);
    writeFile(settingsPath);
    setAge(settingsPath, 4 * 24h);
    auto dots = open("..");
    ASSERT_TRUE(dots);
    EXPECT_TRUE(QFileInfo::exists(settingsPath));
    EXPECT_TRUE(QFileInfo(root.filePath("logs/__")).isDir());

    auto blank = open(" ");
    ASSERT_TRUE(blank);
    blank->add(record("x"));
    EXPECT_TRUE(settle(scheduler, blank->dispose()));
    EXPECT_TRUE(QFileInfo::exists(root.filePath("logs/calling.jsonl")));
}

TEST_F(CallingFileDiagnosticsStoreTest, OpeningRemovesOldFilesButNotFoldersOrWhatLinksReach) {
    const QString folder = root.filePath("logs/7001");
    QTemporaryDir outside;
    ASSERT_TRUE(QDir().mkpath(folder + "/archive"));
    writeFile(folder + "/calling.jsonl.2");
    setAge(folder + "/calling.jsonl.2", 3 * 24h + 1s);
    writeFile(folder + "/calling.jsonl.1");
    setAge(folder + "/calling.jsonl.1", 2 * 24h);
    writeFile(folder + "/archive/old.jsonl");
    setAge(folder + "/archive/old.jsonl", 5 * 24h);
    setAge(folder + "/archive", 5 * 24h);
    writeFile(outside.filePath("precious.txt"));
    setAge(outside.filePath("precious.txt"), 5 * 24h);
    ASSERT_TRUE(QFile::link(outside.path(), folder + "/linked"));
    ASSERT_TRUE(QFile::link(outside.filePath("precious.txt"), folder + "/linked-file"));

    ASSERT_TRUE(open("7001"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/calling.jsonl.2"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/calling.jsonl.1"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/archive/old.jsonl"));
    EXPECT_TRUE(QFileInfo(folder + "/archive").isDir());
    EXPECT_TRUE(QFileInfo::exists(outside.filePath("precious.txt")));
    EXPECT_TRUE(QFileInfo(folder + "/linked").isSymLink());
    EXPECT_TRUE(QFileInfo(folder + "/linked-file").isSymLink());
}

TEST_F(CallingFileDiagnosticsStoreTest, AFolderThatCannotBeMadeKeepsNoLog) {
    writeFile(root.filePath("logs"));
    auto opened = openCallingFileDiagnosticsStore("7001", settingsPath, wallNow);
    scheduler.runUntilIdle();
    ASSERT_TRUE(opened.hasValue());
    EXPECT_EQ(opened.value(), nullptr);
}

TEST(CallingLogFileRotation, ALineThatWouldPassFiveMebibytesStartsAFreshFile) {
    QTemporaryDir root;
    const QString path = root.filePath("calling.jsonl");
    for (int k = 1; k <= 4; ++k) writeFile(path + "." + QString::number(k), "old " + QByteArray::number(k));
    writeFile(path, QByteArray(5'242'780, 'a'));
    auto file = realCallingLogFile(root.path(), path);

    file->append(QByteArray(99, 'b') + "\n");  // exactly 5 MiB: no rotation
    EXPECT_EQ(QFileInfo(path).size(), 5'242'880);
    EXPECT_EQ(readAll(path + ".1"), "old 1");

    file->append(QByteArray(99, 'c') + "\n");
    EXPECT_EQ(readAll(path), QByteArray(99, 'c') + "\n");
    EXPECT_EQ(QFileInfo(path + ".1").size(), 5'242'880);
    EXPECT_EQ(readAll(path + ".2"), "old 1");
    EXPECT_EQ(readAll(path + ".3"), "old 2");
    EXPECT_EQ(readAll(path + ".4"), "old 3");
    EXPECT_FALSE(QFileInfo::exists(path + ".5"));
}

// Records the lines and the threads that write them, fails those it is told to, and holds the
// writer while it is held.
class ScriptedLogFile final : public CallingLogFile {
public:
    ~ScriptedLogFile() override {
        if (endedOn) *endedOn = std::this_thread::get_id();
    }
    void append(const QByteArray &line) override {
        std::unique_lock lock(mutex);
        released.wait(lock, [this] { return !held; });
        writers.insert(std::this_thread::get_id());
        if (failNext) {
            failNext = false;
            throw StateError("disk full");
        }
        lines.push_back(line);
    }
    void hold() {
        std::lock_guard lock(mutex);
        held = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            held = false;
        }
        released.notify_all();
    }

    std::vector<QByteArray> lines;
    std::set<std::thread::id> writers;
    std::shared_ptr<std::thread::id> endedOn;
    bool failNext = false;

private:
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
};

TEST(CallingFileDiagnosticsStore, OneThreadWritesEveryLineAndTheFileEndsThere) {
    async::FakeScheduler scheduler;
    auto file = std::make_shared<ScriptedLogFile>();
    auto endedOn = file->endedOn = std::make_shared<std::thread::id>();
    ScriptedLogFile *seen = file.get();
    auto store = std::make_unique<VexoCallingFileDiagnosticsStore>(std::move(file));
    for (int n = 0; n < 3; ++n) store->add(record("first burst"));
    ASSERT_TRUE(settle(scheduler, [&] { return store->unwrittenBytes() == 0; }));
    for (int n = 0; n < 3; ++n) store->add(record("second burst"));
    ASSERT_TRUE(settle(scheduler, store->dispose()));
    EXPECT_EQ(seen->lines.size(), 6u);
    ASSERT_EQ(seen->writers.size(), 1u) << "one writer for all lines";
    const std::thread::id writer = *seen->writers.begin();
    EXPECT_NE(writer, std::this_thread::get_id()) << "never the store's own thread";
    store.reset();
    EXPECT_EQ(*endedOn, writer) << "the file ends on the thread that wrote it";
}

TEST(CallingFileDiagnosticsStore, DropsLinesPastOneMebibyteWaiting) {
    async::FakeScheduler scheduler;
    auto file = std::make_shared<ScriptedLogFile>();
    VexoCallingFileDiagnosticsStore store(file);
    const auto line = lineOf(record(QString(1000, 'x')));
    const auto fitting = static_cast<int>(VexoCallingFileDiagnosticsStore::unwrittenLimit / line.size());
    file->hold();
    for (int n = 0; n < fitting + 5; ++n)
        store.add(record(QString(1000, 'x')));  // the writer is held at the first
    EXPECT_EQ(store.unwrittenBytes(), fitting * line.size());
    file->release();
    ASSERT_TRUE(settle(scheduler, [&] { return store.unwrittenBytes() == 0; }));

    store.add(record(QString(1'048'576, 'y')));
    EXPECT_TRUE(settle(scheduler, store.dispose()));
    EXPECT_EQ(file->lines.size(), static_cast<std::size_t>(fitting));
}

TEST(CallingFileDiagnosticsStore, AFailedLineIsLostAndTheNextIsWritten) {
    async::FakeScheduler scheduler;
    auto file = std::make_shared<ScriptedLogFile>();
    VexoCallingFileDiagnosticsStore store(file);
    file->failNext = true;
    store.add(record("lost"));
    store.add(record("kept"));
    EXPECT_TRUE(settle(scheduler, store.dispose()));
    EXPECT_THAT(file->lines, ::testing::ElementsAre(lineOf(record("kept"))));
    EXPECT_EQ(store.unwrittenBytes(), 0);
    EXPECT_TRUE(scheduler.uncaughtErrors().empty());
}

}  // namespace
}  // namespace vexo
