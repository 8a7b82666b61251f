#pragma once

// The identity of the installed package the program runs from, where the system keeps one.
// installedPackageVersion() gives that package's version ("1.4.2.37" on Windows: major, minor,
// build, revision), or none when the program does not run from such a package; it always gives
// none on Linux, where a program's package has no identity the program can ask for.
//
//     if (const auto version = os::installedPackageVersion()) show(*version);
//
// Safe to call from any thread.

#include <QString>
#include <optional>

namespace vexo::os {

std::optional<QString> installedPackageVersion();

}  // namespace vexo::os
