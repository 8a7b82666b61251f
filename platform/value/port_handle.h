#pragma once

// PortHandle: the sending end of a port as it travels inside a Value. A handle is a cheap shared
// reference; copies name the same port and compare equal. Sending is thread-safe and never blocks;
// once the receiving side has closed, sent messages are dropped. What a receiver does with a message
// (queue it, deliver it on its scheduler in the order sent) is up to the PortEndpoint that
// platform/worker implements, so this package does not depend on it.
//
//     value::PortHandle reply = message.find("replyTo")->asPort();
//     reply.send(value::Value::map({{"type", "pong"}}));
//     ASSERT_EQ(reply, Value(reply).asPort());

#include <QtGlobal>
#include <memory>

namespace vexo::value {

class Value;

// The receiving side of a port. Implementations must accept deliver() from any thread.
class PortEndpoint {
public:
    PortEndpoint();
    virtual ~PortEndpoint();
    PortEndpoint(const PortEndpoint &) = delete;
    PortEndpoint &operator=(const PortEndpoint &) = delete;

    virtual void deliver(Value message) = 0;

    // Unique in the process, for debug texts.
    quint64 id() const { return id_; }

private:
    quint64 id_;
};

class PortHandle {
public:
    explicit PortHandle(std::shared_ptr<PortEndpoint> endpoint);

    void send(Value message) const;

    quint64 id() const { return endpoint_->id(); }
    const std::shared_ptr<PortEndpoint> &endpoint() const { return endpoint_; }

    friend bool operator==(const PortHandle &a, const PortHandle &b) { return a.endpoint_ == b.endpoint_; }

private:
    std::shared_ptr<PortEndpoint> endpoint_;
};

}  // namespace vexo::value
