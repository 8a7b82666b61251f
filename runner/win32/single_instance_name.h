#pragma once

// The name of the machine-wide mutex that marks a running instance of one installation: "Global\",
// the executable's full path with each "\" and ":" made "_" (nothing else changes: spaces, dots
// and letter case stay), then "_SingleInstance". A pure function, the same on every system.
//
//     buildSingleInstanceMutexName(L"C:\\Apps\\vexo\\vexo.exe")
//         == L"Global\\C__Apps_vexo_vexo.exe_SingleInstance"

#include <string>
#include <string_view>

namespace vexo {

std::wstring buildSingleInstanceMutexName(std::wstring_view executablePath);

}  // namespace vexo
