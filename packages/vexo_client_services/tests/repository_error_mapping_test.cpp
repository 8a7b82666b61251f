// The failure mapping and its tables: retry classes by code, the closed failures.
#include "vexo_client_services/repository_error_mapping.h"

#include <gtest/gtest.h>

#include "vexo_client_services/vexo_client_closed_failure.h"

namespace vexo {
namespace {

using api::ConnectCode;
using api::ConnectException;
using Retry = VexoClientFailureRetryability;

TEST(RepositoryErrorMapping, EachShapeOfRetryClass) {
    struct Case {
        const char *name;
        const VexoClientRetryClass &retryClass;
        std::exception_ptr error;
        const char *code;
        Retry retryability;
    };
    const auto connect = [](ConnectCode code) {
        return std::make_exception_ptr(ConnectException(code, QStringLiteral("m")));
    };
    for (const Case &c : std::initializer_list<Case>{
             {"directory", VexoClientRetryClasses::directory(), connect(ConnectCode::resourceExhausted),
              "directory.resource_exhausted", Retry::safe},
             {"operator status", VexoClientRetryClasses::operatorStatus(),
              connect(ConnectCode::permissionDenied), "operator.permission_denied", Retry::afterReconnect},
             {"operator reads", VexoClientRetryClasses::operatorReads(),
              connect(ConnectCode::permissionDenied), "operator.permission_denied", Retry::never},
             {"favourites", VexoClientRetryClasses::operatorFavorites(),
              connect(ConnectCode::failedPrecondition), "operator.favorites.failed_precondition",
              Retry::afterReconnect},
             {"status history", VexoClientRetryClasses::supervisorStatusHistory(),
              connect(ConnectCode::unknown), "supervisor.status_history.unknown", Retry::never},
             {"not a Connect error", VexoClientRetryClasses::directory(),
              std::make_exception_ptr(RangeError(QStringLiteral("Out of range."))), "directory.unexpected",
              Retry::never}}) {
        SCOPED_TRACE(c.name);
        const VexoClientFailure failure = mapRepositoryError(c.error, QStringLiteral("x.op"), c.retryClass);
        EXPECT_EQ(failure.code(), c.code);
        EXPECT_EQ(failure.retryability(), c.retryability);
        EXPECT_EQ(failure.source(), c.retryClass.source());
        EXPECT_EQ(failure.operation(), "x.op");
        EXPECT_TRUE(failure.cause() == c.error);
    }
}

TEST(RepositoryErrorMapping, EveryClassByEveryCode) {
    // S safe, R afterReconnect, . never; in the order of ConnectCode.
    //                               canceled unknown invalid_argument deadline_exceeded not_found
    //                               already_exists permission_denied resource_exhausted failed_precondition
    //                               aborted out_of_range unimplemented internal unavailable data_loss
    //                               unauthenticated
    struct Case {
        const char *name;
        const VexoClientRetryClass &retryClass;
        const char *source;
        const char *prefix;
        const char *row;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"directory", VexoClientRetryClasses::directory(), "directory", "directory.",
              ".R.S...S.R..RS.."},
             {"monitor", VexoClientRetryClasses::monitorCalls(), "monitor", "monitor.", ".R.S.....R..RS.."},
             {"operator", VexoClientRetryClasses::operatorReads(), "operator", "operator.",
              ".R.S.....R..RS.."},
             {"status", VexoClientRetryClasses::operatorStatus(), "operator", "operator.",
              ".R.S..R..R..RS.."},
             {"favorites", VexoClientRetryClasses::operatorFavorites(), "operator", "operator.favorites.",
              ".R.S...SRR..RS.."},
             {"call limits", VexoClientRetryClasses::supervisorCallLimits(), "supervisor_call_limits",
              "supervisor.call_limits.", ".R.S...S.R..RS.."},
             {"departments", VexoClientRetryClasses::supervisorDepartments(), "supervisor_departments",
              "supervisor.departments.", ".R.S...S.R..RS.."},
             {"group numbers", VexoClientRetryClasses::supervisorGroupNumbers(), "supervisor_group_numbers",
              "supervisor.group_numbers.", ".R.S.....R..RS.."},
             {"inbound", VexoClientRetryClasses::supervisorInboundCampaigns(), "supervisor_inbound_campaigns",
              "supervisor.inbound.", ".R.S.....R..RS.."},
             {"outbound", VexoClientRetryClasses::supervisorOutboundCampaigns(),
              "supervisor_outbound_campaigns", "supervisor.outbound.", ".R.S.....R..RS.."},
             {"tasks", VexoClientRetryClasses::supervisorTasks(), "supervisor_tasks", "supervisor.tasks.",
              ".R.S.....R..RS.."},
             {"status history", VexoClientRetryClasses::supervisorStatusHistory(),
              "supervisor_status_history", "supervisor.status_history.", "...S...S.....S.."},
             {"call history v2", VexoClientRetryClasses::callHistoryV2(), "call_history_v2",
              "call_history_v2.", "...S...S.....S.."}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.retryClass.source(), c.source);
        EXPECT_EQ(c.retryClass.codePrefix(), c.prefix);
        std::string row;
        for (int code = 0; code <= static_cast<int>(ConnectCode::unauthenticated); ++code) {
            switch (c.retryClass.retryabilityOf(static_cast<ConnectCode>(code))) {
                case Retry::never:
                    row += '.';
                    break;
                case Retry::safe:
                    row += 'S';
                    break;
                case Retry::afterReconnect:
                    row += 'R';
                    break;
            }
        }
        EXPECT_EQ(row, c.row);
    }
}

