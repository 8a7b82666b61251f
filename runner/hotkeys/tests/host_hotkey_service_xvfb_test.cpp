// The host's hotkey service as the program makes it, on a real X server (Xvfb): the application's
// bridge calls it over the engine, the grab thread posts through the host's message route, and
// keypad keys are typed by xdotool while a field of this program has the focus. The "Scroll Lock"
// indicator is set with xset.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <memory>
#include <optional>

#include "platform/async/qt_scheduler.h"
#include "platform/engine/engine.h"
#include "runner/host/host_services.h"
#include "runner/hotkeys/host_hotkey_service.h"
#include "vexo_operator_hotkeys/infrastructure/method_channel_operator_hotkey_platform_bridge.h"

// XCB's headers after Qt's.
#include <xcb/xcb.h>

namespace vexo {
namespace {

bool run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(QStandardPaths::findExecutable(program), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool xdotool(const QStringList &arguments) {
    return run(QStringLiteral("xdotool"), arguments);
}

bool setScrollLock(bool on) {
    return run(QStringLiteral("xset"), {on ? QStringLiteral("led") : QStringLiteral("-led"),
                                        QStringLiteral("named"), QStringLiteral("Scroll Lock")});
}

// Another X client, which takes keypad plus before the host does.
class GrabbingClient {
public:
    GrabbingClient() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~GrabbingClient() { xcb_disconnect(connection_); }

    bool grabKeypadPlus() {
        const xcb_setup_t *setup = xcb_get_setup(connection_);
        const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
            xcb_get_keyboard_mapping_reply(
                connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr),
            &std::free);
        if (!mapping) return false;
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        for (int index = 0; index < count * mapping->keysyms_per_keycode; ++index) {
            if (symbols[index] != 0xFFAB) continue;  // KP_Add
            const auto keycode =
                static_cast<xcb_keycode_t>(setup->min_keycode + index / mapping->keysyms_per_keycode);
            xcb_generic_error_t *error = xcb_request_check(
                connection_, xcb_grab_key_checked(connection_, 1, root, 0, keycode, XCB_GRAB_MODE_ASYNC,
                                                  XCB_GRAB_MODE_ASYNC));
            const bool grabbed = error == nullptr;
            std::free(error);
            return grabbed;
        }
        return false;
    }

private:
    xcb_connection_t *connection_;
};

// A display of its own: Xvfb picks a free one and writes its number to the descriptor given. Empty
// when it did not start.
QString startXvfb(QProcess &xvfb) {
    xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    xvfb.start(QStandardPaths::findExecutable(QStringLiteral("Xvfb")),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("640x480x24")});
    QString display;
    static const QRegularExpression number(QStringLiteral("^(\\d+)\\s*$"),
                                           QRegularExpression::MultilineOption);
    QByteArray output;
    while (display.isEmpty() && xvfb.waitForReadyRead(15000)) {
        output += xvfb.readAllStandardOutput();
        const auto match = number.match(QString::fromLatin1(output));
        if (match.hasMatch()) display = QLatin1Char(':') + match.captured(1);
    }
    if (display.isEmpty()) qCritical("Xvfb did not start: %s", xvfb.readAllStandardError().constData());
    return display;
}

OperatorHotkeyPlatformProfile plusAndMinus() {
    return OperatorHotkeyPlatformProfile(
        true, OperatorHotkeyCaptureConfiguration(true, true), OperatorHotkeyActivationGate::scrollLock,
        {OperatorHotkeyBinding(OperatorHotkeyAction::primaryCallControl, OperatorHotkeyKey::numpadAdd, {},
                               true),
         OperatorHotkeyBinding(OperatorHotkeyAction::toggleSelectedHold, OperatorHotkeyKey::numpadSubtract,
                               {}, true)});
}

}  // namespace

class HostHotkeyServiceOnXvfb : public QObject {
    Q_OBJECT

private:
    template <class T>
    std::optional<T> await(async::Future<T> future) {
        if (!QTest::qWaitFor([&future] { return future.isCompleted(); }, 5000) || !future.hasValue()) {
            return std::nullopt;
        }
        return future.value();
    }
    std::optional<OperatorHotkeyRegistrationResult> start() { return await(bridge_->start(plusAndMinus())); }

