#pragma once

// The program's arguments for the application, in UTF-8 and in their order, without the program
// path: on Linux argv[1..], an argument that is not valid UTF-8 becoming "" in its place; on Windows
// the process command line split by the system (commandLineArgumentsUtf8), not argv. Take them
// before the QApplication is made, which removes Qt's own options from argv. The application has
// no options of its own and reads none of them.
//
//     const std::vector<std::string> arguments = hostArguments(argc, argv);

#include <string>
#include <vector>

namespace vexo {

std::vector<std::string> hostArguments(int argc, char **argv);

}  // namespace vexo
