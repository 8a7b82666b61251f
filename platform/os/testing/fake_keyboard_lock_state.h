#pragma once

// FakeKeyboardLockState: lock states a test sets.
//
//     FakeKeyboardLockState locks;
//     locks.scrollLock = true;

#include "platform/os/keyboard_lock_state.h"

namespace vexo {

class FakeKeyboardLockState final : public KeyboardLockState {
public:
    bool scrollLock = false;

    bool scrollLockOn() const override { return scrollLock; }
};

}  // namespace vexo
