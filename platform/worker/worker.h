#pragma once

// Worker: a function running on a thread of its own with its own scheduler, reached only through
// ports (receive_port.h): the stand-in for an isolate. The thread runs a boost::asio::io_context
// under an async::AsioScheduler, so code in the worker reaches the context (for sockets) through
// static_cast<async::AsioScheduler &>(async::Scheduler::current()).context(). Guarantees:
//   - the entry runs on the worker's scheduler with the start message; ports inside any message a
//     worker receives are bound to that worker, so everything it sends is known to come from it;
//   - the worker lives while it has an open ReceivePort: when its last one closes (or the entry
//     returns without opening one) it ends by itself, and `onExit` receives `exitMessage`;
//   - an error that escapes the worker (thrown by the entry, a port listener, a task or timer on its
//     scheduler, a handler run straight on its io_context, or a failed future nobody observed) is
//     sent to `onError` as a list of two strings, the error text and the stack trace text; the
//     worker then ends as above;
//   - kill() returns at once on any thread, never waiting for the worker: its loop is told to stop,
//     its ports close, and nothing it sent that is not yet delivered, nor anything it sends later
//     (no error or exit report either), reaches anyone. A worker stuck inside a handler finishes that
//     handler on its own thread, unseen, and then ends;
//   - dropping the Worker handle does not end the worker.
// Like an isolate, a worker reaches the outside only through the ports it was given in messages
// (its start message included): an entry that captures a port of the spawner bypasses the above.
// Entries should be plain functions or capture-free lambdas.
// spawnOn() runs the same entry on a given scheduler instead, on the caller's thread: in tests, on
// the test's FakeScheduler, deterministically. There kill() also closes the worker's ports and drops
// what it sends, but timers it set on the shared scheduler still fire (their sends go nowhere).
//
//     ReceivePort events, errors, exits;
//     auto worker = Worker::spawn("vexo_sip_engine", sipEngineWorkerMain, events.sendPort(),
//                                 {.onError = errors.sendPort(), .onExit = exits.sendPort()});
//     worker.kill();

#include <QString>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/async/scheduler.h"
#include "platform/async/unique_function.h"
#include "platform/value/value.h"
#include "platform/worker/receive_port.h"

namespace vexo::worker {

namespace detail {
struct WorkerState;
}

struct SpawnOptions {
    std::optional<SendPort> onError = std::nullopt;
    std::optional<SendPort> onExit = std::nullopt;
    value::Value exitMessage = value::Value();
};

using WorkerEntry = async::UniqueFunction<void(const value::Value &startMessage)>;

class Worker {
public:
    // A new thread with its own event loop. Throws StateError when the thread cannot be started.
    static Worker spawn(QString debugName, WorkerEntry entry, value::Value startMessage,
                        SpawnOptions options = {});
    // The entry runs as a task on `scheduler` (the caller's thread).
    static Worker spawnOn(async::Scheduler &scheduler, QString debugName, WorkerEntry entry,
                          value::Value startMessage, SpawnOptions options = {});

    const QString &debugName() const;
    void kill();
    // True once the worker's thread has finished (at once for spawnOn workers that have ended or been
    // killed); waits at most `bound`. For tests and orderly shutdown, never on the UI thread.
    bool waitForEnd(std::chrono::milliseconds bound) const;

private:
    explicit Worker(std::shared_ptr<detail::WorkerState> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::WorkerState> state_;
};

}  // namespace vexo::worker
