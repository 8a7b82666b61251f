#include "client_operator/status/client_operator_status_diagnostic.h"

#include <gtest/gtest.h>

#include <exception>

#include "client_operator/status/client_operator_status_intent_owner.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/operator/operator_work_status.h"

namespace vexo {
namespace {

using Event = ClientOperatorStatusDiagnosticEvent;
using Severity = ClientOperatorStatusDiagnosticSeverity;

DateTime nineOClock() {
    return DateTime::utc(2026, 1, 5, 9);
}

TEST(ClientOperatorStatusDiagnostic, WritesOneLineWithTheFieldsSortedByKey) {
    const ClientOperatorStatusDiagnostic diagnostic(
        nineOClock(), Event::mutationQueued, Severity::info,
        {{QStringLiteral("target"), clientEnumName(OperatorWorkStatus::onBreak)},
         {QStringLiteral("owner"), clientEnumName(ClientOperatorStatusIntentOwner::operator_)},
         {QStringLiteral("sequence"), 3},
         {QStringLiteral("maxAttempts"), 5},
         {QStringLiteral("intentId"), 2},
         {QStringLiteral("generation"), 1}});
    EXPECT_EQ(
        formatOperatorStatusDiagnostic(diagnostic),
        QStringLiteral("[operator][status] 2026-01-05T09:00:00.000Z INFO event=mutationQueued generation=1 "
                       "intentId=2 maxAttempts=5 owner=operator sequence=3 target=onBreak"));
}

TEST(ClientOperatorStatusDiagnostic, WritesTheAttemptBeforeTheOwnerAndAnAbsentValueAsNull) {
    const ClientOperatorStatusDiagnostic diagnostic(nineOClock(), Event::mutationFailed, Severity::warning,
                                                    {{QStringLiteral("owner"), QStringLiteral("sipRecovery")},
                                                     {QStringLiteral("failureCode"), value::Value()},
                                                     {QStringLiteral("applied"), false},
                                                     {QStringLiteral("durationSeconds"), 1.5},
                                                     {QStringLiteral("attempt"), 4}});
    EXPECT_EQ(formatOperatorStatusDiagnostic(diagnostic),
              QStringLiteral(
                  "[operator][status] 2026-01-05T09:00:00.000Z WARNING event=mutationFailed applied=false "
                  "attempt=4 durationSeconds=1.5 failureCode=null owner=sipRecovery"));
}

TEST(ClientOperatorStatusDiagnostic, WritesNoFieldsWhenThereAreNone) {
    EXPECT_EQ(
        formatOperatorStatusDiagnostic(
            ClientOperatorStatusDiagnostic(nineOClock(), Event::callCycleRestoreFinished, Severity::trace)),
        QStringLiteral("[operator][status] 2026-01-05T09:00:00.000Z TRACE event=callCycleRestoreFinished"));
}

TEST(ClientOperatorStatusDiagnostic, KeepsTheTimeInUtc) {
    const auto local = DateTime::utc(2026, 1, 5, 9).toLocal();
    const ClientOperatorStatusDiagnostic diagnostic(local, Event::reconcileStarted, Severity::error);
    EXPECT_TRUE(diagnostic.time().isUtc());
    EXPECT_EQ(diagnostic.time(), nineOClock());
    EXPECT_TRUE(formatOperatorStatusDiagnostic(diagnostic)
                    .startsWith(QStringLiteral(
                        "[operator][status] 2026-01-05T09:00:00.000Z ERROR event=reconcileStarted")));
}

TEST(ClientOperatorStatusDiagnostic, DropsKeysOutsideTheKnownOnes) {
    const ClientOperatorStatusDiagnostic diagnostic(
        nineOClock(), Event::callCycleLastCallEnded, Severity::info,
        {{QStringLiteral("phone"), QStringLiteral("+79990001122")},
         {QStringLiteral("comment"), QStringLiteral("Lunch")},
         {QStringLiteral("Decision"), QStringLiteral("x")},
         {QStringLiteral("action"), QStringLiteral("restore")},
         {QStringLiteral("awaitingRegistration"), true},
         {QStringLiteral("currentStatus"), QStringLiteral("onCall")}});
    EXPECT_EQ(diagnostic.fields().keys(),
              QStringList({QStringLiteral("action"), QStringLiteral("awaitingRegistration"),
                           QStringLiteral("currentStatus")}));
    EXPECT_FALSE(formatOperatorStatusDiagnostic(diagnostic).contains(QStringLiteral("+7999")));
}

TEST(ClientOperatorStatusDiagnostic, KeepsACauseTypeOnlyWhenItIsAnIdentifier) {
    struct Case {
        const char *name;
        value::Value causeType;
        bool kept;
    };
    const QString longest = QStringLiteral("A") + QString(63, u'b');
    for (const Case &c : std::initializer_list<Case>{
             {"class name", QStringLiteral("ConnectException"), true},
             {"leading underscore", QStringLiteral("_Private9"), true},
             {"64 characters", longest, true},
             {"65 characters", longest + u'c', false},
             {"qualified", QStringLiteral("std::exception"), false},
             {"leading digit", QStringLiteral("9Lives"), false},
             {"empty", QString(), false},
             {"space", QStringLiteral("Connect Exception"), false},
             {"trailing newline", QStringLiteral("ConnectException\n"), false},
             {"not text", 7, false},
         }) {
        SCOPED_TRACE(c.name);
        const ClientOperatorStatusDiagnostic diagnostic(nineOClock(), Event::mutationFailed,
                                                        Severity::warning,
                                                        {{QStringLiteral("causeType"), c.causeType}});
        EXPECT_EQ(diagnostic.fields().contains(QStringLiteral("causeType")), c.kept);
    }
}

TEST(ClientOperatorStatusDiagnostic, TakesTheCauseTypeFromTheDetailsElseFromTheCause) {
    const auto failure = [](value::ValueMap details, std::exception_ptr cause) {
        return VexoClientFailure(QStringLiteral("operator.status_unexpected"), QStringLiteral("Failed."),
                                 QStringLiteral("operator.status_mutation"), QStringLiteral("operator"),
                                 {.details = std::move(details), .cause = std::move(cause)});
    };
    const auto argumentError = std::make_exception_ptr(ArgumentError(QStringLiteral("Bad.")));
    const auto details = [](value::Value causeType) {
        return value::Value::map({{QStringLiteral("causeType"), std::move(causeType)}}).asMap();
    };
    EXPECT_EQ(
        clientOperatorStatusCauseType(failure(details(QStringLiteral("ConnectException")), argumentError)),
        QStringLiteral("ConnectException"));
    EXPECT_EQ(clientOperatorStatusCauseType(failure(details(QStringLiteral("not valid!")), argumentError)),
              QStringLiteral("ArgumentError"));
    EXPECT_EQ(clientOperatorStatusCauseType(failure({}, argumentError)), QStringLiteral("ArgumentError"));
    EXPECT_EQ(clientOperatorStatusCauseType(failure({}, std::make_exception_ptr(std::runtime_error("x")))),
              std::nullopt);  // "std::exception" is no identifier
    EXPECT_EQ(clientOperatorStatusCauseType(failure({}, nullptr)), std::nullopt);
}

TEST(ClientOperatorStatusDiagnosticNames, FollowTheEnumerations) {
    EXPECT_EQ(clientEnumName(Event::reconcileStarted), QStringLiteral("reconcileStarted"));
    EXPECT_EQ(clientEnumName(Event::mutationTerminalFailure), QStringLiteral("mutationTerminalFailure"));
    EXPECT_EQ(clientEnumName(Event::callCycleRestoreFinished), QStringLiteral("callCycleRestoreFinished"));
    EXPECT_EQ(clientEnumName(Severity::warning), QStringLiteral("warning"));
    EXPECT_EQ(clientEnumName(ClientOperatorStatusIntentOwner::operator_), QStringLiteral("operator"));
    EXPECT_EQ(clientEnumName(ClientOperatorStatusIntentOwner::session), QStringLiteral("session"));
}

}  // namespace
}  // namespace vexo
