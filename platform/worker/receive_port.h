#pragma once

// ReceivePort and SendPort: how workers and their spawner talk. A ReceivePort lives on the scheduler
// of the thread that made it; its SendPort (a value::PortHandle) may be copied anywhere, also inside
// messages, and used from any thread. Guarantees:
//   - messages are copied Values, delivered to the listener one per task on the port's scheduler, in
//     the order in which they were sent;
//   - messages that arrive before listen() wait in the port;
//   - after close() (or destruction) nothing more is delivered and sends are dropped quietly;
//   - a port made inside a worker belongs to it: the worker lives while it has an open port, and an
//     error thrown by the listener is the worker's uncaught error (platform/worker/worker.h).
// Outside a worker, an error thrown by the listener goes to the scheduler's uncaught-error handler.
//
//     ReceivePort commands;
//     commands.listen([](const value::Value &message) { handle(message); });
//     host.send(value::Value::map({{"type", "ready"}, {"commandPort", commands.sendPort()}}));
//
// A port fed by a party that may outrun its listener takes a bound: at most `capacity` messages
// wait in it. The message that would go past the bound closes the port instead (what waits is
// dropped, later sends are dropped quietly), and `onOverflow` runs once, as a task of its own.
//
//     ReceivePort events(ReceivePortBound{.capacity = 10'000, .onOverflow = [] { giveUp(); }});

#include <cstddef>
#include <memory>

#include "platform/async/unique_function.h"
#include "platform/value/value.h"

namespace vexo::worker {

using SendPort = value::PortHandle;

namespace detail {
class ReceiveEndpoint;
}

struct ReceivePortBound {
    std::size_t capacity = 0;  // messages waiting at once; at least 1
    async::UniqueFunction<void()> onOverflow;
};

class ReceivePort {
public:
    using Listener = async::UniqueFunction<void(const value::Value &message)>;

    // On Scheduler::current().
    ReceivePort();
    explicit ReceivePort(ReceivePortBound bound);
    ReceivePort(ReceivePort &&) noexcept;
    ReceivePort &operator=(ReceivePort &&other) noexcept;
    ReceivePort(const ReceivePort &) = delete;
    ReceivePort &operator=(const ReceivePort &) = delete;
    ~ReceivePort();

    SendPort sendPort() const;

    // At most once per port.
    void listen(Listener listener);
    void close();
    bool isClosed() const;

private:
    std::shared_ptr<detail::ReceiveEndpoint> endpoint_;
};

}  // namespace vexo::worker
