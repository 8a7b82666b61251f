// The demo call centre (server.mjs --demo) through connect-node's own client: the accounts it
// checks, and the state it keeps between calls.
#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>
#include <set>

#include "testing/connect-server/connect_test_server.h"

namespace vexo::testing {
namespace {

using Json = ConnectTestServer::Json;

Json as(const std::string &user, Json step) {
    step["user"] = user;
    step["password"] = user + "-test-password";
    return step;
}

// An entry list ([{"key", "value"}, ...], as protobuf JSON gives one) as an object.
Json byKey(const Json &list) {
    Json out = Json::object();
    for (const Json &entry : list)
        out[entry.value("key", std::string())] = entry.value("value", Json::object());
    return out;
}

Json call(const std::string &procedure, Json request = Json::object()) {
    return {{"call", procedure}, {"request", std::move(request)}};
}

class DemoCallCentreTest : public ::testing::Test {
protected:
    // A server of its own per test: the demo's state would otherwise leak from one test to the next.
    void SetUp() override { server.start(); }

    // The results of the steps, in order (demo/demo_client.mjs).
    Json run(const Json &steps) {
        QProcess node;
        node.setWorkingDirectory(ConnectTestServer::scriptDirectory());
        node.start(ConnectTestServer::nodeProgram(),
                   {"demo/demo_client.mjs", "--gen", ConnectTestServer::generatedDirectory(),
                    server.h2cBaseUrl(), QString::fromStdString(steps.dump())});
        EXPECT_TRUE(node.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(node.readAllStandardOutput()).trimmed().split('\n');
        Json json = Json::parse(lines.last().toStdString(), nullptr, false);
        if (json.is_discarded() || !json.contains("results")) {
            ADD_FAILURE() << QString::fromUtf8(node.readAllStandardError()).toStdString();
            return Json::array();
        }
        return json["results"];
    }
    Json one(const Json &step) {
        const Json results = run(Json::array({step}));
        return results.empty() ? Json::object() : results[0];
    }

    ConnectTestServer server{ConnectTestServer::Options{.requestPathPrefix = {}, .demo = true}};
};

TEST_F(DemoCallCentreTest, OnlyTheFixturePasswordsSignIn) {
    const Json results = run(Json::array({
        {{"user", "alice"}, {"password", "bob-test-password"}, {"call", "OperatorService/GetInfo"}},
        {{"user", "mallory"}, {"password", ""}, {"call", "OperatorService/GetStatus"}},
        as("bob", call("OperatorService/GetInfo")),
    }));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]["error"]["code"], "unauthenticated");
    EXPECT_EQ(results[1]["error"]["code"], "unauthenticated");
    EXPECT_EQ(results[2]["response"]["userId"], "bob");
    EXPECT_EQ(results[2]["response"]["extension"], "bob");
}

TEST_F(DemoCallCentreTest, AliceIsManagedByBobAndSpiesOnHisDepartment) {
    const Json results = run(Json::array({
        as("alice", call("OperatorService/GetInfo")),
        as("alice", call("DirectoryService/ListUsers")),
    }));
    ASSERT_EQ(results.size(), 2u);
    const Json &info = results[0]["response"];
    EXPECT_EQ(info["extension"], "alice");
    EXPECT_EQ(info["managerId"], "bob");
    EXPECT_EQ(info["queueAdmin"], true);
    EXPECT_EQ(info["postProcessing"], "10s");
    const Json users = byKey(results[1]["response"]["users"]);
    ASSERT_TRUE(users.contains("bob"));
    EXPECT_EQ(info["spyDepartmentIds"], Json::array({users["bob"]["departmentId"]}));
    // Her colleagues: bob, carol and the generated 2,000, without herself.
    EXPECT_EQ(users.size(), 2002u);
    EXPECT_TRUE(users.contains("carol"));
    EXPECT_TRUE(users.contains("u-1999"));
    EXPECT_FALSE(users.contains("alice"));
}

TEST_F(DemoCallCentreTest, AliceMonitorsBobAndCarolsAndTheColleaguesDepartmentsAndTheOthersNone) {
    const Json results = run(Json::array({
        as("alice", call("MonitorService/ListDepartments")),
        as("bob", call("MonitorService/ListDepartments")),
        as("carol", call("MonitorService/ListDepartments")),
        as("alice", call("DirectoryService/ListUsers", {{"userIds", {"bob", "carol"}}})),
        as("alice", call("DirectoryService/ListUsers", {{"userIds", {"u-1999"}}})),
    }));
    ASSERT_EQ(results.size(), 5u);
    // Bob and carol's department first, then every department of the generated colleagues.
    const Json aliceWatches = results[0]["response"]["departmentIds"];
    ASSERT_GT(aliceWatches.size(), 1u);
    EXPECT_EQ(aliceWatches[0], "d-demo");
    const Json colleague = byKey(results[4]["response"]["users"])["u-1999"];
    EXPECT_NE(std::find(aliceWatches.begin(), aliceWatches.end(), colleague["departmentId"]),
              aliceWatches.end());
    EXPECT_FALSE(results[1]["response"].contains("departmentIds"));
    EXPECT_FALSE(results[2]["response"].contains("departmentIds"));
    const Json users = byKey(results[3]["response"]["users"]);
    EXPECT_EQ(users["bob"]["departmentId"], "d-demo");
    EXPECT_EQ(users["carol"]["departmentId"], "d-demo");
}

TEST_F(DemoCallCentreTest, TwelveOutboundCampaignsComeWithCountersAndAllButOneWithTitles) {
    const Json results = run(Json::array({
        as("alice", call("OutboundService/ListCampaigns")),
        as("alice", call("DirectoryService/ListOutbound")),
        as("alice", call("DirectoryService/ListQueues")),
    }));
    ASSERT_EQ(results.size(), 3u);
    const Json campaigns = byKey(results[0]["response"]["outbound"]);
    const Json titles = byKey(results[1]["response"]["outbound"]);
    const Json queues = byKey(results[2]["response"]["queues"]);
    ASSERT_EQ(campaigns.size(), 12u);
    int started = 0, withoutCustomers = 0, archived = 0;
    std::vector<std::string> untitled;
    for (const auto &[id, campaign] : campaigns.items()) {
        started += campaign.value("active", false) ? 1 : 0;
        withoutCustomers += campaign.value("customersTotal", 0) == 0 ? 1 : 0;
        EXPECT_TRUE(queues.contains(campaign["queueId"].get<std::string>())) << id;
        if (!titles.contains(id))
            untitled.push_back(id);
        else
            archived += titles[id].value("archived", false) ? 1 : 0;
    }
    EXPECT_EQ(started, 7);
    EXPECT_EQ(withoutCustomers, 1);
    EXPECT_EQ(archived, 1);
    EXPECT_EQ(untitled.size(), 1u);
}

TEST_F(DemoCallCentreTest, PresenceFollowsTheStatusEachUserSets) {
    const Json watched = one(
        as("alice",
           {{"watch", "MonitorService/WatchPresences"},
            {"request", {{"userIds", {"bob"}}}},
            {"take", 3},
            {"after", 1},
            {"calls", Json::array({
                          as("bob", call("OperatorService/SetStatus",
                                         {{"status", "OPERATOR_STATUS_ON_BREAK"}, {"comment", "Обед"}})),
                          as("alice", call("SupervisorService/SetUserStatus",
                                           {{"userId", "bob"}, {"status", "OPERATOR_STATUS_NOT_DISTURB"}})),
                      })}}));
    ASSERT_EQ(watched["messages"].size(), 3u) << watched.dump();
    EXPECT_EQ(watched["messages"][0]["presence"], "MONITOR_PRESENCE_AVAILABLE");
    EXPECT_EQ(watched["messages"][1]["presence"], "MONITOR_PRESENCE_AWAY");
    EXPECT_EQ(watched["messages"][2]["presence"], "MONITOR_PRESENCE_UNAVAILABLE");
    const Json status = one(as("bob", call("OperatorService/GetStatus")));
    EXPECT_EQ(status["response"]["status"], "OPERATOR_STATUS_NOT_DISTURB");
    // alice's own status is hers alone.
    EXPECT_EQ(one(as("alice", call("OperatorService/GetStatus")))["response"]["status"],
              "OPERATOR_STATUS_AVAILABLE");
}

TEST_F(DemoCallCentreTest, StoredDataKeepsRevisionsPerUserAndRefusesAStaleOne) {
    const Json value = {{"favoriteUserIds", {"bob", "u-7"}}};
    const Json results = run(Json::array({
        as("alice", call("OperatorService/SaveData", {{"key", "favoriteIds"}, {"value", value}})),
        as("alice", call("OperatorService/SaveData", {{"key", "favoriteIds"}, {"value", Json::object()}})),
        as("alice", call("OperatorService/ListData", {{"dataIds", {"favoriteIds"}}})),
        as("bob", call("OperatorService/ListData", {{"dataIds", {"favoriteIds"}}})),
    }));
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0]["response"]["revision"], 1);
    EXPECT_EQ(results[1]["error"]["code"], "aborted");
    EXPECT_EQ(results[2]["response"]["store"]["favoriteIds"]["value"], value);
    EXPECT_EQ(results[2]["response"]["store"]["favoriteIds"]["revision"], 1);
    EXPECT_EQ(results[3]["response"].value("store", Json::object()), Json::object());
}

