#pragma once

// ApiTestBench: what a repository's integration test stands on. One Connect test server (node)
// serves the whole test suite; each bench clears its scenario and log, runs a Qt scheduler, and
// opens a transport resource over h2c (or TLS, trusting the server's CA) the way the services
// session does. A test sets the steps of the procedures it calls, runs the repository, waits for
// its future, and reads what the server received per procedure.
//
//     static void SetUpTestSuite() { ApiTestBench::startServer(); }
//     static void TearDownTestSuite() { ApiTestBench::stopServer(); }
//     ApiTestBench bench;
//     bench.setSteps(getStatus, {{{"response", {{"status", 3}}}}});
//     VexoApiOperatorStatusRepository repository(bench.scheduler(), bench.transport(), 15s);
//     auto result = bench.wait(repository.loadStatus());
//     bench.requests(getStatus)[0]["fields"]["status"];   // every field, zero values and enum numbers too
//
// Each logged request is the server's entry: "procedure", "headers", "request" (protobuf JSON as
// sent, zero values left out), "fields" (the same with every field and enums as numbers),
// "aborted" (the client cancelled it) and "seq". Use on the test's thread only.

#include <QString>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/qt_scheduler.h"
#include "testing/connect-server/connect_test_server.h"
#include "vexo_api/connect/connect_transport.h"
#include "vexo_client_services/vexo_client_transport_resource.h"

namespace vexo::testing {

class ApiTestBench {
public:
    using Json = ConnectTestServer::Json;

    struct Options {
        bool tls = false;
        std::vector<api::ConnectInterceptor> interceptors = {};
    };

    // The suite's server: started once (std::runtime_error when it cannot start), ended once.
    static void startServer(ConnectTestServer::Options options = {});
    static void stopServer();
    static ConnectTestServer &server();

    ApiTestBench();
    explicit ApiTestBench(Options options);
    ~ApiTestBench();
    ApiTestBench(const ApiTestBench &) = delete;
    ApiTestBench &operator=(const ApiTestBench &) = delete;

    async::Scheduler &scheduler() { return scheduler_; }
    const std::shared_ptr<VexoClientTransportResource> &resource() const { return resource_; }
    std::shared_ptr<api::ConnectTransport> transport() const { return resource_->transport(); }
    QString baseUrl() const;

    // Replaces the steps of one procedure ({"response": ...}, {"error": ...}, {"hold": true} ...).
    void setSteps(const QString &path, Json steps);
    // The requests the server logged for one procedure, in arrival order.
    Json requests(const QString &path) const;

    // Runs the Qt event loop until the future has completed (at most `bound`) and hands it back;
    // a test failure when it has not.
    template <class T>
    async::Future<T> wait(async::Future<T> future,
                          std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        runUntil([&future] { return future.isCompleted(); }, bound);
        reportPending(future.isCompleted());
        return future;
    }
    // Runs the Qt event loop until the condition holds, or `bound` has passed; answers the condition.
    bool runUntil(const std::function<bool()> &condition,
                  std::chrono::milliseconds bound = std::chrono::seconds(20));

private:
    static void reportPending(bool completed);

    async::QtScheduler scheduler_;
    Options options_;
    std::shared_ptr<VexoClientTransportResource> resource_;
};

}  // namespace vexo::testing
