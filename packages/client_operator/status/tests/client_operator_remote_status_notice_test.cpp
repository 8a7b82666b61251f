#include <gtest/gtest.h>

#include "client_operator/status/client_operator_call_workflow.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

using Origin = ClientOperatorRemoteStatusOrigin;

TEST(ClientOperatorRemoteStatusNotice, NamesWhoSetTheStatusAndWhy) {
    const auto directory = DirectorySnapshot::build(
        {.users = {DirectoryUser{.id = QStringLiteral("u7"), .name = QStringLiteral(" Анна ")}}}, 1);
    struct Case {
        Origin origin;
        OperatorWorkStatus status;
        std::optional<QString> comment;
        std::optional<QString> supervisorId;
        const char *message;
        const char *key;
    };
    for (const Case &c : std::initializer_list<Case>{
             {Origin::system, OperatorWorkStatus::blocked, QStringLiteral("no_answer"), std::nullopt,
              "Система установила статус «Блокировка»: не отвечен вызов по групповому номеру.",
              "system|blocked||no_answer"},
             {Origin::system, OperatorWorkStatus::onBreak, QStringLiteral(" пауза "), std::nullopt,
              "Система установила статус «Перерыв». Причина: пауза", "system|onBreak||пауза"},
             {Origin::system, OperatorWorkStatus::available, std::nullopt, std::nullopt,
              "Система установила статус «Готов».", "system|available||"},
             {Origin::supervisor, OperatorWorkStatus::onBreak, QStringLiteral("обед"), QStringLiteral("u7"),
              "Супервизор «Анна» установил статус «Перерыв». Комментарий: обед",
              "supervisor|onBreak|u7|обед"},
             {Origin::supervisor, OperatorWorkStatus::notDisturb, std::nullopt, QStringLiteral("M2"),
              "Супервизор «M2» установил статус «Занят».", "supervisor|notDisturb|m2|"},
             {Origin::supervisor, OperatorWorkStatus::offline, QStringLiteral(" "), std::nullopt,
              "Супервизор установил статус «Офлайн».", "supervisor|offline||"}}) {
        SCOPED_TRACE(c.message);
        const ClientOperatorRemoteStatusChange change{.status = c.status,
                                                      .origin = c.origin,
                                                      .comment = c.comment,
                                                      .supervisorId = c.supervisorId,
                                                      .requestId = QStringLiteral("r-1")};
        const auto draft = change.toNotificationDraft(&directory, 0xFF107C10);
        EXPECT_EQ(draft.message(), QString::fromUtf8(c.message));
        EXPECT_EQ(draft.aggregationKey(), QString::fromUtf8(c.key));
        EXPECT_EQ(draft.messageAccent(),
                  (VexoNotificationMessageAccent{clientOperatorWorkStatusLabel(c.status), 0xFF107C10}));
    }
}

TEST(ClientOperatorRemoteStatusNotice, IsAnInformationFromTheApplicationTiedToTheRequest) {
    const ClientOperatorRemoteStatusChange change{.status = OperatorWorkStatus::onBreak,
                                                  .origin = Origin::supervisor,
                                                  .supervisorId = QStringLiteral("u7"),
                                                  .requestId = QStringLiteral("r-9")};
    const auto draft = change.toNotificationDraft(nullptr, 0xFFCA5010);
    EXPECT_EQ(draft.code(), QStringLiteral("operator.status_changed_remotely"));
    EXPECT_EQ(draft.operation(), QStringLiteral("operator.remote_status"));
    EXPECT_EQ(draft.severity(), VexoNotificationSeverity::information);
    EXPECT_EQ(draft.source(), VexoNotificationSource::other);
    EXPECT_EQ(draft.fallbackTitle(), QStringLiteral("Статус изменён"));
    EXPECT_EQ(draft.correlationId(), QStringLiteral("r-9"));
    EXPECT_EQ(draft.message(), QStringLiteral("Супервизор «u7» установил статус «Перерыв»."));
}

}  // namespace
}  // namespace vexo
