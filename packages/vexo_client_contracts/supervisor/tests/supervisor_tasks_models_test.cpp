// The task models: the strategy's wire reading, the settings' check order and equality, the
// snapshots' sorting and duplicate rules, and the per-agent settings keyed by lower-cased id.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_client_contracts/client_enum_text.h"
#include "vexo_client_contracts/supervisor/supervisor_tasks.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Fields = SupervisorTaskSettingsFields;

template <class F>
QString argumentErrorOf(F make) {
    try {
        make();
    } catch (const ArgumentError &error) {
        return error.toString();
    }
    return QStringLiteral("<nothing thrown>");
}

QString expected(const char *message, std::optional<QString> name = {}) {
    return ArgumentError(QString::fromUtf8(message), std::move(name)).toString();
}

TEST(SupervisorTaskStrategy, ReadsOneToEightAndAnythingElseAsUnspecified) {
    for (int number = 1; number <= 8; ++number) {
        EXPECT_EQ(supervisorTaskStrategyWire(supervisorTaskStrategyFromWire(number)), number);
    }
    EXPECT_EQ(supervisorTaskStrategyFromWire(3), SupervisorTaskStrategy::callsAnswered);
    EXPECT_EQ(supervisorTaskStrategyFromWire(8), SupervisorTaskStrategy::lastCallTotal);
    for (int number : {0, 9, -1}) {
        EXPECT_EQ(supervisorTaskStrategyFromWire(number), SupervisorTaskStrategy::unspecified) << number;
    }
    EXPECT_EQ(supervisorTaskStrategyWire(SupervisorTaskStrategy::unspecified), 0);
    EXPECT_EQ(clientEnumText(SupervisorTaskStrategy::talkDurationTotal),
              QStringLiteral("SupervisorTaskStrategy.talkDurationTotal"));
}

TEST(SupervisorAgentStatus, TaskAgentsReadTheQueueTableWithoutNotInTask) {
    EXPECT_EQ(supervisorAgentStatusFromQueueWire(1), SupervisorAgentStatus::active);
    EXPECT_EQ(supervisorAgentStatusFromQueueWire(2), SupervisorAgentStatus::paused);
    EXPECT_EQ(supervisorAgentStatusFromQueueWire(3), SupervisorAgentStatus::offline);
    EXPECT_EQ(supervisorAgentStatusFromQueueWire(4), SupervisorAgentStatus::unspecified);
    EXPECT_EQ(supervisorAgentStatusFromQueueWire(-1), SupervisorAgentStatus::unspecified);
}

TEST(SupervisorTaskSettings, ChecksTheTitleFirstThenTheDurations) {
    struct Case {
        const char *name;
        Fields fields;
        QString error;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"blank title before a negative duration",
              {.title = " ", .minCallDuration = -1us},
              expected("Must not be empty.", QStringLiteral("title"))},
             {"negative minimum",
              {.title = "t", .minCallDuration = -1us},
              expected("Task durations must not be negative.")},
             {"negative post-processing",
              {.title = "t", .postProcessTime = -1us},
              expected("Task durations must not be negative.")},
             {"negative transferred minimum",
              {.title = "t", .minCallTransferredDuration = -1s},
              expected("Task durations must not be negative.")},
             {"negative wait",
              {.title = "t", .maxWaitDuration = -1s},
              expected("Task durations must not be negative.")},
             {"zeros",
              {.title = "t", .postProcessTime = 0us, .maxWaitDuration = 0us},
              QStringLiteral("<nothing thrown>")},
         }) {
        EXPECT_EQ(argumentErrorOf([&] { SupervisorTaskSettings settings(c.fields); }), c.error) << c.name;
    }
}

TEST(SupervisorTaskSettings, TrimsAndComparesEveryField) {
    const SupervisorTaskSettings settings({.title = " Продажи ", .minCallDuration = 5s, .nextQueueId = "  "});
    EXPECT_EQ(settings.title(), QStringLiteral("Продажи"));
    EXPECT_EQ(settings.nextQueueId(), std::nullopt);
    EXPECT_EQ(SupervisorTaskSettings({.title = "t", .nextQueueId = " q2 "}).nextQueueId(),
              QStringLiteral("q2"));

    const Fields base{.title = "t", .strategy = SupervisorTaskStrategy::random, .minCallDuration = 1s};
    EXPECT_EQ(SupervisorTaskSettings(base), SupervisorTaskSettings(base));
    Fields withPost = base;
    withPost.postProcessTime = 0us;
    EXPECT_NE(SupervisorTaskSettings(base), SupervisorTaskSettings(withPost));
    Fields withNext = base;
    withNext.nextQueueId = "q2";
    EXPECT_NE(SupervisorTaskSettings(base), SupervisorTaskSettings(withNext));
}

