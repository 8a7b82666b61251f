#pragma once

// OperatorHotkeyFocusListener: catches the operator's hotkeys while the application window has the
// keyboard focus, beside the desktop host's system-wide hook.
//   - Shows its child unchanged and fills itself with it.
//   - While shown it has one event filter on the application (installed at most once, removed on
//     hide and destruction) that matches key presses against the profile's chords: the keypad plus
//     and minus and the main equals and minus keys, by Qt's key with or without the keypad
//     modifier, or by the native scan code of the physical key. Auto-repeats are never matched, so
//     a held key fires once.
//   - A match is handed to the controller as a press from the window (focused), without waiting
//     for it, and consumed, so the focused control never sees it; its shortcut override is
//     accepted too, so that no shortcut takes the key first.
//   - setConfiguration() rebuilds the chords; the filter stays the one installed.
// Use it on the UI thread; the controller and the lock state must outlive it.
//
//     auto *listener = new OperatorHotkeyFocusListener(controller, locks, OperatorHotkeyPlatform::windows,
//                                                      profile, configuration.enabled(), workspace);

#include <QWidget>
#include <memory>

#include "platform/os/keyboard_lock_state.h"
#include "vexo_operator_hotkeys/application/operator_hotkey_controller.h"
#include "vexo_operator_hotkeys/presentation/operator_hotkey_focused_chord_resolver.h"

class QKeyEvent;

namespace vexo {

// The physical key of a key event, by Qt's key and keypad modifier or by the native scan code.
std::optional<OperatorHotkeyKey> operatorHotkeyKeyOf(const QKeyEvent &event);

class OperatorHotkeyFocusListener : public QWidget {
public:
    OperatorHotkeyFocusListener(std::shared_ptr<OperatorHotkeyController> controller,
                                std::shared_ptr<const KeyboardLockState> locks,
                                OperatorHotkeyPlatform platform, OperatorHotkeyPlatformProfile profile,
                                bool enabled, QWidget *child, QWidget *parent = nullptr);
    ~OperatorHotkeyFocusListener() override;

    void setConfiguration(OperatorHotkeyPlatform platform, OperatorHotkeyPlatformProfile profile,
                          bool enabled);

    QWidget *child() const { return child_; }
    const OperatorHotkeyFocusedChordResolver &resolver() const { return resolver_; }
    bool isFilterInstalled() const { return filterInstalled_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void installFilter();
    void removeFilter();
    std::optional<OperatorHotkeyAction> match(const QKeyEvent &event) const;

    std::shared_ptr<OperatorHotkeyController> controller_;
    std::shared_ptr<const KeyboardLockState> locks_;
    OperatorHotkeyPlatform platform_;
    OperatorHotkeyPlatformProfile profile_;
    bool enabled_;
    OperatorHotkeyFocusedChordResolver resolver_;
    QWidget *child_;
    bool filterInstalled_ = false;
};

}  // namespace vexo
