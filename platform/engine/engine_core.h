#pragma once

// Internals of engine.cpp and binary_messenger.cpp; not for use outside this package.

#include <QHash>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/scheduler_affinity.h"
#include "platform/engine/binary_messenger.h"
#include "platform/engine/engine.h"

namespace vexo::engine {

struct BinaryReply::State {
    std::shared_ptr<async::detail::SchedulerLink> link;
    std::optional<async::Completer<std::optional<QByteArray>>> completer;  // only on the engine's thread
    std::atomic<bool> answered{false};
};

namespace detail {

enum class Side { application = 0, platform = 1 };

class EngineCore : public std::enable_shared_from_this<EngineCore> {
public:
    explicit EngineCore(async::Scheduler &scheduler);

    async::Scheduler &scheduler() const { return *scheduler_; }
    BinaryMessenger &messenger(Side side) { return side == Side::application ? *application_ : *platform_; }

    async::Future<std::optional<QByteArray>> send(Side from, const QString &channel, QByteArray message);
    void setHandler(Side side, const QString &channel, BinaryMessageHandler handler);
    bool post(async::Callback task);
    void addPlugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }
    void shutdown();

private:
    void dispatch(Side to, const QString &channel, const QByteArray &message,
                  async::Completer<std::optional<QByteArray>> completer);

    async::SchedulerAffinity affinity_;
    async::Scheduler *scheduler_;
    std::shared_ptr<async::detail::SchedulerLink> link_;
    std::unique_ptr<BinaryMessenger> application_;
    std::unique_ptr<BinaryMessenger> platform_;
    QHash<QString, std::shared_ptr<BinaryMessageHandler>> handlers_[2];
    std::vector<std::unique_ptr<Plugin>> plugins_;
    std::atomic<bool> alive_{true};  // written on the engine's thread, read by posters anywhere
};

}  // namespace detail
}  // namespace vexo::engine
