#include "vexo_client_contracts/vexo_client_failure.h"

#include <gtest/gtest.h>

#include <exception>

#include "platform/async/scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/vexo_client_refresh_policy.h"

namespace vexo {
namespace {

using value::Value;
using value::ValueMap;

TEST(VexoClientFailure, RefusesABlankSourceThenOperationThenCode) {
    struct Case {
        const char *code;
        const char *operation;
        const char *source;
        const char *field;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"", "", "  ", "source"},
             {"", "", "\t", "source"},
             {"", " \n", "directory", "operation"},
             {"", "", "directory", "operation"},
             {"\u3000", "directory.load", "directory", "code"},
             {"", "directory.load", "directory", "code"},
         }) {
        SCOPED_TRACE(c.field);
        try {
            VexoClientFailure(QString::fromUtf8(c.code), QStringLiteral("message"),
                              QString::fromUtf8(c.operation), QString::fromUtf8(c.source));
            ADD_FAILURE() << "expected ArgumentError";
        } catch (const ArgumentError &error) {
            EXPECT_EQ(error.name(), QString::fromLatin1(c.field));
            EXPECT_EQ(error.message(), "Must not be empty.");
            EXPECT_EQ(error.toString(),
                      QStringLiteral("Invalid argument(s) (%1): Must not be empty.").arg(c.field));
        }
    }
}

TEST(VexoClientFailure, KeepsItsFieldsAsGivenWithTheDefaultsOfAFailureWithoutOptions) {
    const VexoClientFailure failure("directory.closed", "Directory repository is closed.",
                                    "directory.lifecycle", "directory");
    EXPECT_EQ(failure.code(), "directory.closed");
    EXPECT_EQ(failure.message(), "Directory repository is closed.");
    EXPECT_EQ(failure.operation(), "directory.lifecycle");
    EXPECT_EQ(failure.source(), "directory");
    EXPECT_EQ(failure.retryability(), VexoClientFailureRetryability::never);
    EXPECT_EQ(failure.correlationId(), std::nullopt);
    EXPECT_TRUE(failure.details().empty());
    EXPECT_EQ(failure.cause(), nullptr);
    EXPECT_EQ(failure.causeText(), std::nullopt);
    EXPECT_EQ(failure.stackTrace(), std::nullopt);

    // Texts are kept untrimmed: only the check looks at them trimmed.
    EXPECT_EQ(VexoClientFailure(" a.b ", "m", " op ", " src ").source(), " src ");
}

TEST(VexoClientFailure, TextFormNamesSourceOperationCodeAndMessage) {
    const VexoClientFailure failure("monitor.deadline_exceeded", "Monitor active calls request timed out.",
                                    "monitor.list_active_calls", "monitor");
    EXPECT_EQ(failure.toString(),
              "VexoClientFailure(monitor, monitor.list_active_calls, monitor.deadline_exceeded): Monitor "
              "active calls request timed out.");
    // Placeholders in the parts are not expanded again.
    EXPECT_EQ(VexoClientFailure("c", "%1 %2", "o", "%3").toString(), "VexoClientFailure(%3, o, c): %1 %2");
}

TEST(VexoClientFailure, AThrownFailureCaughtAsAnyErrorKindPrintsItsTextForm) {
    const QString text =
        QStringLiteral("VexoClientFailure(operator, operator.get_info, operator.unavailable): ") +
        QStringLiteral("Сервер недоступен");
    const auto raise = [] {
        throw VexoClientFailure("operator.unavailable", QStringLiteral("Сервер недоступен"),
                                "operator.get_info", "operator",
                                {.retryability = VexoClientFailureRetryability::safe});
    };
    try {
        raise();
    } catch (const std::exception &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), text);
    }
    try {
        raise();
    } catch (const Error &error) {
        EXPECT_EQ(error.toString(), text);
        EXPECT_EQ(error.message(), "Сервер недоступен");
    }
    try {
        raise();
    } catch (const VexoClientFailure &failure) {
        EXPECT_EQ(failure.retryability(), VexoClientFailureRetryability::safe);
    }
    try {
        raise();
    } catch (...) {
        EXPECT_EQ(async::errorText(std::current_exception()), text);
    }
}

TEST(VexoClientFailure, DetailsAreACopyThatLaterChangesToTheGivenMapDoNotReach) {
    ValueMap given({{"resources", Value::list({"users", "queues"})}, {"settings_saved", true}});
    const VexoClientFailure failure("directory.unavailable", "down", "directory.load", "directory",
                                    {.details = given});
    given = ValueMap({{"resources", Value::list({})}, {"extra", 1}});
    const VexoClientFailure copy = failure;

    for (const VexoClientFailure *seen : {&failure, &copy}) {
        ASSERT_EQ(seen->details().size(), 2);
        EXPECT_EQ(*seen->details().find("resources"), Value::list({"users", "queues"}));
        EXPECT_EQ(*seen->details().find("settings_saved"), Value(true));
        EXPECT_FALSE(seen->details().contains("extra"));
    }
}

TEST(VexoClientFailure, CarriesTheUnderlyingErrorWithItsTextAndStack) {
    const auto cause = std::make_exception_ptr(StateError("Directory repository closed."));
    const VexoClientFailure failure("directory.canceled", "Directory repository closed.", "directory.load",
                                    "directory",
                                    {.retryability = VexoClientFailureRetryability::never,
                                     .correlationId = QStringLiteral("req-7"),
                                     .cause = cause,
                                     .stackTrace = QStringLiteral("#0      example (+0x1)")});
    EXPECT_EQ(failure.cause(), cause);
    EXPECT_EQ(failure.causeText(), "Bad state: Directory repository closed.");
    EXPECT_EQ(failure.correlationId(), "req-7");
    EXPECT_EQ(failure.stackTrace(), "#0      example (+0x1)");

    const VexoClientFailure foreign("c", "m", "o", "s",
                                    {.cause = std::make_exception_ptr(std::runtime_error("socket reset"))});
    EXPECT_EQ(foreign.causeText(), "socket reset");
}

TEST(ClientEnumText, NamesTheEnumerationAndTheValue) {
    EXPECT_EQ(clientEnumText(VexoClientFailureRetryability::never), "VexoClientFailureRetryability.never");
    EXPECT_EQ(clientEnumText(VexoClientFailureRetryability::safe), "VexoClientFailureRetryability.safe");
    EXPECT_EQ(clientEnumText(VexoClientFailureRetryability::afterReconnect),
              "VexoClientFailureRetryability.afterReconnect");
    EXPECT_EQ(clientEnumText(VexoClientRefreshPolicy::cacheOnly), "VexoClientRefreshPolicy.cacheOnly");
    EXPECT_EQ(clientEnumText(VexoClientRefreshPolicy::cacheFirst), "VexoClientRefreshPolicy.cacheFirst");
    EXPECT_EQ(clientEnumText(VexoClientRefreshPolicy::networkFirst), "VexoClientRefreshPolicy.networkFirst");
    EXPECT_EQ(clientEnumText(VexoClientRefreshPolicy::forceRefresh), "VexoClientRefreshPolicy.forceRefresh");
    EXPECT_EQ(clientEnumName(VexoClientRefreshPolicy::forceRefresh), "forceRefresh");
}

}  // namespace
}  // namespace vexo
