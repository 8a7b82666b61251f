#include "vexo_client_services/testing/api_test_bench.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslCertificate>
#include <QTimer>
#include <stdexcept>

#include "platform/async/scheduler.h"
#include "vexo_client_services/vexo_api_session_options.h"

namespace vexo::testing {

namespace {

ConnectTestServer *suiteServer = nullptr;

}  // namespace

void ApiTestBench::startServer(ConnectTestServer::Options options) {
    if (suiteServer) return;
    auto server = std::make_unique<ConnectTestServer>(std::move(options));
    server->start();
    suiteServer = server.release();
}

void ApiTestBench::stopServer() {
    delete suiteServer;
    suiteServer = nullptr;
}

ConnectTestServer &ApiTestBench::server() {
    if (!suiteServer) throw std::logic_error("ApiTestBench: startServer() was not called for this suite");
    return *suiteServer;
}

ApiTestBench::ApiTestBench() : ApiTestBench(Options{}) {}

ApiTestBench::ApiTestBench(Options options) : options_(std::move(options)) {
    server().setScenario(Json::object());
    server().takeRequestLog();
    api::ConnectTransportOptions transportOptions;
    if (options_.tls)
        transportOptions.http2.extraCaCertificates = QSslCertificate::fromPath(server().caFile());
    const VexoApiSessionOptions session(QUrl(baseUrl()), VexoSessionGeneration(1));
    auto opened = wait(VexoClientTransportResource::open(scheduler_, session, options_.interceptors,
                                                         std::move(transportOptions)));
    if (!opened.hasValue()) {
        throw std::runtime_error("ApiTestBench: the transport did not open: " +
                                 (opened.isCompleted()
                                      ? async::errorText(opened.error().exception).toStdString()
                                      : std::string("still pending")));
    }
    resource_ = opened.value();
}

ApiTestBench::~ApiTestBench() {
    if (resource_) resource_->release();
    // Let what the transport handed to the event loop (a closing socket) run before the scheduler goes.
    runUntil([] { return false; }, std::chrono::milliseconds(0));
}

QString ApiTestBench::baseUrl() const {
    return options_.tls ? server().tlsBaseUrl() : server().h2cBaseUrl();
}

void ApiTestBench::setSteps(const QString &path, Json steps) {
    server().replaceSteps(path, steps);
}

ApiTestBench::Json ApiTestBench::requests(const QString &path) const {
    Json out = Json::array();
    for (const Json &entry : server().requestLog()) {
        if (entry.value("procedure", std::string()) == path.toStdString()) out.push_back(entry);
    }
    return out;
}

bool ApiTestBench::runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound) {
    QElapsedTimer timer;
    timer.start();
    if (bound.count() <= 0) {
        QCoreApplication::processEvents();
        return condition();
    }
    // processEvents() with a time limit drops WaitForMoreEvents and would spin a core while the
    // peer works; a blocking wait that a 20 ms tick bounds sleeps until something happens.
    QTimer tick;
    tick.start(20);
    while (!condition() && timer.elapsed() < bound.count())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // What already arrived with the awaited event is handled too, as a slice of the loop would.
    QCoreApplication::processEvents();
    return condition();
}

void ApiTestBench::reportPending(bool completed) {
    if (!completed) ADD_FAILURE() << "ApiTestBench: the future did not complete in time";
}

}  // namespace vexo::testing
