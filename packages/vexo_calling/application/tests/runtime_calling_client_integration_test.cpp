// The calling client as the application runs it: on the Qt loop of the test's thread, over the real
// calling runtime with the SIP engine worker on a thread of its own, against a real Kamailio.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/qt_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/kamailio/kamailio_test.h"
#include "testing/support/event_loop_wait.h"
#include "vexo_calling/application/runtime_calling_client.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/contracts/testing/fake_incoming_call_ringer.h"
#include "vexo_calling/contracts/testing/fake_rtc_media_engine.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"
#include "vexo_calling/runtime/isolate_calling_runtime.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using async::testing::outcomeText;
using testing::KamailioServer;

bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound = 20s) {
    return vexo::testing::runUntil(condition, bound);
}

class RuntimeCallingClientIntegrationTest : public testing::KamailioTest,
                                            public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override {
        KamailioTest::SetUp();
        ::setenv("SSL_CERT_FILE", kamailio().certificateFile().toLocal8Bit().constData(), 1);
        auto ringer = std::make_unique<FakeIncomingCallRinger>();
        ringer_ = ringer.get();
        client_ = RuntimeCallingClient::create(
            [this](const RtcMediaEngineConfiguration &) {
                auto engine = std::make_unique<FakeRtcMediaEngine>();
                engine_ = engine.get();
                return engine;
            },
            {}, std::move(ringer), runtime_);
        runtime_.diagnostics().listen(lifetime_, [this](const CallingDiagnostic &diagnostic) {
            if (diagnostic.severity == CallingDiagnosticSeverity::error)
                errors_ << diagnostic.message + " " + diagnostic.error.value_or(QString());
        });
    }

    void TearDown() override {
        if (client_) {
            auto disposed = client_->dispose();
            EXPECT_TRUE(runUntil([&] { return disposed.isCompleted(); })) << "client dispose";
        }
        auto disposed = runtime_.dispose();
        EXPECT_TRUE(runUntil([&] { return disposed.isCompleted(); })) << "runtime dispose";
        if (savedCertFile_) {
            ::setenv("SSL_CERT_FILE", savedCertFile_->c_str(), 1);
        } else {
            ::unsetenv("SSL_CERT_FILE");
        }
    }

    CallingConfiguration configurationFor(const QString &user) const {
        CallingConfiguration::Fields fields = testing::sampleCallingConfigurationFields();
        const bool secure = QByteArray(GetParam()) == "wss";
        fields.signalingUri = QUrl(secure ? kamailio().wssUri() : kamailio().wsUri());
        fields.addressOfRecord = QUrl("sip:" + user + "@" + KamailioServer::domain());
        fields.authorization = CallingCredentials(user, KamailioServer::user(user).password);
        fields.registrationExpires = 600s;
        fields.signalingConnectTimeout = 10s;  // a TLS handshake on a loaded machine
        fields.microphoneControlPolicy = MicrophoneControlPolicy::shared;
        return CallingConfiguration(fields);
    }

    template <class F>
    F wait(F future, std::chrono::milliseconds bound = 20s) {
        runUntil([&] { return future.isCompleted(); }, bound);
        return future;
    }

    QString states() const {
        return wireName(client_->snapshot().registration().state) + " / " +
               wireName(client_->snapshot().signalingConnection().state) + "; " + errors_.join('\n');
    }

    async::QtScheduler scheduler_;
    const std::optional<std::string> savedCertFile_ =
        ::getenv("SSL_CERT_FILE") ? std::optional<std::string>(::getenv("SSL_CERT_FILE")) : std::nullopt;
    IsolateCallingRuntime runtime_;
    FakeRtcMediaEngine *engine_ = nullptr;
    FakeIncomingCallRinger *ringer_ = nullptr;
    std::shared_ptr<RuntimeCallingClient> client_;
    QStringList errors_;
    async::Lifetime lifetime_;
};

TEST_P(RuntimeCallingClientIntegrationTest,
       RegistersStopsTheRegistrationAndLeavesTheRuntimeRunningAtDispose) {
    auto started = wait(client_->start(configurationFor("alice")));
    ASSERT_EQ(outcomeText(started), "<value>") << states().toStdString();
    EXPECT_EQ(runtime_.state(), CallingRuntimeState::running);
    ASSERT_TRUE(runUntil([&] {
        return client_->snapshot().registration().state == RegistrationState::registered &&
               client_->snapshot().signalingConnection().state == SignalingConnectionState::connected;
    })) << states().toStdString();
    EXPECT_EQ(client_->messages().availability(), CallingMessageChannelAvailability::ready);
    EXPECT_TRUE(engine_->sharedAudioCapture());

    auto stopped = wait(client_->stopRegistration());
    ASSERT_EQ(outcomeText(stopped), "<value>") << states().toStdString();
    ASSERT_TRUE(runUntil([&] {
        return client_->snapshot().registration().state == RegistrationState::stopped;
    })) << states().toStdString();
    EXPECT_EQ(client_->messages().availability(), CallingMessageChannelAvailability::unavailable);

    auto disposed = wait(client_->dispose());
    ASSERT_EQ(outcomeText(disposed), "<value>");
    EXPECT_TRUE(engine_->isDisposed());
    EXPECT_TRUE(ringer_->isDisposed());
    client_.reset();
    // The client never disposes the runtime, nor stops a running one.
    EXPECT_EQ(runtime_.state(), CallingRuntimeState::running);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Transports, RuntimeCallingClientIntegrationTest, ::testing::Values("ws", "wss"));

}  // namespace
}  // namespace vexo
