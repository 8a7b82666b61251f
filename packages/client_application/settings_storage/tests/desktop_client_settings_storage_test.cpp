#include "client_application/settings_storage/desktop_client_settings_storage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using async::testing::Completes;
using async::testing::CompletesWith;

class FakePlatform : public DesktopSettingsPlatform {
public:
    FakePlatform(QString support, QString executable, bool portableFirst)
        : support_(std::move(support)), executable_(std::move(executable)), portableFirst_(portableFirst) {}
    QString applicationSupportFolder() const override { return support_; }
    QString executablePath() const override { return executable_; }
    bool writesPortableFirst() const override { return portableFirst_; }
    DesktopPathStyle pathStyle() const override { return DesktopPathStyle::posix; }

private:
    QString support_;
    QString executable_;
    bool portableFirst_;
};

// The real file system, except that nothing may be written into one folder (a program folder the
// user may not write).
class RefusingFolderOps : public os::FileOps {
public:
    explicit RefusingFolderOps(QString folder) : folder_(std::move(folder)) {}
    void writeWhole(const QString &path, const QByteArray &bytes) override {
        if (QFileInfo(path).path() == folder_) {
            ++refused;
            throw os::FileSystemError(u"Cannot open file"_s, path, EACCES);
        }
        os::FileOps::writeWhole(path, bytes);
    }
    int refused = 0;

private:
    QString folder_;
};

class DesktopClientSettingsStorageTest : public ::testing::Test {
protected:
    QString at(const QString &relative) const { return QDir(root_.path()).filePath(relative); }
    QString programFolder() const { return at(u"program"_s); }

    void put(const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray content(const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return "<missing>";
        return file.readAll();
    }

    std::shared_ptr<DesktopClientSettingsStorage> open(bool portableFirst,
                                                       os::FileOps *ops = &os::realFileOps()) {
        platform_ =
            std::make_unique<FakePlatform>(at(u"support"_s), programFolder() + u"/vexo"_s, portableFirst);
        auto opened = openDesktopClientSettingsStorage(u"client_settings.json"_s, *platform_, ops);
        scheduler_.runUntilIdle();
        return opened.value();
    }

    template <class T>
    async::Future<T> run(async::Future<T> future) {
        scheduler_.runUntilIdle();
        return future;
    }

    async::FakeScheduler scheduler_;
    QTemporaryDir root_;
    std::unique_ptr<FakePlatform> platform_;
};

TEST_F(DesktopClientSettingsStorageTest, OpeningTouchesNoFile) {
    auto storage = open(true);
    EXPECT_TRUE(QDir(root_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_EQ(storage->path(), programFolder() + u"/client_settings.json"_s);
}

TEST_F(DesktopClientSettingsStorageTest, AnOrphanedBackupIsMovedBackAndRead) {
    auto storage = open(false);
    const QString file = storage->paths().installationPath;
    put(file + u".bak"_s, "{\"a\":1}");
    EXPECT_THAT(run(storage->read()), CompletesWith(std::optional<QString>(u"{\"a\":1}"_s)));
    EXPECT_EQ(content(file), "{\"a\":1}");
    EXPECT_FALSE(QFile::exists(file + u".bak"_s));
    EXPECT_EQ(storage->path(), file);
}

TEST_F(DesktopClientSettingsStorageTest, ARefusedPortableWriteMovesEveryLaterWriteToTheInstallationFile) {
    RefusingFolderOps ops(programFolder());
    auto storage = open(true, &ops);
    EXPECT_THAT(run(storage->read()), CompletesWith(std::optional<QString>()));
    EXPECT_THAT(run(storage->write(u"one"_s)), Completes());
    EXPECT_THAT(run(storage->write(u"two"_s)), Completes());
    EXPECT_EQ(ops.refused, 1);
    EXPECT_EQ(content(storage->paths().installationPath), "two");
    EXPECT_EQ(storage->path(), storage->paths().installationPath);

    // A portable file that exists is read first at the next start, even after a refused write.
    put(storage->paths().portablePath, "portable");
    auto next = open(true, &ops);
    EXPECT_THAT(run(next->read()), CompletesWith(std::optional<QString>(u"portable"_s)));
    EXPECT_EQ(next->path(), next->paths().portablePath);
}

TEST_F(DesktopClientSettingsStorageTest, ALegacyFileAloneIsCopiedOnceAndLeftInPlace) {
    auto storage = open(false);
    put(storage->paths().legacyPath, "legacy");
    EXPECT_THAT(run(storage->read()), CompletesWith(std::optional<QString>(u"legacy"_s)));
    EXPECT_EQ(content(storage->paths().installationPath), "legacy");
    EXPECT_EQ(content(storage->paths().legacyPath), "legacy");
    EXPECT_FALSE(QFile::exists(storage->paths().portablePath));
    EXPECT_TRUE(storage->takeMigrated());
    EXPECT_FALSE(storage->takeMigrated());
}

TEST_F(DesktopClientSettingsStorageTest, WithoutPortableFirstAnExistingPortableFileIsStillUsed) {
    auto storage = open(false);
    put(storage->paths().portablePath, "beside");
    put(storage->paths().installationPath, "installed");
    EXPECT_THAT(run(storage->read()), CompletesWith(std::optional<QString>(u"beside"_s)));
    EXPECT_THAT(run(storage->write(u"new"_s)), Completes());
    EXPECT_EQ(content(storage->paths().portablePath), "new");
    EXPECT_EQ(content(storage->paths().installationPath), "installed");
}

}  // namespace
}  // namespace vexo
