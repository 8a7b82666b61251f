#pragma once

// Calls end to end: clients as the application runs them (the calling client on the Qt loop of the
// test's thread over its own calling runtime, whose SIP engine worker runs on a thread of its own)
// against one Kamailio, SIPp far ends and each other. Only the media engine is a fake, one that
// writes SDP real peers accept. Every wait runs the loop until its event happens, at most a bound.
//
//     class MyTest : public EndToEndTest {};
//     TEST_P(MyTest, Calls) {
//         Party &alice = party("alice");
//         ASSERT_TRUE(alice.start(configurationFor("alice")));
//         ...
//     }
//     INSTANTIATE_TEST_SUITE_P(Ws, MyTest, ::testing::Values("ws"));
//
// ctest runs each test as a process of its own, so each has its own Kamailio (KamailioTest) and the
// cases run in parallel.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QHash>
#include <QStringList>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/qt_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/kamailio/kamailio_test.h"
#include "testing/support/event_loop_wait.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/application/runtime_calling_client.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling/contracts/testing/fake_incoming_call_ringer.h"
#include "vexo_calling/contracts/testing/fake_peer_rtc_media_engine.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"
#include "vexo_calling/runtime/isolate_calling_runtime.h"

namespace vexo::e2e {

using namespace std::chrono_literals;
using vexo::testing::KamailioServer;

// Runs the Qt loop until `condition` holds or `bound` passed; whether it holds.
inline bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound = 20s) {
    return vexo::testing::runUntil(condition, bound);
}

// How a future ended, for a failure message.
template <class T>
std::string outcome(const async::Future<T> &future) {
    return async::testing::outcomeText(future).toStdString();
}

// One user: a calling client over its own runtime and worker thread, and everything it showed.
class Party {
public:
    explicit Party(QString user) : user_(std::move(user)) {
        auto ringer = std::make_unique<FakeIncomingCallRinger>();
        ringer_ = ringer.get();
        client_ = RuntimeCallingClient::create(
            [this](const RtcMediaEngineConfiguration &) {
                auto engine = std::make_unique<FakePeerRtcMediaEngine>();
                engine_ = engine.get();
                return engine;
            },
            {}, std::move(ringer), runtime_);
        client_->events().listen(lifetime_, [this](const CallingEvent &event) { record(event); });
        runtime_.incomingMessages().listen(
            lifetime_, [this](const IncomingCallingMessage &message) { messages_.push_back(message); });
        runtime_.callSignalingEvents().listen(lifetime_, [this](const CallSignalingEvent &event) {
            QString text = event.callId.value().left(6) + ":" + wireName(event.state);
            if (event.statusCode) text += "(" + QString::number(*event.statusCode) + ")";
            if (event.endReason) text += "[" + wireName(*event.endReason) + "]";
            signaling_ << text;
        });
        runtime_.diagnostics().listen(lifetime_, [this](const CallingDiagnostic &diagnostic) {
            if (::getenv("VEXO_E2E_TRACE"))
                qInfo("%s: %s %s", qPrintable(user_), qPrintable(diagnostic.message),
                      qPrintable(diagnostic.error.value_or(QString())));
            if (diagnostic.severity == CallingDiagnosticSeverity::error)
                errors_ << diagnostic.message + " " + diagnostic.error.value_or(QString());
        });
    }

    ~Party() {
        auto disposed = client_->dispose();
        EXPECT_TRUE(runUntil([&] { return disposed.isCompleted(); }))
            << user_.toStdString() << ": client dispose";
        auto stopped = runtime_.dispose();
        EXPECT_TRUE(runUntil([&] { return stopped.isCompleted(); }))
            << user_.toStdString() << ": runtime dispose";
    }
    Party(const Party &) = delete;
    Party &operator=(const Party &) = delete;

