#pragma once

// Console output for a GUI program: attached to the console of the process that started it (a
// command prompt), else, only while a debugger is attached, a console of its own. Without either
// the program writes to no console, which is no failure.
//
//     attachParentConsole();   // once, at start-up, before anything writes to stdout

namespace vexo {

enum class HostConsole { parent, created, none };

// AttachConsole(ATTACH_PARENT_PROCESS) (`parent` also when the process is on a console already);
// failing that and with a debugger present, createConsole().
HostConsole attachParentConsole();

// AllocConsole, then stdout and stderr reopened on "CONOUT$" (a stream that cannot be reopened
// takes stdout's descriptor) and the C++ standard streams synchronised with them again.
bool createConsole();

}  // namespace vexo
