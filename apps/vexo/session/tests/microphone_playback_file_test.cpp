#include "apps/vexo/session/microphone_playback_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

// The system's temporary folder of each test is a folder of its own, so that what a test leaves
// behind can be listed.
class MicrophonePlaybackFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        previous_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp_.path().toLocal8Bit());
        ASSERT_EQ(QDir(QDir::tempPath()).canonicalPath(), QDir(temp_.path()).canonicalPath());
    }
    void TearDown() override { qputenv("TMPDIR", previous_); }

    QStringList folders() const { return QDir(temp_.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

    MicrophonePlaybackFile await(async::Future<MicrophonePlaybackFile> future) {
        scheduler_.runUntilIdle();
        EXPECT_TRUE(future.hasValue());
        return future.value();
    }
    void await(async::Future<void> future) {
        scheduler_.runUntilIdle();
        EXPECT_TRUE(future.hasValue());
    }

    async::FakeScheduler scheduler_;
    QTemporaryDir temp_;
    QByteArray previous_;
};

TEST_F(MicrophonePlaybackFileTest, SamplesOutsideTheBoundsAreRefusedWithoutAFolder) {
    for (const qsizetype size : {qsizetype{0}, maxMicrophonePlaybackBytes + 1}) {
        SCOPED_TRACE(size);
        auto file = createPlaybackFile(QByteArray(size, 'x'));
        scheduler_.runUntilIdle();
        ASSERT_TRUE(file.hasError());
        try {
            std::rethrow_exception(file.error().exception);
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Invalid bounded microphone recording"));
        } catch (...) {
            ADD_FAILURE() << "not an ArgumentError";
        }
        EXPECT_TRUE(folders().isEmpty());
    }
}

TEST_F(MicrophonePlaybackFileTest, TheLargestSampleIsWrittenWholeInAFolderThatOnlyDisposeRemoves) {
    QByteArray bytes(maxMicrophonePlaybackBytes, '\0');
    bytes.replace(0, 4, "RIFF");
    bytes[bytes.size() - 1] = 'z';
    const MicrophonePlaybackFile file = await(createPlaybackFile(bytes));

    const QFileInfo info(file.path);
    EXPECT_EQ(info.fileName(), QStringLiteral("recording.wav"));
    ASSERT_EQ(folders().size(), 1);
    EXPECT_TRUE(folders().front().startsWith(QStringLiteral("vexo-mic-playback-")))
        << folders().front().toStdString();
    EXPECT_EQ(info.dir().dirName(), folders().front());
    QFile written(file.path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);
    written.close();

    // A second file is a folder of its own.
    const MicrophonePlaybackFile other = await(createPlaybackFile(QByteArray(1, 'a')));
    EXPECT_EQ(folders().size(), 2);

    await(file.dispose());
    EXPECT_FALSE(info.dir().exists());
    EXPECT_EQ(folders().size(), 1);
    // Once gone, a second dispose finds nothing to do.
    await(file.dispose());
    await(other.dispose());
    EXPECT_TRUE(folders().isEmpty());
}

}  // namespace
}  // namespace vexo