TEST_F(DemoCallCentreTest, QueueActivityIsKeptAndWaitingCountsAreWatched) {
    const Json before = one(as("alice", call("OperatorService/ListQueues")));
    const Json queues = byKey(before["response"]["queues"]);
    ASSERT_FALSE(queues.empty()) << before.dump();
    const std::string id = queues.begin().key();
    const bool active = queues[id].value("active", false);
    EXPECT_EQ(queues[id]["postProcessing"], "10s");
    const Json results = run(Json::array({
        as("alice", call("OperatorService/SetQueueActivity", {{"queueId", id}, {"active", !active}})),
        as("alice", call("OperatorService/ListQueues")),
        as("bob", call("OperatorService/ListQueues")),
        as("alice",
           {{"watch", "MonitorService/WatchQueueWaits"}, {"request", {{"queueIds", {id}}}}, {"take", 1}}),
    }));
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(byKey(results[1]["response"]["queues"])[id].value("active", false), !active);
    EXPECT_EQ(byKey(results[2]["response"]["queues"])[id].value("active", false), active);
    ASSERT_EQ(results[3]["messages"].size(), 1u);
    EXPECT_EQ(results[3]["messages"][0]["queueId"], id);
}

TEST_F(DemoCallCentreTest, HistoryHoldsTwoHundredCallsWithRecordingsAndStatisticsCountThem) {
    const Json results = run(Json::array({
        as("alice", call("OperatorService/ListCalls")),
        as("alice", call("OperatorService/ListCalls", {{"callType", "CALL_TYPE_INTERNAL"}})),
        as("alice", call("OperatorService/ListStats")),
        as("alice", call("AudioService/GenerateToken")),
    }));
    ASSERT_EQ(results.size(), 4u);
    const Json &calls = results[0]["response"]["calls"];
    ASSERT_EQ(calls.size(), 200u);
    int recorded = 0;
    for (const Json &c : calls) recorded += c.value("hasRecord", false) ? 1 : 0;
    EXPECT_GT(recorded, 0);
    const Json &internal = results[1]["response"]["calls"];
    EXPECT_GT(internal.size(), 0u);
    EXPECT_LT(internal.size(), 200u);
    for (const Json &c : internal) EXPECT_TRUE(c.contains("userId")) << c.dump();
    const Json &stats = results[2]["response"];
    int total = stats["manual"].value("callTotal", 0);
    const Json perQueue = byKey(stats["queues"]);
    for (const auto &[queue, counted] : perQueue.items()) total += counted.value("callTotal", 0);
    EXPECT_EQ(total, 200);
    EXPECT_FALSE(results[3]["response"].value("token", std::string()).empty());
}

