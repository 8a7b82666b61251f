#pragma once

// The common start of the widget benchmarks: an offscreen QApplication (unless the caller names
// another platform) with one fixed 13 px font, so that layouts and figures do not depend on the
// desktop the benchmark runs on.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <utility>

namespace vexo::bench {

// Call before the QApplication is made.
inline void useOffscreenPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline void useBenchFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
}

// The main of a Google Benchmark program over widgets whose time is the given scheduler's (the
// fake one, made with `arguments`), installed while the benchmarks run.
template <typename Scheduler, typename... Arguments>
int runOffscreenWidgetBenchmarks(int argc, char **argv, Arguments &&...arguments) {
    useOffscreenPlatform();
    QApplication app(argc, argv);
    useBenchFont();
    Scheduler scheduler(std::forward<Arguments>(arguments)...);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace vexo::bench
