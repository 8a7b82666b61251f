// The grab thread on a real X server: Xvfb with its "Scroll Lock" indicator set by xset, keypad keys
// typed by xdotool while a field of this program has the focus. What the server withholds from the
// field and what the thread posts are read together.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <memory>
#include <mutex>

#include "runner/hotkeys/core/hotkey_bindings.h"
#include "runner/hotkeys/core/hotkey_hook_runner.h"
#include "runner/hotkeys/core/win32_error.h"
#include "runner/hotkeys/x11/x11_hotkey_platform.h"

// XCB's headers after Qt's.
#include <xcb/xcb.h>
// XKB's protocol header names a field `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace vexo::hotkeys {
namespace {

struct Posted {
    std::uint32_t message;
    std::uint32_t wParam;
    std::uint32_t lParam;
    friend bool operator==(const Posted &, const Posted &) = default;
};

class RecordingPoster final : public HotkeyMessagePoster {
public:
    HotkeyPostOutcome post(std::uint32_t message, std::uint32_t wParam, std::uint32_t lParam) override {
        std::lock_guard lock(mutex_);
        posted_.push_back({message, wParam, lParam});
        return {true, 0};
    }
    std::vector<Posted> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(posted_, {});
    }
    int count() {
        std::lock_guard lock(mutex_);
        return static_cast<int>(posted_.size());
    }

private:
    std::mutex mutex_;
    std::vector<Posted> posted_;
};

// Counts the keypad plus presses that reach the field, chords included.
class KeypadPlusCounter final : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Plus && (key->modifiers() & Qt::KeypadModifier)) ++presses;
        }
        return false;
    }
};

bool run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(QStandardPaths::findExecutable(program), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool xdotool(const QStringList &arguments) {
    return run(QStringLiteral("xdotool"), arguments);
}

// A client of its own on the test's display.
class XClient {
public:
    XClient() : connection_(xcb_connect(nullptr, nullptr)) {
        // XKB answers a client only after it has asked for the extension.
        std::free(
            xcb_xkb_use_extension_reply(connection_, xcb_xkb_use_extension(connection_, 1, 0), nullptr));
    }
    ~XClient() { xcb_disconnect(connection_); }
    xcb_connection_t *get() const { return connection_; }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root; }

    bool scrollLockOn() {
        const xcb_atom_t atom = indicatorAtom();
        std::unique_ptr<xcb_xkb_get_named_indicator_reply_t, decltype(&std::free)> reply(
            xcb_xkb_get_named_indicator_reply(
                connection_,
                xcb_xkb_get_named_indicator(connection_, XCB_XKB_ID_USE_CORE_KBD,
                                            XCB_XKB_LED_CLASS_DFLT_XI_CLASS, XCB_XKB_ID_DFLT_XI_ID, atom),
                nullptr),
            &std::free);
        return reply && reply->on;
    }

    // xset first; should the server refuse the named indicator, XKB is asked directly.
    bool setScrollLock(bool on) {
        run(QStringLiteral("xset"), {on ? QStringLiteral("led") : QStringLiteral("-led"),
                                     QStringLiteral("named"), QStringLiteral("Scroll Lock")});
        if (scrollLockOn() == on) return true;
        qWarning("xset left the Scroll Lock indicator unchanged; set it through XKB");
        xcb_xkb_set_named_indicator(connection_, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_LED_CLASS_DFLT_XI_CLASS,
                                    XCB_XKB_ID_DFLT_XI_ID, indicatorAtom(), 1, on ? 1 : 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 0);
        xcb_aux_sync();
        return scrollLockOn() == on;
    }

    xcb_keycode_t keypadAdd() {
        const xcb_setup_t *setup = xcb_get_setup(connection_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
            xcb_get_keyboard_mapping_reply(
                connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr),
            &std::free);
        const xcb_keysym_t *symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        for (int index = 0; index < count * mapping->keysyms_per_keycode; ++index) {
            if (symbols[index] == 0xFFAB) return setup->min_keycode + index / mapping->keysyms_per_keycode;
        }
        return 0;
    }

private:
    void xcb_aux_sync() {
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    xcb_atom_t indicatorAtom() {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, 11, "Scroll Lock"), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    xcb_connection_t *connection_;
};

constexpr std::uint32_t kGeneration = 41;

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

}  // namespace

class X11HotkeyGrabOnXvfb : public QObject {
    Q_OBJECT

private:
    HotkeyStartOutcome startPlusAndMinus() {
        return runner_->start(activateBindings({{"primary_call_control", HotkeyKeyIndex::numpadAdd, 0},
                                                {"toggle_selected_hold", HotkeyKeyIndex::numpadSubtract, 0}}),
                              kGeneration);
    }
    const Posted pressedPlus{kHotkeyPressedMessage, kFirstHotkeyBindingId, kGeneration};