    // Starts the client and waits until it is registered and connected.
    [[nodiscard]] bool start(CallingConfiguration configuration) {
        auto started = client_->start(std::move(configuration));
        return runUntil([&] { return started.isCompleted(); }, 30s) && started.hasValue() &&
               runUntil([&] { return isRegistered(); }, 20s);
    }
    bool isRegistered() const {
        return client_->snapshot().registration().state == RegistrationState::registered &&
               client_->snapshot().signalingConnection().state == SignalingConnectionState::connected;
    }

    RuntimeCallingClient &client() { return *client_; }
    IsolateCallingRuntime &runtime() { return runtime_; }
    FakePeerRtcMediaEngine &engine() { return *engine_; }
    FakeIncomingCallRinger &ringer() { return *ringer_; }
    const QString &user() const { return user_; }

    // The calls in the order they appeared.
    std::vector<CallId> callIds() const {
        std::vector<CallId> ids;
        for (const CallSnapshot &call : client_->snapshot().calls()) ids.push_back(call.callId());
        return ids;
    }
    // Waits for the party's call number `index` (0 the first) to appear.
    std::optional<CallId> waitForCall(std::size_t index = 0, std::chrono::milliseconds bound = 20s) {
        if (!runUntil([&] { return callIds().size() > index; }, bound)) return std::nullopt;
        return callIds()[index];
    }
    CallSnapshot call(const CallId &id) const { return *client_->snapshot().callById(id); }
    CallState state(const CallId &id) const { return call(id).state(); }
    // Waits until the call is in `state`.
    bool waitForState(const CallId &id, CallState state, std::chrono::milliseconds bound = 20s) {
        return runUntil([&] { return client_->snapshot().callById(id) && this->state(id) == state; }, bound);
    }
    // Waits until the call has ended (terminated or failed).
    bool waitForEnd(const CallId &id, std::chrono::milliseconds bound = 20s) {
        return runUntil([&] { return client_->snapshot().callById(id) && !call(id).isLive(); }, bound);
    }
    template <class T>
    bool waitFor(async::Future<T> &future, std::chrono::milliseconds bound = 20s) {
        return runUntil([&] { return future.isCompleted(); }, bound);
    }

    // Each call's states as the events showed them, in order, a repeated state once.
    QStringList states(const CallId &id) const { return states_.value(id); }
    // Each call's remotelyHeld values as they changed, the first included.
    QList<bool> remotelyHeld(const CallId &id) const { return remotelyHeld_.value(id); }
    const std::vector<CallingFailureEvent> &failures() const { return failures_; }
    const std::vector<IncomingCallingMessage> &messages() const { return messages_; }
    const QStringList &registrationStates() const { return registrationStates_; }
    const QStringList &connectionStates() const { return connectionStates_; }
    // "set" and "cleared", as the restriction changed.
    const QStringList &restrictionChanges() const { return restrictionChanges_; }
    const QStringList &errors() const { return errors_; }

    // The failure events' codes, for a failure message.
    QString failureCodes() const {
        QStringList codes;
        for (const auto &event : failures_) codes << event.failure.code() + ": " + event.failure.message();
        return codes.join("; ");
    }
    // What the party showed, for a failure message.
    std::string report() const {
        QStringList lines{user_ + ": registration " + registrationStates_.join(',') + "; connection " +
                          connectionStates_.join(',')};
        for (auto it = states_.begin(); it != states_.end(); ++it)
            lines << it.key().value() + ": " + it->join(',');
        lines << "signalling: " + signaling_.join(',');
        lines << "failures: " + failureCodes() << "errors: " + errors_.join(" | ");
        return lines.join('\n').toStdString();
    }

private:
    void record(const CallingEvent &event) {
        if (std::holds_alternative<CallChangedEvent>(event)) {
            for (const CallSnapshot &call : client_->snapshot().calls()) {
                QStringList &states = states_[call.callId()];
                const QString state = wireName(call.state());
                if (states.isEmpty() || states.last() != state) states << state;
                QList<bool> &held = remotelyHeld_[call.callId()];
                if (held.isEmpty() || held.last() != call.remotelyHeld()) held << call.remotelyHeld();
            }
        } else if (auto *failure = std::get_if<CallingFailureEvent>(&event)) {
            failures_.push_back(*failure);
        } else if (auto *registration = std::get_if<RegistrationChangedEvent>(&event)) {
            registrationStates_ << wireName(registration->current.state);
        } else if (auto *connection = std::get_if<SignalingConnectionChangedEvent>(&event)) {
            connectionStates_ << wireName(connection->current.state);
        } else if (auto *restriction = std::get_if<CallingControlRestrictionChangedEvent>(&event)) {
            restrictionChanges_ << (restriction->current ? QStringLiteral("set") : QStringLiteral("cleared"));
        }
    }

