#pragma once

// The SIP worker's event loop as the tests and benchmarks against a real Kamailio run it: an Asio
// context whose scheduler is current while the loop lives (as on the worker's thread), the calling
// scheduler over it, the Beast WebSocket client, and transports made on them with the key log off.
// `trust` points SSL_CERT_FILE at a file; the loop puts back what was there when it ends.
//
//     SipWorkerLoop loop;
//     loop.trust(kamailio.certificateFile());
//     auto transport = loop.transport();
//     auto connected = transport->connect(kamailio.wssUri(), false, 10s, sipSubprotocol, {});
//     ASSERT_TRUE(loop.runUntil([&] { return connected.isCompleted(); }));
//
// Use it on the thread that made it.

#include <stdlib.h>

#include <QString>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/asio_scheduler.h"
#include "testing/kamailio/run_loop_until.h"
#include "vexo_calling/contracts/system_calling_scheduler.h"
#include "vexo_calling/sip_engine/transport/beast/websocket_connector.h"
#include "vexo_calling/sip_engine/transport/websocket_transport.h"

namespace vexo::testing {

struct SipWorkerLoop {
    explicit SipWorkerLoop(BeastSipWebSocketLimits limits = {}) : connector(context, limits) {}
    SipWorkerLoop(const SipWorkerLoop &) = delete;
    SipWorkerLoop &operator=(const SipWorkerLoop &) = delete;
    ~SipWorkerLoop() {
        if (savedCertFile) {
            ::setenv("SSL_CERT_FILE", savedCertFile->c_str(), 1);
        } else {
            ::unsetenv("SSL_CERT_FILE");
        }
    }

    template <class Condition>
    bool runUntil(Condition &&condition,
                  std::chrono::steady_clock::duration bound = std::chrono::seconds(10)) {
        return runLoopUntil(context, condition, bound);
    }

    // `keyLog` none: the worker's own log, made from VEXO_TLS_KEY_LOG_FILE.
    std::unique_ptr<WebSocketSipTransport> transport(SipTlsKeyLog *keyLog) {
        WebSocketSipTransport::Options options;
        options.scheduler = &calling;
        options.keyLog = keyLog;
        return std::make_unique<WebSocketSipTransport>(connector, std::move(options));
    }
    std::unique_ptr<WebSocketSipTransport> transport() { return transport(&noKeyLog); }

    void trust(const QString &file) { ::setenv("SSL_CERT_FILE", file.toLocal8Bit().constData(), 1); }

    const std::optional<std::string> savedCertFile =
        ::getenv("SSL_CERT_FILE") ? std::optional<std::string>(::getenv("SSL_CERT_FILE")) : std::nullopt;
    boost::asio::io_context context;
    async::AsioScheduler scheduler{context};
    async::Scheduler::CurrentScope current{scheduler};
    SystemCallingScheduler calling{scheduler};
    BeastSipWebSocketConnector connector;
    SipTlsKeyLog noKeyLog{std::nullopt};
};

}  // namespace vexo::testing
