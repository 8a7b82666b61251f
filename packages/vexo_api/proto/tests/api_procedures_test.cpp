#include "vexo_api/proto/api_procedures.h"

#include <gtest/gtest.h>

#include <set>

namespace vexo::api {
namespace {

TEST(ApiProcedures, ListsTheFiftyPathsOfTheTenServices) {
    EXPECT_EQ(apiServices().size(), 10u);
    ASSERT_EQ(apiProcedures().size(), 50u);
    std::set<std::string> paths;
    std::set<std::string> streaming;
    for (const ApiProcedure &p : apiProcedures()) {
        paths.insert(p.path);
        if (p.serverStreaming) streaming.insert(p.path);
        EXPECT_FALSE(p.method->client_streaming()) << p.path;
        EXPECT_EQ(p.request, p.method->input_type());
        EXPECT_EQ(p.response, p.method->output_type());
    }
    EXPECT_EQ(paths.size(), 50u);
    EXPECT_EQ(streaming, (std::set<std::string>{"/vexo.v1alpha6.MonitorService/WatchPresences",
                                                "/vexo.v1alpha6.MonitorService/WatchCalls",
                                                "/vexo.v1alpha6.MonitorService/WatchQueueWaits",
                                                "/vexo.report.v1beta2.ReportService/LogCalls2",
                                                "/vexo.report.v1beta2.ReportService/LogStatuses"}));
}

TEST(ApiProcedures, MessagesAreNamedAfterServiceAndMethodExceptInTheReportPackage) {
    for (const ApiProcedure &p : apiProcedures()) {
        const auto *service = p.method->service();
        std::string prefix = service->name();
        if (service->file()->package() == "vexo.report.v1beta2") prefix.clear();
        EXPECT_EQ(p.request->full_name(),
                  service->file()->package() + "." + prefix + p.method->name() + "Request");
        EXPECT_EQ(p.response->full_name(),
                  service->file()->package() + "." + prefix + p.method->name() + "Response");
    }
}

TEST(ApiProcedures, FindsAPathByItsExactSpelling) {
    ASSERT_NE(findApiProcedure("/vexo.report.v1beta2.ReportService/LogCalls2"), nullptr);
    EXPECT_TRUE(findApiProcedure("/vexo.report.v1beta2.ReportService/LogCalls2")->serverStreaming);
    EXPECT_EQ(findApiProcedure("/vexo.v1alpha6.OperatorService/GetInfo")->request->name(),
              "OperatorServiceGetInfoRequest");
    EXPECT_EQ(findApiProcedure("/vexo.v1alpha6.operatorservice/GetInfo"), nullptr);
    EXPECT_EQ(findApiProcedure("vexo.v1alpha6.OperatorService/GetInfo"), nullptr);
}

}  // namespace
}  // namespace vexo::api
