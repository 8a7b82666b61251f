#pragma once

// The exit codes of the start probe (host_start_probe.cpp), besides 0.

namespace vexo {

inline constexpr int kHostStarted = 3;  // a normal start: its own windows were made
inline constexpr int kConsoleParent = 10;
inline constexpr int kConsoleCreated = 11;
inline constexpr int kConsoleNone = 12;
inline constexpr int kProbeFailed = 99;

}  // namespace vexo
