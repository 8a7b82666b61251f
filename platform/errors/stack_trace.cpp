#include "platform/errors/stack_trace.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vexo {
namespace {

constexpr int maxFrames = 64;

// backtrace_symbols gives "binary(mangled+0x2c) [0x...]"; show the demangled name and offset.
QString frameName(const char *symbol) {
    const QString whole = QString::fromLocal8Bit(symbol);
    const char *open = std::strchr(symbol, '(');
    const char *plus = open ? std::strchr(open, '+') : nullptr;
    const char *close = plus ? std::strchr(plus, ')') : nullptr;
    if (!open || !plus || !close || plus == open + 1) return whole;
    const std::string mangled(open + 1, plus);
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
    const QString name = status == 0 ? QString::fromUtf8(demangled.get()) : QString::fromUtf8(mangled);
    return name + QStringLiteral(" (") + QString::fromLatin1(plus, close - plus) + QLatin1Char(')');
}

}  // namespace

std::vector<void *> captureStackFrames(int skip) {
    void *frames[maxFrames];
    const int count = backtrace(frames, maxFrames);
    const int first = std::min(count, skip + 1);
    return std::vector<void *>(frames + first, frames + count);
}

QString stackTraceText(const std::vector<void *> &frames) {
    if (frames.empty()) return {};
    std::unique_ptr<char *, decltype(&std::free)> symbols(
        backtrace_symbols(frames.data(), static_cast<int>(frames.size())), &std::free);
    if (!symbols) return {};
    QString text;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        text += (QLatin1Char('#') + QString::number(i)).leftJustified(8) + frameName(symbols.get()[i]) +
                QLatin1Char('\n');
    }
    return text;
}

QString currentStackTrace() {
    return stackTraceText(captureStackFrames(1));
}

}  // namespace vexo
