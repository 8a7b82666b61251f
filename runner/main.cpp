// vexo: the desktop host. One instance per installation: a second start brings the running
// instance's window to the front and ends with 0. One window, the engine on the UI thread's
// scheduler, the audio plugin registered on it, then the host's services (the global hotkey service and the
// window channel, with the route of the host's own messages to them), and the
// application started inside the window through the `app` library's one entry, with the program's
// arguments. The audio plugin's engine (its library and the media framework's) loads right after the
// window's first frame, so that the loading does not hold the first paint back. Closing the window, SIGTERM
// or SIGINT shut the application down once and end the program with its exit code; a window or engine that
// cannot be made ends it with 1, showing nothing. (Without a display Qt itself ends the program before any of
// this.)

#if defined(_WIN32)
#include "runner/win32/com_apartment.h"
#include "runner/win32/host_console.h"
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <csignal>
#include <memory>
#include <optional>
#include <utility>

#include "apps/vexo/app/vexo_app_main.h"
#include "platform/async/qt_scheduler.h"
#include "platform/engine/engine.h"
#include "plugins/vexo_webrtc/vexo_webrtc_plugin_c_api.h"
#include "runner/audio_marker/audio_marker_probe.h"
#include "runner/host/desktop_single_instance.h"
#include "runner/host/host_arguments.h"
#include "runner/host/host_services.h"
#include "runner/host/host_window_state.h"
#include "runner/host_window_channel.h"
#include "runner/hotkeys/host_hotkey_service.h"

namespace vexo {
namespace {

#if !defined(_WIN32)
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const char byte = 1;
    // Only async-signal-safe calls here: the loop reads the byte and shuts down.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}
#endif

class HostWindow final : public QWidget {
public:
    HostWindow() {
        setWindowTitle(QStringLiteral("Kordel Call Center"));
        setObjectName(QStringLiteral("vexo-host-window"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        content_ = new QWidget(this);
        content_->setObjectName(QStringLiteral("vexo-host-content"));
        layout->addWidget(content_);
        resize(1280, 720);
        move(10, 10);
    }

    QWidget *content() const { return content_; }
    std::function<void()> onCloseRequested;

protected:
    void closeEvent(QCloseEvent *event) override {
        // The application decides when the window may go: the shutdown ends the program.
        event->ignore();
        if (onCloseRequested) onCloseRequested();
    }

private:
    QWidget *content_;
};

// Runs `then` once, when the loop is about to wait after the window has drawn its first frame. A
// shown window draws on the update request posted to it once its native window is exposed (the filter
// sees the request before it is handled); what the program does right after that frame is done, and
// the frame sent to the display, by the time the loop waits. Goes with the window.
class AfterFirstFrame final : public QObject {
public:
    AfterFirstFrame(QWidget *window, std::function<void()> then)
        : QObject(window), window_(window), then_(std::move(then)) {
        window_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::UpdateRequest || !window_->windowHandle() ||
            !window_->windowHandle()->isExposed()) {
            return false;
        }
        window_->removeEventFilter(this);
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread());
        if (dispatcher == nullptr) {
            QTimer::singleShot(0, this, &AfterFirstFrame::run);
        } else {
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &AfterFirstFrame::run,
                    Qt::SingleShotConnection);
        }
        return false;
    }

private:
    void run() {
        deleteLater();
        if (auto then = std::exchange(then_, nullptr)) then();
    }

    QWidget *window_;
    std::function<void()> then_;
};

struct HostRun {
    VexoAppShutdown shutdown;
    bool shuttingDown = false;
};

async::Future<void> shutDownAndQuit(HostRun *run) {
    if (run->shuttingDown) co_return;
    run->shuttingDown = true;
    int code = 0;
    try {
        auto shutdown = run->shutdown();
        code = co_await std::move(shutdown);
    } catch (...) {
        qWarning().noquote() << "The application's shutdown failed:"
                             << async::errorText(std::current_exception());
        code = 1;
    }
    QCoreApplication::exit(code);
}

}  // namespace
}  // namespace vexo

int main(int argc, char **argv) {
    using namespace vexo;
    // Before the QApplication, which takes Qt's own options out of argv.
    const std::vector<std::string> arguments = hostArguments(argc, argv);
#if defined(_WIN32)
    // A hand-over comes before everything else of the start: no console, no COM, no window.
    DesktopSingleInstance instance;
    if (instance.handOver()) return 0;
    attachParentConsole();
    // Before the QApplication, whose OLE start-up then reuses the apartment; left after it.
    ComApartment com;
#endif
    // The call sounds play through Qt's FFmpeg backend unless the user names another. The one Qt
    // 6.4 picks here, GStreamer, plays only a fraction of each sound in this program (the ringtone's
    // rounds, the end of a call), where FFmpeg plays them whole and round after round; FFmpeg is also
    // the backend the program's tests play on. Read when the first player is made, after this.
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kordel Call Center"));
#if !defined(_WIN32)
    // The local socket of the hand-over needs the QApplication.
    DesktopSingleInstance instance(QCoreApplication::applicationFilePath());
    if (instance.handOver()) return 0;
#endif
    // The window goes only through the application's shutdown, never by the last window closing.
    QApplication::setQuitOnLastWindowClosed(false);
    async::QtScheduler scheduler;
    // The services own the engine and go after the window (with the application's views in it),
    // once the application's shutdown is over.
    std::optional<HostServices> services;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<HostWindow> hostWindow;
    try {
        engine = std::make_unique<engine::Engine>(scheduler);
        hostWindow = std::make_unique<HostWindow>();
    } catch (...) {
        qWarning().noquote() << "The window or the engine could not be made:"
                             << async::errorText(std::current_exception());
        return 1;
    }
    HostWindow &window = *hostWindow;
    // Its native window is made here, hidden, with the title bar of the user's app mode.
    TitleBarThemeHook titleBar(&window);
    // Its engine starts after the first frame (below), or with the first command sent to it.
    void *const registrar = &engine->registrar();
    VexoWebRtcPluginCApiRegisterWithRegistrarDeferred(registrar);

    // After the plugins.
    services.emplace(
        std::move(engine), &window,
        HostServices::Factories{
            .probe = [](const HostServiceContext &context) -> std::unique_ptr<HostProbeService> {
                return std::make_unique<AudioMarkerProbe>(context.messenger, context.poster,
                                                          systemAudioMarkerCapture());
            },
            .hotkeys = [](const HostServiceContext &context) -> std::unique_ptr<HostHotkeyService> {
                return makeHostHotkeyService(context);
            },
            .windowChannel = [](const HostServiceContext &context) -> std::unique_ptr<HostService> {
                return std::make_unique<HostWindowChannel>(context.messenger, context.window);
            },
        });

    HostRun run;
    window.onCloseRequested = [&run] { shutDownAndQuit(&run).ignore(); };

#if !defined(_WIN32)
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) qFatal("No signal pipe.");
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&run] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
        shutDownAndQuit(&run).ignore();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
#endif

    vexo_app_main(&services->engine().messenger(), window.content(), &scheduler, &arguments, &run.shutdown);
    // Later starts find this instance only once its window was shown: until then they run.
    instance.advertiseOnceShown(&window);
    new AfterFirstFrame(&window, [registrar] { VexoWebRtcPluginCApiStartEngine(registrar); });
    window.show();
    return application.exec();
}