TEST_F(DemoCallCentreTest, ARecordedCallPlaysWithTheLastTokenOnly) {
    const Json history = one(as("alice", call("OperatorService/ListCalls")));
    std::string recorded;
    for (const Json &c : history["response"]["calls"]) {
        if (c.value("hasRecord", false)) recorded = c["callId"].get<std::string>();
    }
    ASSERT_FALSE(recorded.empty()) << history.dump();
    const Json results = run(Json::array({
        {{"recording", recorded}},
        as("alice", call("AudioService/GenerateToken")),
        {{"recording", recorded}},
    }));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]["status"], 401);
    EXPECT_EQ(results[2]["status"], 200);
    EXPECT_EQ(results[2]["contentType"], "audio/mpeg");
    EXPECT_GT(results[2]["bytes"].get<int>(), 0);
}

TEST_F(DemoCallCentreTest, ANewPasswordReplacesTheOldOneOnlyWhenTheOldOneIsGiven) {
    const Json results = run(Json::array({
        as("carol",
           call("OperatorService/SetPassword", {{"oldPassword", "wrong"}, {"newPassword", "new-one"}})),
        as("carol", call("OperatorService/SetPassword",
                         {{"oldPassword", "carol-test-password"}, {"newPassword", "new-one"}})),
        as("carol", call("OperatorService/GetInfo")),
        {{"user", "carol"}, {"password", "new-one"}, {"call", "OperatorService/GetInfo"}},
    }));
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0]["error"]["code"], "permission_denied");
    EXPECT_EQ(results[1]["response"], Json::object());
    EXPECT_EQ(results[2]["error"]["code"], "unauthenticated");
    EXPECT_EQ(results[3]["response"]["userId"], "carol");
}

