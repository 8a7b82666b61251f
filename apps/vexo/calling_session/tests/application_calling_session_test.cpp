#include "apps/vexo/calling_session/application_calling_session.h"

#include <gtest/gtest.h>

#include "apps/vexo/calling_session/testing/fake_calling_session_parts.h"
#include "platform/async/testing/future_matchers.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling_diagnostics/core/calling_diagnostic_file_record.h"
#include "vexo_notifications/center/vexo_notification_center.h"

namespace vexo {
namespace {

using async::testing::Completes;
using async::testing::FailsWith;
using testing::FakeCallingSessionParts;
using namespace std::chrono_literals;

std::string CallingControllerHarnessOutcome(const async::Future<void> &future) {
    return testing::CallingControllerHarness::outcome(future);
}

CallingFailure lost(TextMap details = {}) {
    return CallingFailure(QStringLiteral("transport.lost"), CallingFailureKind::transport,
                          QStringLiteral("lost"), true, std::move(details));
}

class ApplicationCallingSessionTest : public ::testing::Test {
protected:
    ~ApplicationCallingSessionTest() override {
        if (session) {
            session->close().ignore();
            parts.harness.scheduler.runUntilIdle();
        }
    }

    void connection(SignalingConnectionState state, qint64 attempt,
                    std::optional<CallingFailure> failure = {}) {
        parts.harness.runtime.pushConnection({.state = state,
                                              .sequence = ++sequence_,
                                              .recoveryAttempt = attempt,
                                              .failure = std::move(failure)});
        parts.harness.flush();
    }
    void registration(RegistrationState state, qint64 attempt = 0,
                      std::optional<CallingFailure> failure = {}) {
        parts.harness.runtime.pushRegistration({.state = state,
                                                .sequence = ++sequence_,
                                                .failure = std::move(failure),
                                                .recoveryAttempt = attempt});
        parts.harness.flush();
    }
    // The panel's records, once its coalescing delay has passed.
    QStringList diagnosticTexts() {
        parts.harness.scheduler.advance(VexoCallingDiagnosticsController::coalescingDelay);
        QStringList texts;
        for (const auto &d : session->diagnosticsController().value().diagnostics) texts << d.message;
        return texts;
    }
    QStringList notificationCodes() const {
        QStringList codes;
        // The centre lists the newest first.
        for (const auto &n : center.snapshot().notifications()) codes.prepend(n.code());
        return codes;
    }
    int commandCount(const QString &type) const {
        return static_cast<int>(parts.harness.runtime.commandTypes().count(type));
    }

