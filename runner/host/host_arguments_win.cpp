// The Windows side of hostArguments: argv of a GUI program is in the ANSI code page, so the wide
// command line is split and converted instead. Built only by a Windows Qt build.

#include "runner/host/host_arguments.h"
#include "runner/win32/command_line.h"

namespace vexo {

std::vector<std::string> hostArguments(int, char **) {
    return commandLineArgumentsUtf8();
}

}  // namespace vexo
