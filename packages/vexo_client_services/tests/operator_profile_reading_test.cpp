// The operator profile as read from GetInfo answers.
#include "vexo_client_services/operator_profile_reading.h"

#include <gtest/gtest.h>

#include <concepts>

#include "testing/support/thrown_errors.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Response = ::vexo::v1alpha6::OperatorServiceGetInfoResponse;

// Two profiles read from the same answer are two profiles: there is no value equality to find them
// equal.
static_assert(!std::equality_comparable<OperatorProfile>);

google::protobuf::Duration duration(qint64 seconds, int nanos = 0) {
    google::protobuf::Duration out;
    out.set_seconds(seconds);
    out.set_nanos(nanos);
    return out;
}

TEST(OperatorProfileReading, TheIdleTimeOutIsPresentOnlyWhenSetAndLongerThanZero) {
    struct Case {
        const char *name;
        std::optional<google::protobuf::Duration> sent;
        std::optional<Duration> read;
    };
    for (const Case &c : std::initializer_list<Case>{{"unset", std::nullopt, std::nullopt},
                                                     {"zero", duration(0), std::nullopt},
                                                     {"negative", duration(-5), std::nullopt},
                                                     {"half a second", duration(0, 500'000'000), 500ms},
                                                     {"an hour", duration(3600), 3600s}}) {
        SCOPED_TRACE(c.name);
        Response response;
        if (c.sent) *response.mutable_idle_timeout() = *c.sent;
        EXPECT_EQ(operatorProfileFromGetInfo(response).idleTimeout(), c.read);
    }
}

TEST(OperatorProfileReading, TextsAreTrimmedAndListenInIdsKeepTheirOrderAndEmptyOnes) {
    Response response;
    response.set_user_id(" u1 ");
    response.set_name("\u00a0Анна Петрова\n");
    response.set_extension(" 101");
    response.set_department_id("d1\t");
    response.set_manager_id("  ");
    for (const char *id : {" a ", "b", "", " c"}) response.add_spy_department_ids(id);
    response.set_queue_admin(true);
    response.set_reporter(false);
    const OperatorProfile profile = operatorProfileFromGetInfo(response);
    EXPECT_EQ(profile.userId(), "u1");
    EXPECT_EQ(profile.name(), QStringLiteral("Анна Петрова"));
    EXPECT_EQ(profile.extension(), "101");
    EXPECT_EQ(profile.departmentId(), "d1");
    EXPECT_EQ(profile.managerId(), "");
    EXPECT_EQ(profile.spyDepartmentIds(), (QStringList{"a", "b", "", "c"}));
    EXPECT_TRUE(profile.queueAdmin());
    EXPECT_FALSE(profile.reporter());
}

TEST(OperatorProfileReading, PostProcessingIsZeroWhenUnsetAndAsSentOtherwise) {
    Response response;
    EXPECT_EQ(operatorProfileFromGetInfo(response).postProcessing(), 0us);
    *response.mutable_post_processing() = duration(30, 250'000'999);
    EXPECT_EQ(operatorProfileFromGetInfo(response).postProcessing(), 30'250'000us);
}

TEST(OperatorProfileReading, ADurationBeyondWhatTheProductHoldsIsRefused) {
    Response response;
    *response.mutable_idle_timeout() = duration(10'000'000'000'000);
    EXPECT_THROW(operatorProfileFromGetInfo(response), FormatError);
}

}  // namespace
}  // namespace vexo
