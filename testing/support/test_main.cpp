#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/errors/assert.h"

int main(int argc, char **argv) {
    // gtest_discover_tests lists the tests without the test environment, so set it here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    vexo::setAssertionHandler([](const char *file, int line, const char *condition) {
        ADD_FAILURE_AT(file, line) << "Assertion failed: " << condition;
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
