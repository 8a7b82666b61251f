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

    // Names the port: unique in the process, shared by endpoints that stand for the same port.
    quint64 id() const { return id_; }

protected:
    // An endpoint that stands for another one (one that forwards to it) shares its id.
    explicit PortEndpoint(quint64 sameIdAs) : id_(sameIdAs) {}

private:
    quint64 id_;
};

class PortHandle {
public:
    explicit PortHandle(std::shared_ptr<PortEndpoint> endpoint);

    void send(Value message) const;

    quint64 id() const { return endpoint_->id(); }
    const std::shared_ptr<PortEndpoint> &endpoint() const { return endpoint_; }

    // Handles of the same port are equal, also when one of them forwards through another endpoint.
    friend bool operator==(const PortHandle &a, const PortHandle &b) { return a.id() == b.id(); }

private:
    std::shared_ptr<PortEndpoint> endpoint_;
};

}  // namespace vexo::value
