#include "platform/worker/receive_port.h"

#include "platform/errors/assert.h"
#include "platform/worker/worker_state.h"

namespace vexo::worker {

namespace detail {

ReceiveEndpoint::ReceiveEndpoint(async::Scheduler &scheduler, std::shared_ptr<WorkerState> owner,
                                 ReceivePortBound bound)
    : capacity_(bound.capacity),
      onOverflow_(bound.onOverflow
                      ? std::make_shared<async::UniqueFunction<void()>>(std::move(bound.onOverflow))
                      : nullptr),
      link_(scheduler.link()),
      owner_(std::move(owner)) {}

void ReceiveEndpoint::enqueue(value::Value message, std::shared_ptr<WorkerState> origin) {
    {
        std::lock_guard lock(mutex_);
        if (closed_ || overflowed_) return;
        if (capacity_ > 0 && queue_.size() >= capacity_) {
            // Closed on the port's own thread, where its owner's bookkeeping lives.
            overflowed_ = true;
            queue_.clear();
            link_->post([self = shared_from_this()] { self->overflow(); });
            return;
        }
        queue_.push_back({std::move(message), std::move(origin)});
        if (!listener_) return;
    }
    link_->post([self = shared_from_this()] { self->deliverNext(); });
}

void ReceiveEndpoint::overflow() {
    std::shared_ptr<async::UniqueFunction<void()>> handler;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        handler = std::move(onOverflow_);
    }
    close();
    if (handler && *handler) (*handler)();
}

void ReceiveEndpoint::listen(ReceivePort::Listener listener) {
    std::size_t waiting;
    {
        std::lock_guard lock(mutex_);
        VEXO_ASSERT(!listener_, return );
        if (closed_) return;
        listener_ = std::make_shared<ReceivePort::Listener>(std::move(listener));
        waiting = queue_.size();
    }
    // One task per message, each taking the oldest: the order stays that of sending.
    for (std::size_t i = 0; i < waiting; ++i)
        link_->post([self = shared_from_this()] { self->deliverNext(); });
}

void ReceiveEndpoint::deliverNext() {
    Item item;
    std::shared_ptr<ReceivePort::Listener> listener;
    {
        std::lock_guard lock(mutex_);
        if (closed_ || queue_.empty()) return;
        item = std::move(queue_.front());
        queue_.pop_front();
        listener = listener_;
    }
    if (item.origin && item.origin->killed) return;
    if (!owner_) {
        (*listener)(adoptPorts(item.message, nullptr));
        return;
    }
    if (owner_->killed || owner_->hasEnded()) return;
    CurrentWorkerScope scope(owner_.get());
    try {
        (*listener)(adoptPorts(item.message, owner_));
    } catch (...) {
        const auto error = std::current_exception();
        owner_->fail({error, async::stackTraceOf(error)});
    }
}

bool ReceiveEndpoint::closeLocked() {
    if (closed_) return false;
    closed_ = true;
    queue_.clear();
    return true;
}

void ReceiveEndpoint::close() {
    std::shared_ptr<ReceivePort::Listener> listener;
    bool closedNow;
    {
        std::lock_guard lock(mutex_);
        closedNow = closeLocked();
        listener = std::move(listener_);
    }
    // The listener may be running right now (a port closed from its own listener): it stays alive
    // in deliverNext() until it returns.
    listener.reset();
    if (closedNow && owner_) owner_->portClosed();
}

void ReceiveEndpoint::markClosed() {
    std::lock_guard lock(mutex_);
    closeLocked();
}

void ReceiveEndpoint::releaseListener() {
    std::shared_ptr<ReceivePort::Listener> listener;
    {
        std::lock_guard lock(mutex_);
        listener = std::move(listener_);
    }
}

bool ReceiveEndpoint::isClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

ForwardingEndpoint::ForwardingEndpoint(std::shared_ptr<value::PortEndpoint> target,
                                       std::shared_ptr<WorkerState> origin)
    : PortEndpoint(target->id()), target_(std::move(target)), origin_(std::move(origin)) {}

void ForwardingEndpoint::deliver(value::Value message) {
    if (origin_->killed) return;
    if (auto *receiver = dynamic_cast<ReceiveEndpoint *>(target_.get())) {
        receiver->enqueue(std::move(message), origin_);
    } else {
        target_->deliver(std::move(message));
    }
}

void sendFrom(const SendPort &port, value::Value message, const std::shared_ptr<WorkerState> &origin) {
    std::shared_ptr<value::PortEndpoint> target = port.endpoint();
    if (auto *forwarding = dynamic_cast<ForwardingEndpoint *>(target.get())) target = forwarding->target();
    if (auto *receiver = dynamic_cast<ReceiveEndpoint *>(target.get())) {
        receiver->enqueue(std::move(message), origin);
    } else {
        target->deliver(std::move(message));
    }
}

namespace {

// Null when nothing inside needs to change, so that port-free messages are not copied.
std::optional<value::Value> rebind(const value::Value &message,
                                   const std::shared_ptr<WorkerState> &receiver) {
    using value::Value;
    switch (message.kind()) {
        case Value::Kind::port: {
            std::shared_ptr<value::PortEndpoint> target = message.asPort().endpoint();
            auto *forwarding = dynamic_cast<ForwardingEndpoint *>(target.get());
            if (forwarding) target = forwarding->target();
            // The value is built inside the optional: moved in from a temporary, GCC 12 with the
            // sanitizers at -O2 reports a maybe-uninitialised read of the variant it holds.
            if (!receiver) {
                if (!forwarding) return std::nullopt;
                return std::optional<Value>(std::in_place, value::PortHandle(target));
            }
            return std::optional<Value>(
                std::in_place, value::PortHandle(std::make_shared<ForwardingEndpoint>(target, receiver)));
        }
        case Value::Kind::list: {
            const auto &elements = message.asList();
            std::vector<Value> changed;
            for (std::size_t i = 0; i < elements.size(); ++i) {
                auto replacement = rebind(elements[i], receiver);
                if (!replacement && changed.empty()) continue;
                if (changed.empty())
                    changed.assign(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(i));
                changed.push_back(replacement ? std::move(*replacement) : elements[i]);
            }
            if (changed.empty()) return std::nullopt;
            return Value::list(std::move(changed));
        }
        case Value::Kind::map: {
            const auto &entries = message.asMap().entries();
            std::vector<std::pair<QString, Value>> changed;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                auto replacement = rebind(entries[i].second, receiver);
                if (!replacement && changed.empty()) continue;
                if (changed.empty())
                    changed.assign(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(i));
                changed.emplace_back(entries[i].first,
                                     replacement ? std::move(*replacement) : entries[i].second);
            }
            if (changed.empty()) return std::nullopt;
            return Value::map(std::move(changed));
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

value::Value adoptPorts(const value::Value &message, const std::shared_ptr<WorkerState> &receiver) {
    auto rebound = rebind(message, receiver);
    return rebound ? std::move(*rebound) : message;
}

}  // namespace detail

ReceivePort::ReceivePort() {
    detail::WorkerState *worker = detail::currentWorker();
    std::shared_ptr<detail::WorkerState> owner = worker ? worker->shared_from_this() : nullptr;
    endpoint_ = std::make_shared<detail::ReceiveEndpoint>(async::Scheduler::current(), owner);
    if (owner) owner->portOpened(endpoint_);
}

ReceivePort::ReceivePort(ReceivePortBound bound) {
    VEXO_ASSERT(bound.capacity > 0, bound.capacity = 1);
    detail::WorkerState *worker = detail::currentWorker();
    std::shared_ptr<detail::WorkerState> owner = worker ? worker->shared_from_this() : nullptr;
    endpoint_ =
        std::make_shared<detail::ReceiveEndpoint>(async::Scheduler::current(), owner, std::move(bound));
    if (owner) owner->portOpened(endpoint_);
}

ReceivePort::ReceivePort(ReceivePort &&) noexcept = default;

ReceivePort &ReceivePort::operator=(ReceivePort &&other) noexcept {
    if (this != &other) {
        close();
        endpoint_ = std::move(other.endpoint_);
    }
    return *this;
}

ReceivePort::~ReceivePort() {
    close();
}

SendPort ReceivePort::sendPort() const {
    VEXO_ASSERT(endpoint_, std::terminate());
    return SendPort(endpoint_);
}

void ReceivePort::listen(Listener listener) {
    VEXO_ASSERT(endpoint_, return );
    endpoint_->listen(std::move(listener));
}

void ReceivePort::close() {
    if (endpoint_) endpoint_->close();
}

bool ReceivePort::isClosed() const {
    return !endpoint_ || endpoint_->isClosed();
}

}  // namespace vexo::worker
