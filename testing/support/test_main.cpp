#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "platform/errors/assert.h"

int main(int argc, char **argv) {
    // gtest_discover_tests lists the tests without the test environment, so set it here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    vexo::setAssertionHandler([](const char *file, int line, const char *condition) {
        ADD_FAILURE_AT(file, line) << "Assertion failed: " << condition;
    });
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Objects handed to deleteLater() by the last test (a socket closing after its connection ended)
    // would otherwise wait for an event loop that never runs again, and count as leaks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
