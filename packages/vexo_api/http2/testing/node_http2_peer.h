#pragma once

// One of the node HTTP/2 test peers (testing/connect-server/peers/http2_peer.mjs), started beside
// the test through testing_process, with the JSON events it has logged; and the wait that tests
// on the Qt loop use.
//
//     NodeHttp2Peer peer({"--mode", "refuse"});
//     ... request http://127.0.0.1:<peer.port()>/... ...
//     ASSERT_TRUE(runQtLoopUntil([&] { return peer.count("stream") == 1; }));

#include <QJsonObject>
#include <QStringList>
#include <chrono>
#include <functional>
#include <vector>

#include "testing/process/child_process.h"

namespace vexo::api::testing {

class NodeHttp2Peer {
public:
    // std::runtime_error with the peer's log when it does not start.
    explicit NodeHttp2Peer(QStringList arguments);
    int port() const { return port_; }
    std::vector<QJsonObject> events(const QString &name) const;
    int count(const QString &name) const { return static_cast<int>(events(name).size()); }

private:
    vexo::testing::ChildProcess process_;
    int port_ = 0;
};

// Runs the Qt event loop until `condition` holds or `bound` passes; returns the condition.
bool runQtLoopUntil(const std::function<bool()> &condition,
                    std::chrono::milliseconds bound = std::chrono::seconds(20));

}  // namespace vexo::api::testing
