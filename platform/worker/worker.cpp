#include "platform/worker/worker.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <thread>

#include "platform/async/asio_scheduler.h"
#include "platform/errors/errors.h"
#include "platform/worker/worker_state.h"

namespace vexo::worker {

namespace detail {

namespace {
thread_local WorkerState *current = nullptr;
}

WorkerState *currentWorker() {
    return current;
}

CurrentWorkerScope::CurrentWorkerScope(WorkerState *worker) : previous_(current) {
    current = worker;
}
CurrentWorkerScope::~CurrentWorkerScope() {
    current = previous_;
}

void WorkerState::portOpened(const std::shared_ptr<ReceiveEndpoint> &port) {
    std::lock_guard lock(mutex);
    std::erase_if(ports, [](const std::weak_ptr<ReceiveEndpoint> &p) { return p.expired(); });
    ports.push_back(port);
    ++openPorts;
}

void WorkerState::portClosed() {
    bool idle;
    {
        std::lock_guard lock(mutex);
        idle = --openPorts == 0 && !ended;
    }
    // Ending waits for the current task, so that what it does after closing (sending a last
    // message, say) still happens as part of the worker's life.
    if (idle) link->post([self = shared_from_this()] { self->endIfIdle(); });
}

void WorkerState::runEntry(WorkerEntry &entry, const value::Value &startMessage) {
    if (killed || hasEnded()) return;
    CurrentWorkerScope scope(this);
    try {
        entry(adoptPorts(startMessage, shared_from_this()));
    } catch (...) {
        const auto error = std::current_exception();
        fail({error, async::stackTraceOf(error)});
        return;
    }
    endIfIdle();
}

void WorkerState::fail(const async::AsyncError &error) {
    if (killed || hasEnded()) return;
    if (options.onError) {
        sendFrom(*options.onError, value::Value::list({async::errorText(error.exception), error.stackTrace}),
                 shared_from_this());
    }
    end();
}

void WorkerState::endIfIdle() {
    bool idle;
    {
        std::lock_guard lock(mutex);
        idle = openPorts == 0 && !ended;
    }
    if (idle) end();
}

void WorkerState::end() {
    std::vector<std::weak_ptr<ReceiveEndpoint>> open;
    std::function<void()> stop;
    {
        std::lock_guard lock(mutex);
        if (ended || killed) return;
        ended = true;
        open = ports;
        stop = stopLoop;
    }
    for (const auto &weak : open) {
        if (auto port = weak.lock()) port->close();
    }
    if (options.onExit) sendFrom(*options.onExit, options.exitMessage, shared_from_this());
    if (stop) stop();
}

void WorkerState::kill() {
    if (killed.exchange(true)) return;
    std::vector<std::weak_ptr<ReceiveEndpoint>> open;
    bool releaseHere = false;
    {
        std::lock_guard lock(mutex);
        open = ports;
        if (stopLoop) {
            stopLoop();  // the thread releases its listeners once its loop has stopped
        } else if (!onThread && async::Scheduler::currentOrNull() == scheduler) {
            releaseHere = true;
        } else if (link) {
            // Listeners go on the thread of the scheduler they ran on.
            link->post([self = shared_from_this()] { self->releaseListeners(); });
        }
    }
    for (const auto &weak : open) {
        if (auto port = weak.lock()) port->markClosed();
    }
    if (releaseHere) releaseListeners();
}

void WorkerState::releaseListeners() {
    std::vector<std::weak_ptr<ReceiveEndpoint>> open;
    {
        std::lock_guard lock(mutex);
        open = ports;
    }
    for (const auto &weak : open) {
        if (auto port = weak.lock()) port->releaseListener();
    }
}

bool WorkerState::hasEnded() {
    std::lock_guard lock(mutex);
    return ended;
}

}  // namespace detail

namespace {

std::shared_ptr<detail::WorkerState> newState(QString debugName, SpawnOptions options) {
    auto state = std::make_shared<detail::WorkerState>();
    state->debugName = std::move(debugName);
    state->options = std::move(options);
    return state;
}

void runThread(const std::shared_ptr<detail::WorkerState> &state, WorkerEntry entry,
               value::Value startMessage) {
    {
        boost::asio::io_context context;
        async::AsioScheduler scheduler(context);
        // The loop runs while the worker lives, not while asio has work: ports are not asio work.
        auto keepRunning = boost::asio::make_work_guard(context);
        detail::CurrentWorkerScope scope(state.get());
        bool killed;
        {
            std::lock_guard lock(state->mutex);
            state->scheduler = &scheduler;
            state->link = scheduler.link();
            state->stopLoop = [&context] { context.stop(); };
            killed = state->killed;
        }
        if (!killed) {
            scheduler.setUncaughtErrorHandler(
                [raw = state.get()](const async::AsyncError &error) { raw->fail(error); });
            scheduler.post([&] { state->runEntry(entry, startMessage); });
            // A handler that the worker's code gave the context directly (a socket's, say) throws out
            // of run(); that is the worker's uncaught error too, not the end of the process. fail()
            // stops the loop, so the next run() returns at once.
            for (bool running = true; running;) {
                try {
                    scheduler.run();
                    running = false;
                } catch (...) {
                    const auto error = std::current_exception();
                    state->fail({error, async::stackTraceOf(error)});
                }
            }
        }
        {
            std::lock_guard lock(state->mutex);
            state->stopLoop = nullptr;
            state->scheduler = nullptr;
        }
        // What the worker's code left behind goes here, on its own thread.
        state->releaseListeners();
        entry = nullptr;
        startMessage = value::Value();
    }
    std::lock_guard lock(state->mutex);
    state->finished = true;
    state->finishedChanged.notify_all();
}

}  // namespace

Worker Worker::spawn(QString debugName, WorkerEntry entry, value::Value startMessage, SpawnOptions options) {
    auto state = newState(std::move(debugName), std::move(options));
    state->onThread = true;
    try {
        std::thread(runThread, state, std::move(entry), std::move(startMessage)).detach();
    } catch (const std::system_error &error) {
        throw StateError(QStringLiteral("Could not start worker %1: %2")
                             .arg(state->debugName, QString::fromLocal8Bit(error.what())));
    }
    return Worker(std::move(state));
}

Worker Worker::spawnOn(async::Scheduler &scheduler, QString debugName, WorkerEntry entry,
                       value::Value startMessage, SpawnOptions options) {
    auto state = newState(std::move(debugName), std::move(options));
    state->scheduler = &scheduler;
    state->link = scheduler.link();
    auto task =
        std::make_shared<std::pair<WorkerEntry, value::Value>>(std::move(entry), std::move(startMessage));
    scheduler.post([state, task] { state->runEntry(task->first, task->second); });
    return Worker(std::move(state));
}

const QString &Worker::debugName() const {
    return state_->debugName;
}

void Worker::kill() {
    state_->kill();
}

bool Worker::waitForEnd(std::chrono::milliseconds bound) const {
    std::unique_lock lock(state_->mutex);
    if (!state_->onThread) return state_->ended || state_->killed;
    return state_->finishedChanged.wait_for(lock, bound, [this] { return state_->finished; });
}

}  // namespace vexo::worker