    std::unique_ptr<XClient> client_;
    RecordingPoster poster_;
    std::unique_ptr<X11HotkeyPlatform> platform_;
    std::unique_ptr<HotkeyHookRunner> runner_;
    std::unique_ptr<QLineEdit> field_;
    KeypadPlusCounter counter_;

private slots:
    void initTestCase() {
        client_ = std::make_unique<XClient>();
        platform_ = std::make_unique<X11HotkeyPlatform>(poster_);
        runner_ = std::make_unique<HotkeyHookRunner>(*platform_);
        field_ = std::make_unique<QLineEdit>();
        field_->installEventFilter(&counter_);
        field_->resize(300, 40);
        field_->show();
        field_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(field_.get()));
        QTRY_VERIFY(field_->hasFocus());
    }

    void init() {
        runner_->stop();
        field_->clear();
        counter_.presses = 0;
        poster_.take();
        runner_->exchangeLastError();
    }

    void keypadPlusIsPostedOnceAndWithheldWhileScrollLockIsOn() {
        QVERIFY(client_->setScrollLock(true));
        QVERIFY(startPlusAndMinus().installed);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("KP_Add")}));
        QTRY_COMPARE_WITH_TIMEOUT(poster_.count(), 1, 5000);
        QTest::qWait(300);
        QCOMPARE(poster_.take(), std::vector<Posted>{pressedPlus});
        QCOMPARE(field_->text(), QString());
        QCOMPARE(counter_.presses, 0);
    }

    void aHeldKeyIsPostedOnce() {
        // The server repeats a held key: with the gate closed the field gets several.
        QVERIFY(client_->setScrollLock(false));
        QVERIFY(startPlusAndMinus().installed);
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("KP_Add")}));
        QTest::qWait(1200);
        QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("KP_Add")}));
        QTRY_VERIFY_WITH_TIMEOUT(field_->text().size() > 2, 5000);
        QTest::qWait(300);  // the last repeats still on their way to the field
        QCOMPARE(poster_.count(), 0);

        runner_->stop();
        field_->clear();
        QVERIFY(client_->setScrollLock(true));
        QVERIFY(startPlusAndMinus().installed);
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("KP_Add")}));
        QTest::qWait(1200);  // past the server's repeat delay
        QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("KP_Add")}));
        QTest::qWait(300);
        QCOMPARE(poster_.take(), std::vector<Posted>{pressedPlus});
        QCOMPARE(field_->text(), QString());
    }

    void aChordWithCtrlReachesTheWindow() {
        QVERIFY(client_->setScrollLock(true));
        QVERIFY(startPlusAndMinus().installed);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+KP_Add")}));
        QTRY_COMPARE_WITH_TIMEOUT(counter_.presses, 1, 5000);
        QTest::qWait(200);
        QCOMPARE(poster_.count(), 0);
    }

    void keypadPlusIsTypedOnceScrollLockGoesOff() {
        QVERIFY(client_->setScrollLock(true));
        QVERIFY(startPlusAndMinus().installed);
        QVERIFY(client_->setScrollLock(false));
        QTest::qWait(200);  // the thread follows the indicator's notification
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("KP_Add")}));
        QTRY_COMPARE_WITH_TIMEOUT(field_->text(), QStringLiteral("+"), 5000);
        // And it takes the key again once the indicator is back on.
        QVERIFY(client_->setScrollLock(true));
        QTest::qWait(200);
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("KP_Add")}));
        QTRY_COMPARE_WITH_TIMEOUT(poster_.count(), 1, 5000);
        QCOMPARE(field_->text(), QStringLiteral("+"));
    }

    void aKeyGrabbedByAnotherClientFailsTheStartWithAccessDenied() {
        QVERIFY(client_->setScrollLock(true));
        XClient other;
        const xcb_keycode_t keycode = other.keypadAdd();
        QVERIFY(keycode != 0);
        std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
            xcb_request_check(other.get(), xcb_grab_key_checked(other.get(), 1, other.root(), 0, keycode,
                                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
            &std::free);
        QVERIFY(!error);
        const HotkeyStartOutcome outcome = startPlusAndMinus();
        QVERIFY(!outcome.installed);
        QCOMPARE(outcome.code, kErrorAccessDenied);
        QCOMPARE(runner_->lastError(), kErrorAccessDenied);
        QCOMPARE(poster_.count(), 0);
    }

    void withoutADisplayTheStartFailsWithInvalidHandle() {
        X11HotkeyPlatform nowhere(poster_, ":4095");
        HotkeyHookRunner runner(nowhere);
        const HotkeyStartOutcome outcome =
            runner.start(activateBindings({{"primary_call_control", HotkeyKeyIndex::numpadAdd, 0}}), 1);
        QVERIFY(!outcome.installed);
        QCOMPARE(outcome.code, kErrorInvalidHandle);
    }

    void aLostConnectionIsReportedOnceAndEndsTheRun() {
        QProcess server;
        const QString display = startXvfb(server);
        QVERIFY(!display.isEmpty());
        X11HotkeyPlatform elsewhere(poster_, display.toStdString());
        HotkeyHookRunner runner(elsewhere);
        QVERIFY(runner.start(activateBindings({{"primary_call_control", HotkeyKeyIndex::numpadAdd, 0}}), 9)
                    .installed);
        server.kill();
        server.waitForFinished(5000);
        QTRY_VERIFY_WITH_TIMEOUT(!runner.installed(), 5000);
        QCOMPARE(poster_.take(), (std::vector<Posted>{{kHotkeyFailureMessage, kErrorGenFailure, 9}}));
        QCOMPARE(runner.lastError(), kErrorGenFailure);
    }

    void cleanupTestCase() {
        runner_.reset();
        field_.reset();
        client_->setScrollLock(false);
        client_.reset();
    }
};

}  // namespace vexo::hotkeys

int main(int argc, char **argv) {
    QProcess xvfb;
    const QString display = vexo::hotkeys::startXvfb(xvfb);
    if (display.isEmpty()) return 1;
    qputenv("DISPLAY", display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    int result = 0;
    {
        QApplication app(argc, argv);
        vexo::hotkeys::X11HotkeyGrabOnXvfb test;
        result = QTest::qExec(&test, argc, argv);
    }
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return result;
}

#include "x11_hotkey_platform_xvfb_test.moc"