TEST(RepositoryErrorMapping, TheMessageIsTheConnectMessageOrTheTextFormAndDetailsAreKept) {
    const value::ValueMap details({{QStringLiteral("resources"), value::Value(QStringLiteral("users"))}});
    const auto mapped = [&](std::exception_ptr error) {
        return mapRepositoryError(error, QStringLiteral("directory.load"),
                                  VexoClientRetryClasses::directory(), false, details);
    };
    EXPECT_EQ(mapped(std::make_exception_ptr(ConnectException(ConnectCode::notFound, "gone"))).message(),
              "gone");
    EXPECT_EQ(mapped(std::make_exception_ptr(ConnectException(ConnectCode::notFound, ""))).message(),
              "[not_found]");
    const VexoClientFailure argument = mapped(
        std::make_exception_ptr(ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("id"))));
    EXPECT_EQ(argument.message(), ArgumentError("Must not be empty.", "id").toString());
    EXPECT_EQ(argument.details().size(), 1);
    EXPECT_TRUE(argument.stackTrace().has_value());
}

TEST(RepositoryErrorMapping, ClosedFailuresAreNeverRetryableAndSpeakTheirRepositorysSource) {
    struct Case {
        const VexoClientClosedFailure &closed;
        const VexoClientRetryClass &retryClass;
    };
    for (const Case &c : std::initializer_list<Case>{
             {VexoClientClosedFailures::directory(), VexoClientRetryClasses::directory()},
             {VexoClientClosedFailures::monitorCalls(), VexoClientRetryClasses::monitorCalls()},
             {VexoClientClosedFailures::operatorProfile(), VexoClientRetryClasses::operatorReads()},
             {VexoClientClosedFailures::operatorCallHistory(), VexoClientRetryClasses::operatorReads()},
             {VexoClientClosedFailures::operatorFavorites(), VexoClientRetryClasses::operatorFavorites()},
             {VexoClientClosedFailures::operatorQueues(), VexoClientRetryClasses::operatorReads()},
             {VexoClientClosedFailures::operatorStatistics(), VexoClientRetryClasses::operatorReads()},
             {VexoClientClosedFailures::operatorStatus(), VexoClientRetryClasses::operatorStatus()},
             {VexoClientClosedFailures::supervisorCallLimits(),
              VexoClientRetryClasses::supervisorCallLimits()},
             {VexoClientClosedFailures::supervisorDepartments(),
              VexoClientRetryClasses::supervisorDepartments()},
             {VexoClientClosedFailures::supervisorGroupNumbers(),
              VexoClientRetryClasses::supervisorGroupNumbers()},
             {VexoClientClosedFailures::supervisorInboundCampaigns(),
              VexoClientRetryClasses::supervisorInboundCampaigns()},
             {VexoClientClosedFailures::supervisorOutboundCampaigns(),
              VexoClientRetryClasses::supervisorOutboundCampaigns()},
             {VexoClientClosedFailures::supervisorTasks(), VexoClientRetryClasses::supervisorTasks()}}) {
        const VexoClientFailure failure = c.closed.failure();
        SCOPED_TRACE(failure.toString().toStdString());
        EXPECT_EQ(failure.source(), c.retryClass.source());
        EXPECT_EQ(failure.retryability(), Retry::never);
        EXPECT_TRUE(failure.details().empty());
        EXPECT_TRUE(failure.message().endsWith(QStringLiteral(" is closed.")));
    }
    EXPECT_EQ(VexoClientClosedFailures::recordingTokenProvider().failure().toString(),
              "VexoClientFailure(recordings, recordings.token.lifecycle, recordings.token_provider_closed): "
              "Call recording token provider is closed.");
}

}  // namespace
}  // namespace vexo
