#include "updater/core/updater_run.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "updater/core/updater_error.h"
#include "updater/tests/updater_fixtures.h"

namespace vexo::updater {
namespace {

using testing::readFixture;

constexpr char16_t manifestAddress[] = u"https://updates.example.com/vexo/vexo.appinstaller";

// A scripted system that records what the run asked of it, in order.
class ScriptedPlatform final : public UpdaterPlatform {
public:
    std::string manifest = readFixture("good.appinstaller");
    std::uint64_t size = manifest.size();
    bool comFails = false;
    bool shellFails = false;
    std::vector<std::string> calls;
    std::optional<std::string> saved;
    int failuresShown = 0;

    void initializeCom() override {
        calls.push_back("com");
        if (comFails) throw systemCallError(u"CoInitializeEx", 0x80010106);
    }
    std::uint64_t fileSize(const std::u16string &) override {
        calls.push_back("size");
        return size;
    }
    std::string readFile(const std::u16string &) override {
        calls.push_back("read");
        return manifest;
    }
    std::string downloadManifest(const std::u16string &) override {
        calls.push_back("download");
        return manifest;
    }
    std::u16string saveManifest(const std::string &bytes) override {
        calls.push_back("save");
        saved = bytes;
        return u"C:\\Users\\op\\AppData\\Local\\Kordel\\VEXO\\Installer\\{guid}\\vexo.appinstaller";
    }
    void openWithShell(const std::u16string &) override {
        calls.push_back("open");
        if (shellFails) throw UpdaterError(u"Windows App Installer is unavailable.");
    }
    void showFailure() noexcept override { ++failuresShown; }
};

std::vector<std::u16string> install(std::u16string version = u"1.2.3.4") {
    return {u"vexo_update.exe", u"--appinstaller", manifestAddress, u"--version", std::move(version)};
}

std::vector<std::u16string> validate(std::u16string version = u"1.2.3.4") {
    return {u"vexo_update.exe", u"--validate-manifest", u"C:\\manifests\\vexo.appinstaller", u"--version",
            std::move(version)};
}

TEST(UpdaterRun, InstallsByDownloadingCheckingSavingAndOpeningTheManifest) {
    ScriptedPlatform platform;
    EXPECT_EQ(runUpdater(install(), platform), 0);
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"com", "download", "save", "open"}));
    EXPECT_EQ(platform.saved, platform.manifest);
    EXPECT_EQ(platform.failuresShown, 0);
}

TEST(UpdaterRun, ValidatesAFileWithoutSavingOrOpeningIt) {
    ScriptedPlatform platform;
    EXPECT_EQ(runUpdater(validate(), platform), 0);
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"com", "size", "read"}));
}

