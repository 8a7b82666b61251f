#include "platform/os/process_launcher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

namespace vexo::os {
namespace {

// The argument is a file name full of shell syntax; it must reach the program as one argument.
TEST(SystemProcessLauncherTest, HandsEachArgumentOverVerbatimWithoutAShell) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("a b;$(echo x)&c"));
    SystemProcessLauncher launcher;
    ASSERT_TRUE(launcher.startDetached(QStringLiteral("touch"), {target}));
    // A detached child cannot be waited for; poll its one effect.
    for (int attempt = 0; attempt < 200 && !QFileInfo::exists(target); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
}

TEST(SystemProcessLauncherTest, AProgramThatDoesNotExistDoesNotStart) {
    SystemProcessLauncher launcher;
    EXPECT_FALSE(launcher.startDetached(QStringLiteral("/nonexistent/vexo-no-such-program"), {}));
    EXPECT_FALSE(launcher.startDetached(QString(), {}));
}

}  // namespace
}  // namespace vexo::os