    FakeCallingSessionParts parts;
    VexoNotificationCenter center{parts.harness.scheduler};
    std::shared_ptr<ApplicationCallingSession> session;
    qint64 sequence_ = 100;
};

TEST_F(ApplicationCallingSessionTest, OneLoginAtATimeAndTheSameLoginRegistersOnlyWhenStoppedOrFailed) {
    session = parts.start();
    EXPECT_THAT(parts.activate(*session, QStringLiteral("alice")), Completes());
    EXPECT_EQ(session->activeLogin(), QStringLiteral("alice"));
    EXPECT_EQ(session->callingController().accountLabel(), QStringLiteral("user-alice"));
    EXPECT_EQ(session->managerAgentConfigController().revision(), 2);
    EXPECT_EQ(commandCount(QStringLiteral("register")), 1);

    EXPECT_THAT(parts.activate(*session, QStringLiteral("bob")),
                FailsWith<StateError>("SIP is already registered for another authenticated user."));
    EXPECT_THAT(parts.activate(*session, QStringLiteral(" alice ")), Completes());
    EXPECT_EQ(commandCount(QStringLiteral("register")), 1);  // registered: left alone

    registration(RegistrationState::failed, 0, lost());
    EXPECT_THAT(parts.activate(*session, QStringLiteral("alice")), Completes());
    EXPECT_EQ(commandCount(QStringLiteral("register")), 2);
    EXPECT_EQ(parts.appliedAudioSignals.size(), 3u);
}

TEST_F(ApplicationCallingSessionTest, AFailedRegistrationStartLeavesTheDashAsAccountLabel) {
    session = parts.start();
    parts.harness.runtime.failNext(QStringLiteral("register"), lost());
    const auto failed = parts.activate(*session, QStringLiteral("alice"));
    EXPECT_EQ(CallingControllerHarnessOutcome(failed), "CallingFailure(transport.lost, lost)");
    EXPECT_EQ(session->callingController().accountLabel(), QStringLiteral("-"));
    EXPECT_FALSE(session->activeLogin());
    // A failed step does not block the queue.
    EXPECT_THAT(parts.activate(*session, QStringLiteral("alice")), Completes());
    EXPECT_EQ(session->activeLogin(), QStringLiteral("alice"));
}

TEST_F(ApplicationCallingSessionTest, ReRegistrationNeedsAnActiveUserAndDetachingKeepsTheSession) {
    session = parts.start();
    auto missing = session->ensureSipRegistration();
    parts.harness.flush();
    EXPECT_THAT(missing, FailsWith<StateError>("No authenticated SIP profile is available."));
    ASSERT_THAT(parts.activate(*session, QStringLiteral("alice")), Completes());

    auto detached = session->detachUser();
    parts.harness.flush();
    EXPECT_THAT(detached, Completes());
    EXPECT_EQ(commandCount(QStringLiteral("stopRegistration")), 1);
    EXPECT_EQ(session->callingController().accountLabel(), QStringLiteral("-"));
    EXPECT_EQ(session->managerAgentConfigController().callingConfiguration(), nullptr);
    EXPECT_THAT(parts.activate(*session, QStringLiteral("bob")), Completes());
}

TEST_F(ApplicationCallingSessionTest, EveryRegisteredEventIsConfirmedWithItsRevision) {
    session = parts.start();
    std::vector<qint64> revisions;
    auto listening = session->confirmations().listen(
        [&](const ApplicationSipRegistrationConfirmed &c) { revisions.push_back(c.revision); });
    std::vector<qint64> registeredAt;
    auto events = parts.harness.client->events().listen([&](const CallingEvent &event) {
        if (const auto *r = std::get_if<RegistrationChangedEvent>(&event);
            r && r->current.state == RegistrationState::registered)
            registeredAt.push_back(r->revision);
    });
    ASSERT_THAT(parts.activate(*session, QStringLiteral("alice")), Completes());
    registration(RegistrationState::recovering, 1);
    registration(RegistrationState::registered);
    EXPECT_EQ(revisions, registeredAt);
    EXPECT_EQ(revisions.size(), 2u);
}

TEST_F(ApplicationCallingSessionTest, RecoveryIsAnnouncedAndItsEndCarriesAttemptAndDuration) {
    session = parts.start(true, &center);
    ASSERT_THAT(parts.activate(*session, QStringLiteral("alice")), Completes());
    connection(SignalingConnectionState::reconnecting, 1);
    parts.harness.scheduler.advance(3s);
    registration(RegistrationState::recovering, 2);
    parts.harness.scheduler.advance(2s);
    registration(RegistrationState::registered);

    EXPECT_EQ(notificationCodes(), (QStringList{QStringLiteral("signaling.recovery_started"),
                                                QStringLiteral("signaling.recovered")}));
    const auto &recovered = center.snapshot().notifications().front();
    EXPECT_EQ(recovered.correlationId(), QStringLiteral("sip-recovery-1"));
    EXPECT_EQ(recovered.aggregationKey(), QStringLiteral("sip-recovered-1"));
    EXPECT_EQ(recovered.details().value(QStringLiteral("attempt")), QStringLiteral("2"));
    EXPECT_EQ(recovered.details().value(QStringLiteral("duration_seconds")), QStringLiteral("5"));
    EXPECT_TRUE(diagnosticTexts().contains(
        QStringLiteral("SIP recovery policy decision=recovered episode=1 attempt=2 limit=5.")));
    EXPECT_TRUE(parts.logouts.empty());
}

TEST_F(ApplicationCallingSessionTest, ExhaustionDuringALiveCallLogsOutOnceWhenTheLastCallEnds) {
    session = parts.start(true, &center);
    ASSERT_THAT(parts.activate(*session, QStringLiteral("alice"), 2), Completes());
    const CallId call = parts.harness.incomingCall(QStringLiteral("c1"));
    parts.harness.flush();
    connection(SignalingConnectionState::reconnecting, 1);
    connection(SignalingConnectionState::disconnected, 2, lost());

    EXPECT_EQ(notificationCodes(), (QStringList{QStringLiteral("signaling.recovery_started"),
                                                QStringLiteral("signaling.recovery_exhausted")}));
    const QString deferral = QStringLiteral(
        "Application logout after SIP recovery exhausted deferred until all live calls finish.");
    EXPECT_EQ(diagnosticTexts().count(deferral), 1);
    EXPECT_TRUE(parts.logouts.empty());

    // A refusal in between asks again; the first reason stays the one waiting.
    registration(RegistrationState::failed, 0, lost({{QStringLiteral("statusCode"), QStringLiteral("403")}}));
    EXPECT_EQ(diagnosticTexts().count(deferral), 1);
    EXPECT_TRUE(parts.logouts.empty());

    parts.harness.callerCancels(call);
    parts.harness.flush();
    ASSERT_EQ(parts.logouts.size(), 1u);
    EXPECT_EQ(parts.logouts[0].registration, RegistrationState::stopped);
    connection(SignalingConnectionState::connected, 0);
    EXPECT_EQ(parts.logouts.size(), 1u);
}

TEST_F(ApplicationCallingSessionTest, AFailedLogoutIsRecordedAndMayRunAgain) {
    session = parts.start(true, &center);
    ASSERT_THAT(parts.activate(*session, QStringLiteral("alice"), 1), Completes());
    parts.failNextLogout(std::make_exception_ptr(StateError(QStringLiteral("still signed in"))));
    connection(SignalingConnectionState::disconnected, 1, lost());
    ASSERT_EQ(parts.logouts.size(), 1u);
    parts.harness.scheduler.advance(VexoCallingDiagnosticsController::coalescingDelay);
    const auto diagnostics = session->diagnosticsController().value().diagnostics;
    const auto failed = std::find_if(diagnostics.begin(), diagnostics.end(), [](const CallingDiagnostic &d) {
        return d.message == QStringLiteral("Application logout after SIP recovery exhausted failed.");
    });
    ASSERT_NE(failed, diagnostics.end());
    EXPECT_EQ(failed->severity, CallingDiagnosticSeverity::error);
    EXPECT_TRUE(failed->error && failed->error->contains(QStringLiteral("still signed in")));

    // The registration policy watches again and the deferred one hands the logout out again.
    connection(SignalingConnectionState::disconnected, 2, lost());
    EXPECT_EQ(parts.logouts.size(), 2u);
}

TEST_F(ApplicationCallingSessionTest, WithoutALogoutActionExhaustionOnlyAnnouncesAndWatchesOn) {
    session = parts.start(false, &center);
    EXPECT_FALSE(session->hasLogoutAction());
    ASSERT_THAT(parts.activate(*session, QStringLiteral("alice"), 1), Completes());
    connection(SignalingConnectionState::disconnected, 1, lost());
    connection(SignalingConnectionState::disconnected, 2, lost());
    // One episode: the second notice joins the first.
    ASSERT_EQ(notificationCodes(), QStringList{QStringLiteral("signaling.recovery_exhausted")});
    EXPECT_EQ(center.snapshot().notifications().front().fields().occurrenceCount, 2);
    EXPECT_EQ(commandCount(QStringLiteral("stopRegistration")), 0);
}

TEST_F(ApplicationCallingSessionTest, APingIsRecordedInTheDiagnostics) {
    session = parts.start();
    ASSERT_THAT(parts.activate(*session, QStringLiteral("alice")), Completes());
    auto pinged = session->pingRuntime();
    parts.harness.flush();
    EXPECT_THAT(pinged, Completes());
    const auto &runtime = session->diagnosticsController().value().runtime;
    EXPECT_TRUE(runtime.lastPing.has_value());
    EXPECT_FALSE(runtime.commandInProgress);
}

TEST_F(ApplicationCallingSessionTest, ClosingRefusesQueuedStepsButNotDetaching) {
    session = parts.start();
    auto closing = session->close();
    EXPECT_THAT(session->activateUser({}, FakeCallingSessionParts::runtimeConfiguration(),
                                      {.login = QStringLiteral("a"), .password = {}}, OperatorProfile({})),
                FailsWith<StateError>("ApplicationCallingSession is closing."));
    EXPECT_THAT(session->ensureSipRegistration(),
                FailsWith<StateError>("ApplicationCallingSession is closing."));
    EXPECT_THAT(session->updateAudioSignals({}),
                FailsWith<StateError>("ApplicationCallingSession is closing."));
    EXPECT_THAT(session->detachUser(), Completes());
    parts.harness.scheduler.runUntilIdle();
    EXPECT_THAT(closing, Completes());
    EXPECT_TRUE(parts.harness.runtime.isDisposed());
    EXPECT_EQ(session->close(), closing);
}

TEST_F(ApplicationCallingSessionTest, CloseGoesOnPastAFailingStepAndRaisesTheFirstError) {
    session = parts.start();
    bool diagnosticsDone = false;
    auto listening = session->diagnosticsController().snapshots().listen([](const auto &) {}, nullptr,
                                                                         [&] { diagnosticsDone = true; });
    // A runtime caught starting cannot be stopped: the client's and the runtime's disposal fail.
    parts.harness.runtime.setState(CallingRuntimeState::starting);
    auto closing = session->close();
    parts.harness.scheduler.runUntilIdle();
    EXPECT_THAT(closing,
                FailsWith<StateError>("Cannot stop calling runtime from CallingRuntimeState.starting."));
    EXPECT_TRUE(diagnosticsDone);
    parts.harness.runtime.setState(CallingRuntimeState::stopped);
    session.reset();
}

TEST(ApplicationCallingSessionUserAgentTest, FormatsTheVersion) {
    const std::vector<std::pair<QString, QString>> rows{
        {QStringLiteral("2.0.0"), QStringLiteral("win VEXO 2.0.0")},
        {QStringLiteral(""), QStringLiteral("win VEXO unknown")},
        {QStringLiteral("  "), QStringLiteral("win VEXO unknown")},
        {QStringLiteral("1.4.0-rc1+27"), QStringLiteral("win VEXO 1.4.0 rc1 +27")},
        {QStringLiteral(" 1.4.0-rc1-b+ "), QStringLiteral("win VEXO 1.4.0 rc1-b")},
        {QStringLiteral("2.0\n.1"), QStringLiteral("win VEXO unknown")},
        {QStringLiteral("2.0\r"), QStringLiteral("win VEXO 2.0")},  // trimmed first
    };
    for (const auto &[version, agent] : rows)
        EXPECT_EQ(ApplicationCallingSession::userAgentFor(version), agent) << version.toStdString();
}

TEST(ApplicationCallingSessionDebugLineTest, NamesTimeSeverityCategoryErrorAndStack) {
    const CallingDiagnostic diagnostic{.occurredAt = DateTime::utc(2026, 1, 2, 3, 4, 5),
                                       .severity = CallingDiagnosticSeverity::warning,
                                       .category = CallingDiagnosticCategory::registration,
                                       .message = QStringLiteral("REGISTER timed out"),
                                       .error = QStringLiteral("TimeoutException"),
                                       .stackTrace = QStringLiteral("#0 main")};
    EXPECT_EQ(ApplicationCallingSession::debugLine(diagnostic),
              QStringLiteral(
                  "[operator][calling] 2026-01-02T03:04:05.000Z WARNING registration: REGISTER timed out "
                  "error=TimeoutException\n#0 main"));
}

TEST(ApplicationCallingSessionDebugLineTest, RedactsMessageErrorAndStackAsTheLogFileDoes) {
    const CallingDiagnostic diagnostic{
        .occurredAt = DateTime::utc(2026, 1, 2, 3, 4, 5),
        .severity = CallingDiagnosticSeverity::trace,
        .category = CallingDiagnosticCategory::sip,
        .message = QStringLiteral("OUTGOING REGISTER\r\nAuthorization: Bearer eyJhbGciOi.e30.sig\r\nVia: x"),
        .error = QStringLiteral("refused Bearer eyJhbGciOi.e30.sig"),
        .stackTrace = QStringLiteral("#0 connect wss://agent:pw@pbx:8443")};
    const QString line = ApplicationCallingSession::debugLine(diagnostic);
    EXPECT_FALSE(line.contains(QStringLiteral("eyJhbGciOi"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral(":pw@"))) << line.toStdString();
    const auto record = toFileRecord(diagnostic);
    EXPECT_TRUE(line.contains(QString::fromStdString(record["message"].get<std::string>())));
    EXPECT_TRUE(line.contains(QStringLiteral(" error=") +
                              QString::fromStdString(record["error"].get<std::string>())));
    EXPECT_TRUE(line.endsWith(u'\n' + QString::fromStdString(record["stack_trace"].get<std::string>())));
}

}  // namespace
}  // namespace vexo
