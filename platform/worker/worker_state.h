#pragma once

// Internals shared by receive_port.cpp and worker.cpp; not for use outside this package.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/async/scheduler.h"
#include "platform/worker/receive_port.h"
#include "platform/worker/worker.h"

namespace vexo::worker::detail {

struct WorkerState;

// The worker whose code runs on this thread right now, or null on a spawner's side.
WorkerState *currentWorker();

class CurrentWorkerScope {
public:
    explicit CurrentWorkerScope(WorkerState *worker);
    ~CurrentWorkerScope();
    CurrentWorkerScope(const CurrentWorkerScope &) = delete;
    CurrentWorkerScope &operator=(const CurrentWorkerScope &) = delete;

private:
    WorkerState *previous_;
};

class ReceiveEndpoint final : public value::PortEndpoint,
                              public std::enable_shared_from_this<ReceiveEndpoint> {
public:
    ReceiveEndpoint(async::Scheduler &scheduler, std::shared_ptr<WorkerState> owner,
                    ReceivePortBound bound = {});

    void deliver(value::Value message) override { enqueue(std::move(message), nullptr); }
    // `origin`: the worker that sent it, whose kill withdraws it.
    void enqueue(value::Value message, std::shared_ptr<WorkerState> origin);

    void listen(ReceivePort::Listener listener);
    // On the port's own thread: no more deliveries, and the listener is released.
    void close();
    // Any thread: no more deliveries; the listener is kept until releaseListener() on the port's thread.
    void markClosed();
    void releaseListener();
    bool isClosed() const;

private:
    struct Item {
        value::Value message;
        std::shared_ptr<WorkerState> origin;
    };
    void deliverNext();
    bool closeLocked();
    void overflow();

    mutable std::mutex mutex_;
    std::deque<Item> queue_;
    std::shared_ptr<ReceivePort::Listener> listener_;
    bool closed_ = false;
    bool overflowed_ = false;  // past the bound: dropping everything until the port closes
    std::size_t capacity_ = 0;
    std::shared_ptr<async::UniqueFunction<void()>> onOverflow_;
    std::shared_ptr<async::detail::SchedulerLink> link_;
    std::shared_ptr<WorkerState> owner_;
};

// A port as a worker holds it: sends through it are tagged as coming from that worker.
class ForwardingEndpoint final : public value::PortEndpoint {
public:
    ForwardingEndpoint(std::shared_ptr<value::PortEndpoint> target, std::shared_ptr<WorkerState> origin);
    void deliver(value::Value message) override;
    const std::shared_ptr<value::PortEndpoint> &target() const { return target_; }

private:
    std::shared_ptr<value::PortEndpoint> target_;
    std::shared_ptr<WorkerState> origin_;
};

// Sends `message` to `port` as coming from `origin` (null: from no worker).
void sendFrom(const SendPort &port, value::Value message, const std::shared_ptr<WorkerState> &origin);

// The ports inside `message` as `receiver` must hold them (bound to it; null: plain ports).
value::Value adoptPorts(const value::Value &message, const std::shared_ptr<WorkerState> &receiver);

struct WorkerState : std::enable_shared_from_this<WorkerState> {
    QString debugName;
    SpawnOptions options;
    std::atomic<bool> killed{false};
    bool onThread = false;  // spawn(), as opposed to spawnOn()

    // Set before the entry runs; the scheduler pointer is for the worker's own thread only.
    async::Scheduler *scheduler = nullptr;
    std::shared_ptr<async::detail::SchedulerLink> link;

    std::mutex mutex;
    std::vector<std::weak_ptr<ReceiveEndpoint>> ports;  // guarded by mutex
    int openPorts = 0;                                  // guarded by mutex
    std::function<void()> stopLoop;                     // guarded by mutex; thread workers only
    bool ended = false;                                 // guarded by mutex
    bool finished = false;                              // guarded by mutex: the thread is done
    std::condition_variable finishedChanged;

    void portOpened(const std::shared_ptr<ReceiveEndpoint> &port);
    void portClosed();
    // On the worker's thread.
    void runEntry(WorkerEntry &entry, const value::Value &startMessage);
    void fail(const async::AsyncError &error);
    void endIfIdle();
    void end();
    // Any thread.
    void kill();
    void releaseListeners();
    bool hasEnded();
};

}  // namespace vexo::worker::detail