TEST(UpdaterRun, RefusesCommandLinesOtherThanTheTwoForms) {
    struct Case {
        const char *what;
        std::vector<std::u16string> arguments;
        bool shown;
    };
    const std::vector<Case> cases{
        {"no arguments", {}, true},
        {"the program alone", {u"vexo_update.exe"}, true},
        {"install, three arguments",
         {u"vexo_update.exe", u"--appinstaller", manifestAddress, u"--version"},
         true},
        {"install, five arguments",
         {u"vexo_update.exe", u"--appinstaller", manifestAddress, u"--version", u"1.2.3.4", u"--quiet"},
         true},
        {"validate, three arguments",
         {u"vexo_update.exe", u"--validate-manifest", u"m.appinstaller", u"--version"},
         false},
        {"validate alone", {u"vexo_update.exe", u"--validate-manifest"}, false},
        {"validate, five arguments",
         {u"vexo_update.exe", u"--validate-manifest", u"m.appinstaller", u"--version", u"1.2.3.4", u"x"},
         false},
        {"no --version",
         {u"vexo_update.exe", u"--appinstaller", manifestAddress, u"--target", u"1.2.3.4"},
         true},
        {"validate with no --version",
         {u"vexo_update.exe", u"--validate-manifest", u"m.appinstaller", u"--Version", u"1.2.3.4"},
         false},
        {"option in upper case",
         {u"vexo_update.exe", u"--APPINSTALLER", manifestAddress, u"--version", u"1.2.3.4"},
         true},
        {"validate option in another case",
         {u"vexo_update.exe", u"--Validate-Manifest", u"m.appinstaller", u"--version", u"1.2.3.4"},
         true},
        {"unknown action",
         {u"vexo_update.exe", u"--install", manifestAddress, u"--version", u"1.2.3.4"},
         true},
        {"--version in upper case",
         {u"vexo_update.exe", u"--appinstaller", manifestAddress, u"--VERSION", u"1.2.3.4"},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPlatform platform;
        EXPECT_EQ(runUpdater(c.arguments, platform), 1);
        EXPECT_TRUE(platform.calls.empty()) << "nothing runs before the command line is accepted";
        EXPECT_EQ(platform.failuresShown, c.shown ? 1 : 0);
    }
}

TEST(UpdaterRun, AVersionOfAnotherShapeFailsOnlyOnceTheManifestIsAtHand) {
    for (const std::u16string version : {u"1.2.3", u"1.2.3.4.5"}) {
        {
            ScriptedPlatform platform;
            EXPECT_EQ(runUpdater(install(version), platform), 1);
            EXPECT_EQ(platform.calls, (std::vector<std::string>{"com", "download"}));
            EXPECT_FALSE(platform.saved);
            EXPECT_EQ(platform.failuresShown, 1);
        }
        {
            ScriptedPlatform platform;
            EXPECT_EQ(runUpdater(validate(version), platform), 1);
            EXPECT_EQ(platform.calls, (std::vector<std::string>{"com", "size", "read"}));
            EXPECT_EQ(platform.failuresShown, 0);
        }
    }
}

TEST(UpdaterRun, AManifestFileMayHoldUpToOneMebibyte) {
    for (const auto &[size, exitCode] : {std::pair<std::uint64_t, int>{1048576, 0}, {1048577, 1}}) {
        SCOPED_TRACE(size);
        ScriptedPlatform platform;
        platform.size = size;
        EXPECT_EQ(runUpdater(validate(), platform), exitCode);
        const std::vector<std::string> read{"com", "size", "read"}, refused{"com", "size"};
        EXPECT_EQ(platform.calls, exitCode == 0 ? read : refused);
    }
}

TEST(UpdaterRun, EveryFailureAfterTheCommandLineEndsWithTheMessageWhenInstalling) {
    {
        ScriptedPlatform platform;
        platform.comFails = true;
        EXPECT_EQ(runUpdater(install(), platform), 1);
        EXPECT_EQ(platform.calls, (std::vector<std::string>{"com"}));
        EXPECT_EQ(platform.failuresShown, 1);
    }
    {
        ScriptedPlatform platform;
        platform.comFails = true;
        EXPECT_EQ(runUpdater(validate(), platform), 1);
        EXPECT_EQ(platform.failuresShown, 0);
    }
    {
        // The saved manifest stays where it is; only the hand-off failed.
        ScriptedPlatform platform;
        platform.shellFails = true;
        EXPECT_EQ(runUpdater(install(), platform), 1);
        EXPECT_EQ(platform.calls, (std::vector<std::string>{"com", "download", "save", "open"}));
        EXPECT_EQ(platform.failuresShown, 1);
    }
    {
        ScriptedPlatform platform;
        platform.manifest = readFixture("x86.appinstaller");
        EXPECT_EQ(runUpdater(install(), platform), 1);
        EXPECT_FALSE(platform.saved);
        EXPECT_EQ(platform.failuresShown, 1);
    }
}

TEST(UpdaterRun, InstallComparesTheManifestAddressWithTheApprovedOneExactly) {
    ScriptedPlatform platform;
    auto arguments = install();
    arguments[2] = u"https://updates.example.com/VEXO/vexo.appinstaller";
    EXPECT_EQ(runUpdater(arguments, platform), 1);
    EXPECT_FALSE(platform.saved);
}

}  // namespace
}  // namespace vexo::updater