TEST(SupervisorTasksSnapshot, SortsByLowerCasedIdAndRefusesCaseTwins) {
    const DateTime at = DateTime::utc(2026, 1, 1);
    const SupervisorTasksSnapshot snapshot(
        {SupervisorTaskSummary({.queueId = "b"}), SupervisorTaskSummary({.queueId = " A "})}, at);
    ASSERT_EQ(snapshot.tasks().size(), 2);
    EXPECT_EQ(snapshot.tasks()[0].queueId(), QStringLiteral("A"));
    EXPECT_EQ(argumentErrorOf([&] {
                  SupervisorTasksSnapshot(
                      {SupervisorTaskSummary({.queueId = "q"}), SupervisorTaskSummary({.queueId = "Q"})}, at);
              }),
              expected("Duplicate queue id.", QStringLiteral("tasks")));
    EXPECT_EQ(argumentErrorOf([] { SupervisorTaskSummary({.queueId = " "}); }),
              expected("Must not be empty.", QStringLiteral("queueId")));

    const SupervisorTaskAgentsSnapshot agents(
        " q1 ", {SupervisorTaskAgent({.userId = "Zed"}), SupervisorTaskAgent({.userId = "amy"})}, true, at);
    EXPECT_EQ(agents.queueId(), QStringLiteral("q1"));
    EXPECT_EQ(agents.agents()[0].userId(), QStringLiteral("amy"));
    EXPECT_EQ(
        agents.agentsByUserId().value(QStringLiteral("zed"), SupervisorTaskAgent({.userId = "x"})).userId(),
        QStringLiteral("Zed"));
    EXPECT_EQ(argumentErrorOf([&] {
                  SupervisorTaskAgentsSnapshot(
                      "q1", {SupervisorTaskAgent({.userId = "a"}), SupervisorTaskAgent({.userId = "A"})},
                      true, at);
              }),
              expected("Duplicate user id.", QStringLiteral("agents")));

    EXPECT_EQ(argumentErrorOf([] {
                  SupervisorTaskGlobalAgentStatsSnapshot({SupervisorTaskGlobalAgentStat({.userId = "a1"}),
                                                          SupervisorTaskGlobalAgentStat({.userId = "A1"})});
              }),
              expected("Duplicate user id.", QStringLiteral("stats")));
}

TEST(SupervisorTaskEditorSnapshot, KeysAgentsAndDepartmentsLowerCasedAndTheLaterClashWins) {
    const SupervisorTaskSettings settings({.title = "t"});
    const SupervisorTaskEditorSnapshot editor(
        " q1 ", settings, {{" A1 ", {.priority = 1}}, {"a1", {.priority = 2}}, {"b", {.managed = true}}},
        {" Sales ", "sales", "HR"});
    EXPECT_EQ(editor.queueId(), QStringLiteral("q1"));
    EXPECT_EQ(editor.agentSettings().size(), 2);
    EXPECT_EQ(editor.agentSettings().value(QStringLiteral("a1")).priority, 2);
    EXPECT_EQ(editor.departmentIds(), (QSet<QString>{QStringLiteral("sales"), QStringLiteral("hr")}));

    EXPECT_EQ(argumentErrorOf([&] {
                  SupervisorTaskEditorSnapshot("q1", settings, {{" ", {}}}, {});
              }),
              expected("Must not be empty.", QStringLiteral("userId")));
    EXPECT_EQ(argumentErrorOf([&] { SupervisorTaskEditorSnapshot("q1", settings, {}, {" "}); }),
              expected("Must not be empty.", QStringLiteral("departmentId")));

    const SupervisorTaskSaveRequest save("q1", settings,
                                         {{"B2", {.paused = true}}, {"b2", {.managed = true}}});
    EXPECT_EQ(save.agentSettings().value(QStringLiteral("b2")),
              (SupervisorTaskAgentSettings{.managed = true}));
    EXPECT_EQ(argumentErrorOf([&] { SupervisorTaskSaveRequest(" ", settings, {}); }),
              expected("Must not be empty.", QStringLiteral("queueId")));
}

}  // namespace
}  // namespace vexo
