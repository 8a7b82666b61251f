#include "client_supervisor/tasks/client_supervisor_task_draft.h"

#include <gtest/gtest.h>

#include <limits>

#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Agents = QHash<QString, SupervisorTaskAgentSettings>;

// A draft every rule accepts.
ClientSupervisorTaskDraft valid() {
    return ClientSupervisorTaskDraft({.title = "Продажи",
                                      .strategy = SupervisorTaskStrategy::priority,
                                      .minCallDuration = 10s,
                                      .postProcessingDuration = 5s,
                                      .minTransferredCallDuration = 0s,
                                      .maxWaitDuration = 1s,
                                      .nextQueueId = "q2"});
}

TEST(ClientSupervisorTaskDuration, ParsesMinutesAndSecondsOnly) {
    constexpr qint64 maximumSeconds = std::numeric_limits<Duration::rep>::max() / 1'000'000;
    const QString lastMinute = QString::number(maximumSeconds / 60);
    struct Case {
        QString text;
        std::optional<Duration> parsed;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"1:5", 65s},
             {"00:00", 0s},
             {" 02 : +07 ", 127s},
             {"\u00A01:05\u3000", 65s},
             {"100:00", 6000s},
             {"-0:05", 5s},
             {"01:60", std::nullopt},
             {"1:05:00", std::nullopt},
             {"-1:00", std::nullopt},
             {"1:-5", std::nullopt},
             {"abc", std::nullopt},
             {"", std::nullopt},
             {":", std::nullopt},
             {"1:", std::nullopt},
             {"15", std::nullopt},
             {"0x1:00", std::nullopt},
             {"1:0x5", std::nullopt},
             {"1.5:00", std::nullopt},
             {"+:00", std::nullopt},
             {"1 0:00", std::nullopt},
             {"\u0661:00", std::nullopt},
             {"123456789012345678901234567890:00", std::nullopt},
             {lastMinute + ":00", std::chrono::seconds(maximumSeconds / 60 * 60)},
             {QString::number(maximumSeconds / 60 + 1) + ":00", std::nullopt},
         }) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseTaskDuration(c.text), c.parsed);
    }
}

