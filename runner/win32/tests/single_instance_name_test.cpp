#include "runner/win32/single_instance_name.h"

#include <gtest/gtest.h>

namespace vexo {
namespace {

TEST(SingleInstanceMutexName, ReplacesOnlyBackslashesAndColons) {
    struct Case {
        const wchar_t *path;
        const wchar_t *name;
    };
    for (const Case &c : std::initializer_list<Case>{
             {L"C:\\Apps\\vexo\\vexo.exe", L"Global\\C__Apps_vexo_vexo.exe_SingleInstance"},
             // Spaces, dots, letter case and every other character stay as they are.
             {L"D:\\Program Files\\Kordel Call Center\\VEXO.exe",
              L"Global\\D__Program Files_Kordel Call Center_VEXO.exe_SingleInstance"},
             {L"c:\\apps\\vexo\\vexo.exe", L"Global\\c__apps_vexo_vexo.exe_SingleInstance"},
             {L"\\\\server\\share\\vexo.exe", L"Global\\__server_share_vexo.exe_SingleInstance"},
             {L"C:/Apps/v-1.2_x/vexo.exe", L"Global\\C_/Apps/v-1.2_x/vexo.exe_SingleInstance"},
             {L"C:\\Приложения\\vexo.exe", L"Global\\C__Приложения_vexo.exe_SingleInstance"},
             {L"", L"Global\\_SingleInstance"},
         }) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(buildSingleInstanceMutexName(c.path), c.name);
    }
}

}  // namespace
}  // namespace vexo