    async::QtScheduler scheduler_;
    std::unique_ptr<QLineEdit> field_;
    std::optional<HostServices> services_;
    std::unique_ptr<MethodChannelOperatorHotkeyPlatformBridge> bridge_;
    std::vector<OperatorHotkeyEvent> presses_;
    async::StreamSubscription pressSubscription_;

private slots:
    void initTestCase() {
        field_ = std::make_unique<QLineEdit>();
        field_->resize(300, 40);
        services_.emplace(
            std::make_unique<engine::Engine>(scheduler_), field_.get(),
            HostServices::Factories{
                .probe = nullptr,
                .hotkeys = [](const HostServiceContext &context) { return makeHostHotkeyService(context); },
                .windowChannel = nullptr});
        bridge_ =
            std::make_unique<MethodChannelOperatorHotkeyPlatformBridge>(services_->engine().messenger());
        pressSubscription_ = bridge_->hotkeyEvents().listen(
            [this](const OperatorHotkeyEvent &event) { presses_.push_back(event); });
        field_->show();
        field_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(field_.get()));
        QTRY_VERIFY(field_->hasFocus());
    }

    void init() {
        field_->clear();
        presses_.clear();
    }

    void theXcbSessionSupportsGlobalHotkeys() {
        QCOMPARE(await(bridge_->isSupported()), std::optional<bool>(true));
    }

    void keypadPlusAnswersTheApplicationAndTypesNothing() {
        QVERIFY(setScrollLock(true));
        const auto started = start();
        QVERIFY(started && started->started);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("KP_Add")}));
        QTRY_COMPARE_WITH_TIMEOUT(presses_.size(), std::size_t{1}, 5000);
        // A held key is one press too.
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("KP_Subtract")}));
        QTest::qWait(600);
        QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("KP_Subtract")}));
        QTest::qWait(300);
        const std::vector<OperatorHotkeyEvent> expected{
            {OperatorHotkeyAction::primaryCallControl, OperatorHotkeySource::global},
            {OperatorHotkeyAction::toggleSelectedHold, OperatorHotkeySource::global}};
        QCOMPARE(presses_, expected);
        QCOMPARE(field_->text(), QString());
    }

    void aChordAndAClosedGateReachTheField() {
        QVERIFY(setScrollLock(true));
        QVERIFY(start().has_value());
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+KP_Add")}));
        QVERIFY(setScrollLock(false));
        QTest::qWait(300);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("KP_Add")}));
        QTRY_COMPARE_WITH_TIMEOUT(field_->text(), QStringLiteral("+"), 5000);
        QVERIFY(presses_.empty());
    }

    void aKeyTakenByAnotherClientFailsTheStartWithAccessDenied() {
        // The earlier run's grabs go with it.
        auto stopped = bridge_->stop();
        QVERIFY(QTest::qWaitFor([&stopped] { return stopped.isCompleted(); }, 5000));
        QVERIFY(setScrollLock(true));
        GrabbingClient other;
        QVERIFY(other.grabKeypadPlus());
        const auto started = start();
        QVERIFY(started.has_value());
        QCOMPARE(started->started, false);
        QVERIFY(started->nativeDetails.has_value());
        QCOMPARE(started->nativeDetails->status,
                 std::optional<QString>(QStringLiteral("hook_install_failed")));
        QCOMPARE(started->nativeDetails->win32Error, std::optional<qint64>(5));
    }

    void cleanupTestCase() {
        if (bridge_) {
            auto disposed = bridge_->dispose();
            QVERIFY(QTest::qWaitFor([&disposed] { return disposed.isCompleted(); }, 5000));
        }
        bridge_.reset();
        services_.reset();
        field_.reset();
        setScrollLock(false);
    }
};

}  // namespace vexo

int main(int argc, char **argv) {
    QProcess xvfb;
    const QString display = vexo::startXvfb(xvfb);
    if (display.isEmpty()) return 1;
    qputenv("DISPLAY", display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    int result = 0;
    {
        QApplication app(argc, argv);
        vexo::HostHotkeyServiceOnXvfb test;
        result = QTest::qExec(&test, argc, argv);
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return result;
}

#include "host_hotkey_service_xvfb_test.moc"
