#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>

#include "platform/async/fake_scheduler.h"
#include "platform/errors/assert.h"

// The main of every widget test: a QApplication on the offscreen platform at one device pixel per
// logical pixel and 96 dpi, with DejaVu Sans as the UI font, so that text measures and renders alike
// on every machine; and a current FakeScheduler for the whole run, so that animations and steps
// posted "after the frame" run on virtual time.
int main(int argc, char **argv) {
    // gtest_discover_tests lists the tests without the test environment, so set it here.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_FONT_DPI", "96");
    qputenv("QT_SCALE_FACTOR", "1");
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    vexo::async::FakeScheduler scheduler;
    vexo::setAssertionHandler([](const char *file, int line, const char *condition) {
        ADD_FAILURE_AT(file, line) << "Assertion failed: " << condition;
    });
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}
