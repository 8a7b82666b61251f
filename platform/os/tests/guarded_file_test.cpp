#include "platform/os/guarded_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <set>
#include <stdexcept>

namespace vexo::os {
namespace {

// The real file system, except that chosen moves of P.tmp onto P fail: 1 is the first such move.
class FailingRenameOps : public FileOps {
public:
    explicit FailingRenameOps(std::set<int> failing, bool fileSystemError = true)
        : failing_(std::move(failing)), fileSystemError_(fileSystemError) {}

    void rename(const QString &from, const QString &to) override {
        if (from.endsWith(QStringLiteral(".tmp")) && failing_.contains(++temporaryMoves_)) {
            if (!fileSystemError_) throw std::runtime_error("not a file-system error");
            throw FileSystemError(QStringLiteral("Cannot rename file"), from, EACCES);
        }
        FileOps::rename(from, to);
    }

private:
    std::set<int> failing_;
    bool fileSystemError_;
    int temporaryMoves_ = 0;
};

class GuardedFileTest : public ::testing::Test {
protected:
    QString path() const { return QDir(folder_.path()).filePath(QStringLiteral("data/history.json")); }

    void put(const QString &name, const QByteArray &bytes) {
        QDir().mkpath(QDir(folder_.path()).filePath(QStringLiteral("data")));
        QFile file(QDir(folder_.path()).filePath(QStringLiteral("data/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray content(const QString &name) const {
        QFile file(QDir(folder_.path()).filePath(QStringLiteral("data/") + name));
        if (!file.open(QIODevice::ReadOnly)) return "<missing>";
        return file.readAll();
    }

    // Every entry of the folder, hidden ones included.
    QStringList entries() const {
        return QDir(QDir(folder_.path()).filePath(QStringLiteral("data")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir folder_;
};

TEST_F(GuardedFileTest, WriteMakesTheFolderAndReplacesTheFileLeavingNothingElse) {
    const GuardedFile file(path());
    file.write("first");
    file.write("second");
    EXPECT_EQ(content("history.json"), "second");
    EXPECT_EQ(entries(), QStringList{"history.json"});
    EXPECT_EQ(file.read(), QByteArray("second"));
}

TEST_F(GuardedFileTest, WithTheFirstRenameFailingTheFileEndsNewWithNoCompanions) {
    put("history.json", "old");
    FailingRenameOps ops({1});
    GuardedFile(path(), &ops).write("new");
    EXPECT_EQ(content("history.json"), "new");
    EXPECT_EQ(entries(), QStringList{"history.json"});
}

TEST_F(GuardedFileTest, WithBothRenamesFailingTheOldFileStaysAndTheErrorIsRaised) {
    put("history.json", "old");
    FailingRenameOps ops({1, 2});
    EXPECT_THROW(GuardedFile(path(), &ops).write("new"), FileSystemError);
    EXPECT_EQ(content("history.json"), "old");
    EXPECT_EQ(entries(), QStringList{"history.json"});
}

TEST_F(GuardedFileTest, WithBothRenamesFailingAndNoOldFileNothingIsLeft) {
    FailingRenameOps ops({1, 2});
    EXPECT_THROW(GuardedFile(path(), &ops).write("new"), FileSystemError);
    EXPECT_EQ(entries(), QStringList{});
    EXPECT_EQ(GuardedFile(path()).read(), std::nullopt);
}

TEST_F(GuardedFileTest, ARenameFailureThatIsNotOfTheFileSystemSkipsTheBackupAndRemovesTheTemporary) {
    put("history.json", "old");
    FailingRenameOps ops({1}, /*fileSystemError=*/false);
    EXPECT_THROW(GuardedFile(path(), &ops).write("new"), std::runtime_error);
    EXPECT_EQ(content("history.json"), "old");
    EXPECT_EQ(entries(), QStringList{"history.json"});
}

TEST_F(GuardedFileTest, AStaleBackupIsReplacedByTheFileOfTheMoment) {
    put("history.json", "old");
    put("history.json.bak", "stale");
    FailingRenameOps ops({1});
    GuardedFile(path(), &ops).write("new");
    EXPECT_EQ(content("history.json"), "new");
    EXPECT_EQ(entries(), QStringList{"history.json"});
}

TEST_F(GuardedFileTest, AReadThatFindsOnlyTheBackupRestoresIt) {
    put("history.json.bak", "saved");
    EXPECT_EQ(GuardedFile(path()).read(), QByteArray("saved"));
    EXPECT_EQ(entries(), QStringList{"history.json"});
    EXPECT_EQ(content("history.json"), "saved");
}

TEST_F(GuardedFileTest, AReadPrefersTheFileOverABackup) {
    put("history.json", "current");
    put("history.json.bak", "older");
    EXPECT_EQ(GuardedFile(path()).read(), QByteArray("current"));
}

TEST_F(GuardedFileTest, AReadOfNothingGivesNone) {
    EXPECT_EQ(GuardedFile(path()).read(), std::nullopt);
    EXPECT_EQ(GuardedFile(path()).read(), std::nullopt);
}

TEST_F(GuardedFileTest, AWriteThatCannotMakeItsTemporaryLeavesTheFileAsItWas) {
    struct FailingWrite : FileOps {
        void writeWhole(const QString &path, const QByteArray &) override {
            throw FileSystemError(QStringLiteral("No space left"), path, ENOSPC);
        }
    } ops;
    put("history.json", "old");
    EXPECT_THROW(GuardedFile(path(), &ops).write("new"), FileSystemError);
    EXPECT_EQ(content("history.json"), "old");
    EXPECT_EQ(entries(), QStringList{"history.json"});
}

TEST_F(GuardedFileTest, ATemporaryLeftByAnEarlierWriteIsReplacedAndGone) {
    put("history.json", "old");
    put("history.json.tmp", "half a wri");
    GuardedFile(path()).write("new");
    EXPECT_EQ(content("history.json"), "new");
    EXPECT_EQ(entries(), QStringList{"history.json"});
}

TEST(FileSystemError, NamesThePathAndTheSystemError) {
    EXPECT_EQ(FileSystemError("Cannot rename file", "/x/a.tmp", ENOENT).toString(),
              "FileSystemException: Cannot rename file, path = '/x/a.tmp' (OS Error: No such file or "
              "directory, errno = 2)");
    EXPECT_EQ(FileSystemError("Cannot open", "/x/a").toString(),
              "FileSystemException: Cannot open, path = '/x/a'");
}

}  // namespace
}  // namespace vexo::os
