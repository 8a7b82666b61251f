// A program on DesktopSingleInstance, started twice by the tests. It reports on its standard output,
// one line each:
//   "handed-over"                      a running instance took over this start (exit code 0);
//   "running guarded" or "running unguarded"   a normal start, holding the lock or not;
//   "ready"                            its window was shown as asked;
//   "activated minimized=M maximized=X"        a later start brought the window to the front.
// It ends when its standard input closes.
//   vexo_single_instance_probe EXECUTABLE-PATH (normal|minimized|maximized|hidden)

#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>

#include "runner/host/desktop_single_instance.h"

namespace {

void say(const QString &line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
    using namespace vexo;
    if (argc != 3) return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString mode = QString::fromLatin1(argv[2]);
    QApplication application(argc, argv);
    DesktopSingleInstance instance(path);
    if (instance.handOver()) {
        say(QStringLiteral("handed-over"));
        return 0;
    }
    say(instance.guarded() ? QStringLiteral("running guarded") : QStringLiteral("running unguarded"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("probe"));
    window.resize(320, 200);
    instance.advertiseOnceShown(&window, [&window] {
        say(QStringLiteral("activated minimized=%1 maximized=%2")
                .arg(int(window.isMinimized()))
                .arg(int(window.isMaximized())));
    });
    if (mode == QLatin1String("minimized")) {
        window.showMinimized();
    } else if (mode == QLatin1String("maximized")) {
        window.showMaximized();
    } else if (mode == QLatin1String("normal")) {
        window.show();
    }
    QTimer::singleShot(0, [] { say(QStringLiteral("ready")); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return application.exec();
}
