#include "platform/errors/assert.h"

#include <atomic>
#include <cstdio>

namespace vexo {
namespace {

void logFailure(const char *file, int line, const char *condition) {
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
}

std::atomic<AssertionHandler> handler{&logFailure};

}  // namespace

void setAssertionHandler(AssertionHandler next) {
    handler.store(next ? next : &logFailure);
}

void reportAssertionFailure(const char *file, int line, const char *condition) {
    handler.load()(file, line, condition);
}

}  // namespace vexo
