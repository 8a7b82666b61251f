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

#include <memory>

#include "platform/async/unique_function.h"
#include "platform/value/value.h"

namespace vexo::worker {

using SendPort = value::PortHandle;

namespace detail {
class ReceiveEndpoint;
}

class ReceivePort {
public:
    using Listener = async::UniqueFunction<void(const value::Value &message)>;

    // On Scheduler::current().
    ReceivePort();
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
