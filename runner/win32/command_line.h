#pragma once

// The program's arguments in UTF-8, as the application gets them: the process command line split
// by the system's rules (CommandLineToArgvW: double quotes group words, backslashes before a quote
// escape it), the program path left out. An argument that is not valid UTF-16 (a lone surrogate)
// becomes "" in its place, so later arguments keep their positions; a command line that cannot be
// split gives no arguments. Read it before the UI toolkit starts: Qt takes its own options out of
// the arguments it is given.
//
//     const std::vector<std::string> arguments = commandLineArgumentsUtf8();

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo {

// UTF-8 of `text`, or nothing when it is not valid UTF-16.
std::optional<std::string> wideToUtf8(std::wstring_view text);

// Of GetCommandLineW().
std::vector<std::string> commandLineArgumentsUtf8();
// Of the given command line, whose first element is the program path.
std::vector<std::string> commandLineArgumentsUtf8(const wchar_t *commandLine);

}  // namespace vexo