TEST_F(DemoCallCentreTest, AScenarioStepStillAnswersBeforeTheDemo) {
    server.addSteps("/vexo.v1alpha6.OperatorService/GetInfo", {{{"response", {{"name", "Scripted"}}}}});
    const Json results = run(Json::array({
        as("alice", call("OperatorService/GetInfo")),
        as("alice", call("OperatorService/GetInfo")),
    }));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]["response"]["name"], "Scripted");
    EXPECT_EQ(results[1]["response"]["userId"], "alice");
}

TEST_F(DemoCallCentreTest, CallLimitsAreListedAndASaveReplacesThem) {
    const Json results = run(Json::array({
        as("alice", call("GroupService/ListLimits")),
        as("alice", call("GroupService/SaveLimits",
                         {{"agents", {{"bob", {{"limitCalls", 9}}}, {"carol", Json::object()}}}})),
        as("alice", call("GroupService/ListLimits")),
    }));
    ASSERT_EQ(results.size(), 3u);
    const Json listed = byKey(results[0]["response"]["agents"]);
    EXPECT_EQ(listed.size(), 13u) << results[0].dump();
    EXPECT_TRUE(listed.contains("bob"));
    EXPECT_TRUE(listed.contains("u-retired")) << "one operator the directory does not know";
    const Json saved = byKey(results[2]["response"]["agents"]);
    ASSERT_EQ(saved.size(), 2u) << results[2].dump();
    EXPECT_EQ(saved["bob"].value("limitCalls", -1), 9);
    EXPECT_EQ(saved["carol"].value("limitCalls", 0), 0);
}

}  // namespace
}  // namespace vexo::testing
