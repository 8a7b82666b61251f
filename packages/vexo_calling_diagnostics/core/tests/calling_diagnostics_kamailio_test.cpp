// The diagnostics of a real calling runtime, with its SIP engine worker, registering at a real
// Kamailio over ws: the proxy challenges the REGISTER, and the retry carries an Authorization line.
// One controller and one log store take every diagnostic, as the session host feeds them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/async/qt_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/kamailio/kamailio_test.h"
#include "testing/support/event_loop_wait.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"
#include "vexo_calling/runtime/isolate_calling_runtime.h"
#include "vexo_calling/sip_engine/worker/sip_engine_worker.h"
#include "vexo_calling_diagnostics/core/vexo_calling_diagnostics_controller.h"
#include "vexo_calling_diagnostics/core/vexo_calling_file_diagnostics_store.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using async::testing::outcomeText;
using testing::KamailioServer;

bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound = 20s) {
    return vexo::testing::runUntil(condition, bound);
}

class CallingDiagnosticsKamailioTest : public testing::KamailioTest {
protected:
    CallingConfiguration configuration() const {
        CallingConfiguration::Fields fields = testing::sampleCallingConfigurationFields();
        fields.signalingUri = QUrl(kamailio().wsUri());
        fields.addressOfRecord = QUrl("sip:alice@" + KamailioServer::domain());
        fields.authorization = CallingCredentials("alice", KamailioServer::user("alice").password);
        fields.registrationExpires = 600s;
        return CallingConfiguration(fields);
    }

    async::QtScheduler scheduler_;
    std::vector<worker::Worker> workers_;
};

TEST_F(CallingDiagnosticsKamailioTest, AChallengedRegistrationShowsInTheFlowAndTheLogWithoutItsCredentials) {
    QTemporaryDir root;
    auto opened = openCallingFileDiagnosticsStore("alice", root.filePath("client_settings.json"));
    ASSERT_TRUE(runUntil([&] { return opened.isCompleted(); }));
    ASSERT_TRUE(opened.hasValue() && opened.value());
    auto store = opened.value();
    VexoCallingDiagnosticsController controller(scheduler_);

    IsolateCallingRuntime runtime(IsolateCallingRuntime::Options{
        .startWorker = [this](value::Value start, worker::SpawnOptions options) {
            workers_.push_back(worker::Worker::spawn(QString::fromLatin1(sipEngineWorkerDebugName),
                                                     sipEngineWorkerMain, std::move(start),
                                                     std::move(options)));
            return workers_.back();
        }});
    async::Lifetime lifetime;
    runtime.diagnostics().listen(lifetime, [&](const CallingDiagnostic &diagnostic) {
        controller.add(diagnostic);
        store->add(diagnostic);
    });
    controller.updateRuntimeState(runtime.state());

    auto started = runtime.start();
    ASSERT_TRUE(runUntil([&] { return started.isCompleted(); }));
    ASSERT_EQ(outcomeText(started), "<value>");
    auto registered = runtime.registerWith(configuration());
    ASSERT_TRUE(runUntil([&] { return registered.isCompleted(); }));
    ASSERT_EQ(outcomeText(registered), "<value>");
    const auto flowReached = [&](qsizetype count) {
        return [&controller, count] { return qsizetype(controller.value().sipFlow.size()) >= count; };
    };
    ASSERT_TRUE(runUntil(flowReached(4)));

    const auto &flow = controller.value().sipFlow;
    std::vector<std::pair<VexoSipDirection, QString>> seen;
    for (std::size_t i = 0; i < 4; ++i)
        seen.emplace_back(flow[i].direction, flow[i].startLine.section(' ', 0, 1));
    const std::vector<std::pair<VexoSipDirection, QString>> expected{
        {VexoSipDirection::outgoing, "REGISTER sip:" + KamailioServer::domain()},
        {VexoSipDirection::incoming, "SIP/2.0 401"},
        {VexoSipDirection::outgoing, "REGISTER sip:" + KamailioServer::domain()},
        {VexoSipDirection::incoming, "SIP/2.0 200"}};
    EXPECT_EQ(seen, expected);

    auto stopped = runtime.dispose();
    ASSERT_TRUE(runUntil([&] { return stopped.isCompleted(); }));
    for (const auto &w : workers_) EXPECT_TRUE(w.waitForEnd(10s));
    auto disposed = store->dispose();
    ASSERT_TRUE(runUntil([&] { return disposed.isCompleted(); }));
    controller.dispose();

    QFile log(root.filePath("logs/alice/calling.jsonl"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("Authorization=<redacted>")) << text.toStdString();
    EXPECT_FALSE(text.contains("response=", Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_TRUE(text.contains("SIP/2.0 401"));
}

}  // namespace
}  // namespace vexo
