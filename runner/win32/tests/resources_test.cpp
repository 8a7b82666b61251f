// The probe carries the program's resources, built with the version 1.2.0 and the build number 64.

#include <windows.h>
// After windows.h.
#include <gtest/gtest.h>
#include <winver.h>

#include <string>
#include <vector>

#include "runner/win32/tests/probe_process.h"

namespace vexo {
namespace {

class ProgramResources : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring path = testing::builtProbePath();
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        ASSERT_GT(size, 0u);
        versionInfo_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, versionInfo_.data()));
        module_ =
            LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        if (module_ != nullptr) FreeLibrary(module_);
    }

    std::wstring text(const wchar_t *name) {
        wchar_t *value = nullptr;
        UINT length = 0;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueW(versionInfo_.data(), key.c_str(), reinterpret_cast<void **>(&value), &length))
            return {};
        return std::wstring(value, length > 0 ? length - 1 : 0);
    }

    std::string manifest() {
        const HRSRC resource = FindResourceW(module_, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
        if (resource == nullptr) return {};
        const auto *data = static_cast<const char *>(LockResource(LoadResource(module_, resource)));
        return std::string(data, SizeofResource(module_, resource));
    }

    std::vector<unsigned char> versionInfo_;
    HMODULE module_ = nullptr;
};

TEST_F(ProgramResources, VersionReadsBackAsBuilt) {
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(versionInfo_.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(2, 1));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(64, 0));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(2, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(64, 0));
    EXPECT_EQ(text(L"FileVersion"), L"1.2.0+64");
    EXPECT_EQ(text(L"ProductVersion"), L"1.2.0+64");
    EXPECT_EQ(text(L"CompanyName"), L"Kordel");
    EXPECT_EQ(text(L"FileDescription"), L"Kordel Call Center");
    EXPECT_EQ(text(L"ProductName"), L"Kordel Call Center");
    EXPECT_EQ(text(L"InternalName"), L"vexo");
    EXPECT_EQ(text(L"OriginalFilename"), L"vexo.exe");
}

TEST_F(ProgramResources, IconGroup101Exists) {
    EXPECT_NE(FindResourceW(module_, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14)), nullptr);  // RT_GROUP_ICON
}

TEST_F(ProgramResources, ManifestAsksForNoElevationAndPerMonitorDpi) {
    const std::string text = manifest();
    EXPECT_NE(text.find(R"(level="asInvoker" uiAccess="false")"), std::string::npos) << text;
    EXPECT_NE(text.find(">PerMonitorV2<"), std::string::npos);
    EXPECT_NE(text.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
}

}  // namespace
}  // namespace vexo
