#pragma once

// invokeCallback() runs an owner's callback from a Qt event handler. An exception must not unwind
// through Qt's event dispatch (that is undefined behaviour), so it goes to the current scheduler's
// uncaught-error handler instead, where every other stray error of the program goes. A copyable
// callback runs as a copy: the owner may replace the control's props (and so the callback) or
// delete the control from inside it.
//
//     void mouseReleaseEvent(QMouseEvent *) override { invokeCallback(props_.onPressed); }

#include <QtGlobal>
#include <exception>
#include <functional>
#include <type_traits>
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
        if constexpr (std::is_copy_constructible_v<Callback>) {
            const Callback running = callback;
            std::invoke(running, std::forward<Args>(args)...);
        } else {
            std::invoke(callback, std::forward<Args>(args)...);
        }
    } catch (...) {
        detail::reportCallbackError(std::current_exception());
    }
}

}  // namespace vexo
