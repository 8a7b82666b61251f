// The in-window hotkeys on a real X server: Xvfb with its "Scroll Lock" indicator set by xset, and
// keypad plus typed by xdotool into the focused field of a window wrapped in the listener, read with
// the real keyboard lock state. This proves the XKB reader and Qt's keypad mapping together.

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <chrono>
#include <memory>

#include "platform/async/fake_scheduler.h"
#include "platform/os/keyboard_lock_state.h"
#include "vexo_operator_hotkeys/presentation/operator_hotkey_focus_listener.h"

// X11's macros come after every Qt header.
#include <X11/XKBlib.h>

namespace vexo {
namespace {

using namespace std::chrono_literals;

class NoGlobalCapture : public OperatorHotkeyPlatformBridge {
public:
    async::Future<bool> isSupported() override { return async::Future<bool>::completed(false); }
    async::Future<OperatorHotkeyRegistrationResult> start(OperatorHotkeyPlatformProfile) override {
        return async::Future<OperatorHotkeyRegistrationResult>::completed(OperatorHotkeyRegistrationResult{});
    }
    async::Future<void> stop() override { return async::Future<void>::completed(); }
    async::Stream<OperatorHotkeyEvent> hotkeyEvents() const override { return hotkeys_.stream(); }
    async::Stream<OperatorHotkeyNativeStatusEvent> nativeStatusEvents() const override {
        return statuses_.stream();
    }
    async::Future<void> dispose() override { return async::Future<void>::completed(); }

private:
    async::StreamController<OperatorHotkeyEvent> hotkeys_{async::Delivery::synchronous};
    async::StreamController<OperatorHotkeyNativeStatusEvent> statuses_{async::Delivery::synchronous};
};

bool run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(QStandardPaths::findExecutable(program), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// xset first; should the server refuse the named indicator, XKB is asked directly.
bool setScrollLock(bool on) {
    const QString led = on ? QStringLiteral("led") : QStringLiteral("-led");
    run(QStringLiteral("xset"), {led, QStringLiteral("named"), QStringLiteral("Scroll Lock")});
    if (SystemKeyboardLockState().scrollLockOn() == on) return true;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11 ? x11->display() : nullptr;
    if (!display) return false;
    const Atom indicator = XInternAtom(display, "Scroll Lock", False);
    XkbSetNamedIndicator(display, XkbUseCoreKbd, indicator, True, on ? True : False, nullptr);
    XSync(display, False);
    qWarning("xset left the Scroll Lock indicator unchanged; set it through XKB");
    return SystemKeyboardLockState().scrollLockOn() == on;
}

}  // namespace

class OperatorHotkeyFocusListenerOnX11 : public QObject {
    Q_OBJECT

private:
    int received() const {
        int count = 0;
        for (const auto &record : *controller_->diagnostics().value()) {
            if (record.event == OperatorHotkeyDiagnosticEvent::eventReceived) ++count;
        }
        return count;
    }
    void typeKeypadPlus() {
        QVERIFY(run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("KP_Add")}));
    }

    async::FakeScheduler scheduler_;
    std::shared_ptr<OperatorHotkeyController> controller_;
    std::unique_ptr<OperatorHotkeyFocusListener> listener_;
    QLineEdit *field_ = nullptr;

private slots:
    void initTestCase() {
        controller_ = OperatorHotkeyController::create(nullptr, std::make_shared<NoGlobalCapture>(), nullptr);
        controller_
            ->start(true, 1, 0ms, OperatorHotkeyPlatform::windows,
                    OperatorHotkeyConfiguration::defaults().profile(OperatorHotkeyPlatform::windows))
            .ignore();
        scheduler_.runUntilIdle();
        field_ = new QLineEdit;
        listener_ = std::make_unique<OperatorHotkeyFocusListener>(
            controller_, std::make_shared<SystemKeyboardLockState>(), OperatorHotkeyPlatform::windows,
            OperatorHotkeyConfiguration::defaults().profile(OperatorHotkeyPlatform::windows), true, field_);
        listener_->resize(300, 60);
        listener_->show();
        listener_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(listener_.get()));
        field_->setFocus();
        QTRY_VERIFY(field_->hasFocus());
    }

    void keypadPlusDispatchesOnceAndTypesNothingWithScrollLockOn() {
        QVERIFY(setScrollLock(true));
        field_->clear();
        const int before = received();
        typeKeypadPlus();
        QTRY_COMPARE_WITH_TIMEOUT(received(), before + 1, 5000);
        QTest::qWait(200);
        QCOMPARE(received(), before + 1);
        QCOMPARE(field_->text(), QString());
    }

    void keypadPlusIsTypedWithScrollLockOff() {
        QVERIFY(setScrollLock(false));
        field_->clear();
        const int before = received();
        typeKeypadPlus();
        QTRY_COMPARE_WITH_TIMEOUT(field_->text(), QStringLiteral("+"), 5000);
        QCOMPARE(received(), before);
    }

    void cleanupTestCase() {
        listener_.reset();
        controller_->close().ignore();
        scheduler_.runUntilIdle();
    }
};

}  // namespace vexo

// A display of its own: Xvfb picks a free one and writes its number to the descriptor given.
int main(int argc, char **argv) {
    QProcess xvfb;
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
    if (display.isEmpty()) {
        qCritical("Xvfb did not start: %s", xvfb.readAllStandardError().constData());
        return 1;
    }
    qputenv("DISPLAY", display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    int result = 0;
    {
        QApplication app(argc, argv);
        vexo::OperatorHotkeyFocusListenerOnX11 test;
        result = QTest::qExec(&test, argc, argv);
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return result;
}

#include "operator_hotkey_focus_listener_xvfb_test.moc"
