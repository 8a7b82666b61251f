// vexo_first_paint_probe: preloaded into a Qt Widgets program (LD_PRELOAD), it writes one line to
// standard error when the first label of the program has been painted: the milliseconds from the
// spawn (VEXO_PROBE_SPAWNED_NS, CLOCK_MONOTONIC nanoseconds the spawner read just before it)
// to this library's load, to the QCoreApplication and to the end of that paint, and the CPU time
// the process had used by then (every thread, and the UI thread alone). Both the program and the
// bare window head their first view with a label, so the two figures mean the same step.
// VEXO_PROBE_EXIT=1 ends the process right after that paint, so that a profiler's run covers
// exactly the start-up (valgrind writes its figures at the exit).

#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double nowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double spawnedMs() {
    const char *spawned = std::getenv("VEXO_PROBE_SPAWNED_NS");
    return spawned ? static_cast<double>(std::strtoll(spawned, nullptr, 10)) / 1e6 : 0.0;
}

double cpuMs(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

const double loadedAt = nowMs();
double applicationAt = 0.0;

class FirstLabelPaint final : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (done_ || event->type() != QEvent::Paint || !qobject_cast<QLabel *>(watched)) return false;
        done_ = true;
        // After this paint and the rest of its frame: the next turn of the loop.
        QTimer::singleShot(0, [] {
            const double spawned = spawnedMs();
            std::fprintf(
                stderr, "first-paint-probe: loaded %.1f application %.1f painted %.1f cpu %.1f ui-cpu %.1f\n",
                loadedAt - spawned, applicationAt - spawned, nowMs() - spawned, cpuMs(RUSAGE_SELF),
                cpuMs(RUSAGE_THREAD));
            std::fflush(stderr);
            if (qEnvironmentVariableIntValue("VEXO_PROBE_EXIT") == 1) _exit(0);
        });
        return false;
    }

private:
    bool done_ = false;
};

void installProbe() {
    applicationAt = nowMs();
    QCoreApplication::instance()->installEventFilter(new FirstLabelPaint);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