    QString user_;
    IsolateCallingRuntime runtime_;
    FakePeerRtcMediaEngine *engine_ = nullptr;
    FakeIncomingCallRinger *ringer_ = nullptr;
    std::shared_ptr<RuntimeCallingClient> client_;
    QHash<CallId, QStringList> states_;
    QHash<CallId, QList<bool>> remotelyHeld_;
    std::vector<CallingFailureEvent> failures_;
    std::vector<IncomingCallingMessage> messages_;
    QStringList registrationStates_;
    QStringList connectionStates_;
    QStringList restrictionChanges_;
    QStringList errors_;
    QStringList signaling_;
    async::Lifetime lifetime_;
};

// The suite base: the Kamailio of the suite, the parties, the configuration of a Kamailio user
// over the transport of the test's parameter ("ws" or "wss").
class EndToEndTest : public vexo::testing::KamailioTest, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override {
        KamailioTest::SetUp();
        // The worker's TLS connections trust the fixture's self-signed certificate.
        ::setenv("SSL_CERT_FILE", kamailio().certificateFile().toLocal8Bit().constData(), 1);
    }

    void TearDown() override {
        parties_.clear();
        if (savedCertFile_) {
            ::setenv("SSL_CERT_FILE", savedCertFile_->c_str(), 1);
        } else {
            ::unsetenv("SSL_CERT_FILE");
        }
    }

    bool secure() const { return QByteArray(GetParam()) == "wss"; }

    // A port-less address of record, which the fixture makes Kamailio's own; shared microphone.
    CallingConfiguration configurationFor(const QString &user) const {
        CallingConfiguration::Fields fields = vexo::testing::sampleCallingConfigurationFields();
        fields.signalingUri = QUrl(secure() ? kamailio().wssUri() : kamailio().wsUri());
        fields.addressOfRecord = QUrl("sip:" + user + "@" + KamailioServer::domain());
        fields.authorization = CallingCredentials(user, KamailioServer::user(user).password);
        fields.registrationExpires = 600s;
        fields.signalingConnectTimeout = 10s;  // a TLS handshake on a loaded machine
        fields.microphoneControlPolicy = MicrophoneControlPolicy::shared;
        fields.activeCallSignalingLossPolicy = ActiveCallSignalingLossPolicy::restrictUntilRestart;
        return CallingConfiguration(fields);
    }

    // A party made and registered as the Kamailio user `user`; fails the test when it does not register.
    Party &party(const QString &user) {
        parties_.push_back(std::make_unique<Party>(user));
        Party &made = *parties_.back();
        EXPECT_TRUE(made.start(configurationFor(user))) << made.report();
        return made;
    }

    static QString addressOf(const QString &user) { return "sip:" + user + "@" + KamailioServer::domain(); }

private:
    async::QtScheduler scheduler_;
    const std::optional<std::string> savedCertFile_ =
        ::getenv("SSL_CERT_FILE") ? std::optional<std::string>(::getenv("SSL_CERT_FILE")) : std::nullopt;
    std::vector<std::unique_ptr<Party>> parties_;
};

}  // namespace vexo::e2e
