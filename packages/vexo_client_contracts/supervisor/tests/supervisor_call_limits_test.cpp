// The call-limit models: the construction checks in their order, the snapshot's order and
// duplicate check, and the page's unexpected failure.
#include "vexo_client_contracts/supervisor/supervisor_call_limits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

template <class F>
std::pair<QString, QString> refusal(F make) {
    try {
        make();
    } catch (const RangeError &error) {
        return {QStringLiteral("RangeError ") + error.name().value_or(QString()), error.toString()};
    } catch (const ArgumentError &error) {
        return {QStringLiteral("ArgumentError ") + error.name().value_or(QString()), error.toString()};
    }
    return {QStringLiteral("nothing"), QString()};
}

TEST(SupervisorCallLimit, ChecksTheIdThenTheCountThenTheLimit) {
    struct Case {
        const char *id;
        qint64 count;
        qint64 limit;
        const char *refused;
    };
    for (const Case &c : std::initializer_list<Case>{
             {" u1 ", 0, 2147483647, "nothing"},
             {"  ", -1, -1, "ArgumentError userId"},
             {"u1", -1, -1, "RangeError callCount"},
             {"u1", 2147483648, 0, "RangeError callCount"},
             {"u1", 3, -1, "RangeError limit"},
             {"u1", 3, 2147483648, "RangeError limit"},
         }) {
        SCOPED_TRACE(c.refused);
        EXPECT_EQ(refusal([&] { SupervisorCallLimit(QString::fromLatin1(c.id), c.count, c.limit); }).first,
                  c.refused);
    }
    const SupervisorCallLimit limit(QStringLiteral(" u1 "), 2, 5);
    EXPECT_EQ(limit.userId(), "u1");
    EXPECT_EQ(limit.callCount(), 2);
    EXPECT_EQ(limit.limit(), 5);
}

TEST(SupervisorCallLimitsSnapshot, SortsByTheLowerCasedIdAndStampsInUtc) {
    const SupervisorCallLimitsSnapshot snapshot(
        {SupervisorCallLimit(QStringLiteral("b"), 0, 1), SupervisorCallLimit(QStringLiteral("Z"), 0, 1),
         SupervisorCallLimit(QStringLiteral("A"), 0, 1)},
        DateTime::local(2024, 5, 1, 12));
    QStringList ids;
    for (const auto &limit : snapshot.limits()) ids.append(limit.userId());
    EXPECT_EQ(ids, QStringList({"A", "b", "Z"}));
    EXPECT_TRUE(snapshot.fetchedAt().isUtc());
    EXPECT_EQ(snapshot.fetchedAt(), DateTime::local(2024, 5, 1, 12).toUtc());
}

TEST(SupervisorCallLimitsSnapshot, TwoIdsAlikeButForCaseAreRefused) {
    const auto [kind, text] = refusal([] {
        SupervisorCallLimitsSnapshot({SupervisorCallLimit(QStringLiteral("u1"), 0, 1),
                                      SupervisorCallLimit(QStringLiteral("U1"), 0, 1)},
                                     DateTime::utc(2024));
    });
    EXPECT_EQ(kind, "ArgumentError limits");
    EXPECT_THAT(text.toStdString(), ::testing::HasSubstr("Duplicate user id."));
}

TEST(CallLimitsUnexpectedFailure, SaysSavingForSaveAndLoadingOtherwise) {
    struct Case {
        const char *operation;
        const char *message;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"save", "Не удалось сохранить лимиты звонков."},
             {"load", "Не удалось загрузить лимиты звонков."},
             {"import", "Не удалось загрузить лимиты звонков."},
         }) {
        SCOPED_TRACE(c.operation);
        const VexoClientFailure failure = callLimitsUnexpectedFailure(QString::fromLatin1(c.operation));
        EXPECT_EQ(failure.code(), "unexpected");
        EXPECT_EQ(failure.message(), QString::fromUtf8(c.message));
        EXPECT_EQ(failure.operation(),
                  QStringLiteral("supervisor_call_limits.") + QString::fromLatin1(c.operation));
        EXPECT_EQ(failure.source(), "supervisor_call_limits");
        EXPECT_EQ(failure.retryability(), VexoClientFailureRetryability::never);
        EXPECT_TRUE(failure.details().empty());
        EXPECT_FALSE(failure.correlationId().has_value());
    }
}

}  // namespace
}  // namespace vexo
