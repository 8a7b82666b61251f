// vexo_local_peers --program PATH --data FOLDER [--data FOLDER]...
// Starts Kamailio and the demo call centre, writes the settings file of each data folder, prints one
// JSON ready line and runs until SIGTERM or SIGINT, then stops its peers.

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "testing/local_peers/local_peers.h"

namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    vexo::testing::LocalPeers::Options options;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QStringLiteral("--program")) {
            options.programPath = arguments[i + 1];
        } else if (arguments[i] == QStringLiteral("--data")) {
            options.dataFolders << arguments[i + 1];
        } else {
            std::fprintf(stderr, "Unknown option %s\n", qPrintable(arguments[i]));
            return 2;
        }
    }
    if (options.programPath.isEmpty()) {
        std::fprintf(stderr, "Usage: vexo_local_peers --program PATH --data FOLDER [--data FOLDER]...\n");
        return 2;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return 1;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    vexo::testing::LocalPeers peers(options);
    try {
        peers.start();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "The local peers did not start: %s\n", error.what());
        return 1;
    }
    std::printf("%s\n", qPrintable(peers.readyLine()));
    std::fflush(stdout);

    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&peers] {
        peers.stop();
        QCoreApplication::quit();
    });
    return application.exec();
}
