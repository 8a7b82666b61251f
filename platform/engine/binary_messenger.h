#pragma once

// BinaryMessenger: named channels carrying bytes between the application and the host's native code
// (plugins), both served by one engine (engine.h). Guarantees:
//   - a message is handed to the handler of its channel on the other side as a task of its own on
//     the engine's scheduler (the UI thread), in the order sent; the reply comes back the same way;
//   - a send to a channel without a handler resolves with std::nullopt, "no handler", which is not
//     a reply (method_channel.h turns it into MissingPluginException);
//   - a handler answers through its BinaryReply once, at once or later, from any thread; a reply
//     dropped unanswered leaves the send unresolved for good (what waits on it is released);
//   - send() and setMessageHandler() are for the engine's thread.
//
//     messenger.setMessageHandler("kordel/operator_hotkeys", [](const QByteArray &message, BinaryReply reply)
//     {
//         reply.send(handle(message));
//     });
//     std::optional<QByteArray> answer = co_await messenger.send("vexo_notifications/window", bytes);

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/unique_function.h"

namespace vexo::engine {

class BinaryReply {
public:
    struct State;
    explicit BinaryReply(std::shared_ptr<State> state) : state_(std::move(state)) {}
    BinaryReply(BinaryReply &&) noexcept = default;
    BinaryReply &operator=(BinaryReply &&other) noexcept;
    BinaryReply(const BinaryReply &) = delete;
    BinaryReply &operator=(const BinaryReply &) = delete;
    ~BinaryReply();

    // Once; any thread.
    void send(QByteArray reply);
    bool isAnswered() const;

private:
    void release();
    std::shared_ptr<State> state_;
};

using BinaryMessageHandler = async::UniqueFunction<void(const QByteArray &message, BinaryReply reply)>;

class BinaryMessenger {
public:
    virtual ~BinaryMessenger() = default;

    // The handler's reply, or std::nullopt when the channel has no handler.
    virtual async::Future<std::optional<QByteArray>> send(const QString &channel, QByteArray message) = 0;
    // Replaces the channel's handler on this side; nullptr clears it.
    virtual void setMessageHandler(const QString &channel, BinaryMessageHandler handler) = 0;
};

}  // namespace vexo::engine
