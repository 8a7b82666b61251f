#include "platform/engine/engine.h"

#include "platform/engine/engine_core.h"
#include "platform/errors/assert.h"

namespace vexo::engine {

// --- replies ---------------------------------------------------------------------------------

BinaryReply &BinaryReply::operator=(BinaryReply &&other) noexcept {
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
    }
    return *this;
}

BinaryReply::~BinaryReply() {
    release();
}

void BinaryReply::send(QByteArray reply) {
    VEXO_ASSERT(state_ && !state_->answered.exchange(true), return );
    state_->link->post([state = state_, reply = std::move(reply)]() mutable {
        if (state->completer) state->completer->complete(std::optional<QByteArray>(std::move(reply)));
        state->completer.reset();
    });
}

bool BinaryReply::isAnswered() const {
    return !state_ || state_->answered;
}

// An unanswered reply may be dropped on any thread; its completer must die on the engine's.
void BinaryReply::release() {
    if (!state_) return;
    if (!state_->answered) state_->link->post([state = state_] { state->completer.reset(); });
    state_.reset();
}

namespace detail {

namespace {

class SideMessenger final : public BinaryMessenger {
public:
    SideMessenger(EngineCore &core, Side side) : core_(core), side_(side) {}
    async::Future<std::optional<QByteArray>> send(const QString &channel, QByteArray message) override {
        return core_.send(side_, channel, std::move(message));
    }
    void setMessageHandler(const QString &channel, BinaryMessageHandler handler) override {
        core_.setHandler(side_, channel, std::move(handler));
    }

private:
    EngineCore &core_;
    Side side_;
};

}  // namespace

EngineCore::EngineCore(async::Scheduler &scheduler)
    : scheduler_(&scheduler),
      link_(scheduler.link()),
      application_(std::make_unique<SideMessenger>(*this, Side::application)),
      platform_(std::make_unique<SideMessenger>(*this, Side::platform)) {}

async::Future<std::optional<QByteArray>> EngineCore::send(Side from, const QString &channel,
                                                          QByteArray message) {
    VEXO_ASSERT_ON_SCHEDULER(affinity_);
    async::Completer<std::optional<QByteArray>> completer(*scheduler_);
    auto future = completer.future();
    const Side to = from == Side::application ? Side::platform : Side::application;
    post([self = shared_from_this(), to, channel, message = std::move(message),
          completer = std::move(completer)]() mutable {
        self->dispatch(to, channel, message, std::move(completer));
    });
    return future;
}

void EngineCore::dispatch(Side to, const QString &channel, const QByteArray &message,
                          async::Completer<std::optional<QByteArray>> completer) {
    const auto found = handlers_[static_cast<int>(to)].constFind(channel);
    if (found == handlers_[static_cast<int>(to)].constEnd()) {
        completer.complete(std::nullopt);
        return;
    }
    // Held here: the handler may replace or clear itself while it runs.
    const std::shared_ptr<BinaryMessageHandler> handler = found.value();
    auto state = std::make_shared<BinaryReply::State>();
    state->link = link_;
    state->completer.emplace(std::move(completer));
    (*handler)(message, BinaryReply(std::move(state)));
}

void EngineCore::setHandler(Side side, const QString &channel, BinaryMessageHandler handler) {
    VEXO_ASSERT_ON_SCHEDULER(affinity_);
    auto &handlers = handlers_[static_cast<int>(side)];
    if (!handler || !alive_) {
        handlers.remove(channel);
    } else {
        handlers.insert(channel, std::make_shared<BinaryMessageHandler>(std::move(handler)));
    }
}

bool EngineCore::post(async::Callback task) {
    if (!alive_) return false;
    return link_->post([self = shared_from_this(), task = std::move(task)]() mutable {
        if (self->alive_) task();
    });
}

void EngineCore::shutdown() {
    // Plugins first, newest first: their destructors may still clear their handlers.
    while (!plugins_.empty()) {
        std::unique_ptr<Plugin> plugin = std::move(plugins_.back());
        plugins_.pop_back();
        plugin.reset();
    }
    alive_ = false;
    for (auto &handlers : handlers_) {
        auto released = std::move(handlers);
        handlers.clear();
    }
}

}  // namespace detail

// --- engine ----------------------------------------------------------------------------------

bool TaskPoster::post(async::Callback task) const {
    return core_->post(std::move(task));
}

BinaryMessenger &PluginRegistrar::messenger() const {
    return core_->messenger(detail::Side::platform);
}

async::Scheduler &PluginRegistrar::scheduler() const {
    return core_->scheduler();
}

void PluginRegistrar::addPlugin(std::unique_ptr<Plugin> plugin) {
    core_->addPlugin(std::move(plugin));
}

Engine::Engine(async::Scheduler &scheduler)
    : core_(std::make_shared<detail::EngineCore>(scheduler)), registrar_(core_) {}

Engine::~Engine() {
    core_->shutdown();
}

BinaryMessenger &Engine::messenger() const {
    return core_->messenger(detail::Side::application);
}

async::Scheduler &Engine::scheduler() const {
    return core_->scheduler();
}

}  // namespace vexo::engine
