#pragma once

// invokeCallback() runs an owner's callback from a Qt event handler. An exception must not unwind
// through Qt's event dispatch (that is undefined behaviour), so it goes to the current scheduler's
// uncaught-error handler instead, where every other stray error of the program goes.
//
//     void mouseReleaseEvent(QMouseEvent *) override { invokeCallback(props_.onPressed); }

#include <QtGlobal>
#include <exception>
#include <functional>
#include <utility>

#include "platform/async/scheduler.h"

namespace vexo {

namespace detail {
void reportCallbackError(std::exception_ptr error) noexcept;
}

// An empty std::function is no callback: nothing runs.
template <class Callback, class... Args>
void invokeCallback(const Callback &callback, Args &&...args) noexcept {
    if constexpr (requires { static_cast<bool>(callback); }) {
        if (!static_cast<bool>(callback)) return;
    }
    try {
        std::invoke(callback, std::forward<Args>(args)...);
    } catch (...) {
        detail::reportCallbackError(std::current_exception());
    }
}

}  // namespace vexo
