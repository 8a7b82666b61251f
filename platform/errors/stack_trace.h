#pragma once

// The call stack of the calling thread as text, one frame a line, innermost first:
//
//     #0      vexo::ExampleSession::start() (+0x2c)
//     #1      main (+0x11)
//
// Names come from the dynamic symbol table, so static functions may show as the binary and an
// offset; where no trace can be had the text is empty. Thread-safe.
//
//     qWarning().noquote() << currentStackTrace();

#include <QString>
#include <vector>

namespace vexo {

QString currentStackTrace();

// The cheap half of a trace: the return addresses of the calling thread, taken now, with the
// innermost `skip` frames (besides this function's own) left out. stackTraceText() names them.
std::vector<void *> captureStackFrames(int skip = 0);
QString stackTraceText(const std::vector<void *> &frames);

}  // namespace vexo