TEST(ClientSupervisorTaskDuration, FormatsWholeMinutesAndTwoDigitSeconds) {
    struct Case {
        Duration duration;
        const char *text;
    };
    for (const Case &c : std::initializer_list<Case>{{0s, "00:00"},
                                                     {5s, "00:05"},
                                                     {65s, "01:05"},
                                                     {65s + 999ms, "01:05"},
                                                     {599s, "09:59"},
                                                     {6000s, "100:00"},
                                                     {-65s, "-01:05"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatTaskDuration(c.duration), c.text);
        if (c.duration >= 0s && c.duration % 1s == 0s) {
            EXPECT_EQ(parseTaskDuration(c.text), c.duration);
        }
    }
}

TEST(ClientSupervisorTaskDraftValidation, ReportsTheFirstBrokenRule) {
    struct Case {
        const char *name;
        std::optional<ClientSupervisorTaskDraft> draft;
        Agents agents;
        std::optional<QString> message;
    };
    const ClientSupervisorTaskDraft draft = valid();
    const Agents lastValue{{"a", {.priority = 2147483647, .planSuccessfulCalls = 2147483647}}, {"b", {}}};
    for (const Case &c : std::initializer_list<Case>{
             {"valid, with the largest priority and plan", draft, lastValue, std::nullopt},
             {"not loaded", std::nullopt, {}, "Настройки задачи ещё не загружены."},
             {"blank title and no strategy",
              draft.copyWith({.title = " \t", .strategy = SupervisorTaskStrategy::unspecified}),
              {},
              "Укажите название задачи."},
             {"no strategy",
              draft.copyWith({.strategy = SupervisorTaskStrategy::unspecified}),
              {},
              "Выберите стратегию распределения."},
             {"negative call",
              draft.copyWith({.minCallDuration = -1us}),
              {},
              "Длительность звонка не может быть отрицательной."},
             {"negative transferred call",
              draft.copyWith({.minTransferredCallDuration = -1s}),
              {},
              "Длительность звонка не может быть отрицательной."},
             {"zero calls",
              draft.copyWith({.minCallDuration = 0s, .minTransferredCallDuration = 0s}),
              {},
              std::nullopt},
             {"post-processing 4 s",
              draft.copyWith({.postProcessingDuration = 4s}),
              {},
              "Время обработки не может быть меньше 5 секунд."},
             {"post-processing just short of 5 s",
              draft.copyWith({.postProcessingDuration = 5s - 1us}),
              {},
              "Время обработки не может быть меньше 5 секунд."},
             {"post-processing 5 s", draft.copyWith({.postProcessingDuration = 5s}), {}, std::nullopt},
             {"maximum wait 0 s",
              draft.copyWith({.maxWaitDuration = 999ms}),
              {},
              "Ожидание в очереди не может быть меньше 1 секунды."},
             {"maximum wait 1 s", draft.copyWith({.maxWaitDuration = 1s}), {}, std::nullopt},
             {"no optional durations",
              draft.copyWith({.clearPostProcessingDuration = true,
              .clearMinTransferredCallDuration = true,
              .clearMaxWaitDuration = true}),
              {},
              std::nullopt},
             {"priority beyond 32 bits",
              draft,
              {{"a", {.priority = 2147483648}}},
              "Приоритет и план агента должны быть целыми числами от 0 до 2147483647."},
             {"negative plan",
              draft,
              {{"a", {.planSuccessfulCalls = -1}}},
              "Приоритет и план агента должны быть целыми числами от 0 до 2147483647."},
             {"agents after the draft's rules",
              draft.copyWith({.maxWaitDuration = 0s}),
              {{"a", {.priority = -1}}},
              "Ожидание в очереди не может быть меньше 1 секунды."},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validateTaskDraft(c.draft, c.agents), c.message);
    }
}

TEST(ClientSupervisorTaskDraft, AClearFlagBeatsAValueAndUnnamedFieldsStay) {
    const ClientSupervisorTaskDraft draft = valid();
    const auto cleared = draft.copyWith({.postProcessingDuration = 9s,
                                         .minTransferredCallDuration = 9s,
                                         .maxWaitDuration = 9s,
                                         .nextQueueId = "q9",
                                         .clearPostProcessingDuration = true,
                                         .clearMinTransferredCallDuration = true,
                                         .clearMaxWaitDuration = true,
                                         .clearNextQueueId = true});
    EXPECT_EQ(cleared, ClientSupervisorTaskDraft({.title = "Продажи",
                                                  .strategy = SupervisorTaskStrategy::priority,
                                                  .minCallDuration = 10s}));
    EXPECT_EQ(draft.copyWith({}), draft);
    const auto retitled = draft.copyWith({.title = " Новая "});
    EXPECT_EQ(retitled.title(), " Новая ");
    EXPECT_EQ(retitled.copyWith({.title = "Продажи"}), draft);
}

TEST(ClientSupervisorTaskDraft, DraftsDifferingOnlyInTheNextQueueAreUnequal) {
    const ClientSupervisorTaskDraft draft = valid();
    EXPECT_NE(draft, draft.copyWith({.nextQueueId = "q3"}));
    EXPECT_NE(draft, draft.copyWith({.clearNextQueueId = true}));
    EXPECT_NE(draft, draft.copyWith({.maxWaitDuration = 1s + 1us}));
}

TEST(ClientSupervisorTaskDraft, ComesFromTheSettingsWithoutDefaults) {
    const SupervisorTaskSettings bare({.title = " Ночь ", .strategy = SupervisorTaskStrategy::random});
    EXPECT_EQ(ClientSupervisorTaskDraft::fromSettings(bare),
              ClientSupervisorTaskDraft({.title = "Ночь", .strategy = SupervisorTaskStrategy::random}));

    const SupervisorTaskSettings full({.title = "День",
                                       .strategy = SupervisorTaskStrategy::lastCallTotal,
                                       .minCallDuration = 3s,
                                       .postProcessTime = 6s,
                                       .minCallTransferredDuration = 2s,
                                       .maxWaitDuration = 40s,
                                       .nextQueueId = " q2 "});
    const auto draft = ClientSupervisorTaskDraft::fromSettings(full);
    EXPECT_EQ(draft, ClientSupervisorTaskDraft({.title = "День",
                                                .strategy = SupervisorTaskStrategy::lastCallTotal,
                                                .minCallDuration = 3s,
                                                .postProcessingDuration = 6s,
                                                .minTransferredCallDuration = 2s,
                                                .maxWaitDuration = 40s,
                                                .nextQueueId = "q2"}));
    EXPECT_EQ(settingsForSave(draft), full);
}

TEST(ClientSupervisorTaskDraft, SavesTheTitleTrimmedAndTheNextQueueOnlyWithAMaximumWait) {
    const auto withoutWait = valid().copyWith({.title = "  Продажи  ", .clearMaxWaitDuration = true});
    ASSERT_EQ(validateTaskDraft(withoutWait, {}), std::nullopt);
    const SupervisorTaskSettings saved = settingsForSave(withoutWait);
    EXPECT_EQ(saved.title(), "Продажи");
    EXPECT_EQ(saved.maxWaitDuration(), std::nullopt);
    EXPECT_EQ(saved.nextQueueId(), std::nullopt);
    EXPECT_EQ(saved.postProcessTime(), 5s);
    EXPECT_EQ(saved.minCallTransferredDuration(), 0s);

    const SupervisorTaskSettings waiting = settingsForSave(valid());
    EXPECT_EQ(waiting.maxWaitDuration(), 1s);
    EXPECT_EQ(waiting.nextQueueId(), "q2");
}

}  // namespace
}  // namespace vexo
