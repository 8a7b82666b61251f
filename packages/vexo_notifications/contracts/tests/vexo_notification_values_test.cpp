#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "vexo_notifications/contracts/vexo_notification.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"
#include "vexo_notifications/contracts/vexo_notification_snapshot.h"

namespace vexo {
namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

std::vector<QString> keys(const VexoNotificationDetails &details) {
    std::vector<QString> out;
    for (const auto &[key, value] : details) out.push_back(key);
    return out;
}

TEST(VexoNotificationDetails, RewritingAKeyKeepsItsPlace) {
    VexoNotificationDetails details{{s("status"), s("503")}, {s("kind"), s("http")}, {s("status"), s("504")}};
    details.set(s("kind"), s("grpc"));
    details.set(s("phone"), s("100"));
    EXPECT_EQ(keys(details), (std::vector<QString>{s("status"), s("kind"), s("phone")}));
    EXPECT_EQ(details.value(s("status")), s("504"));
    EXPECT_EQ(details.value(s("kind")), s("grpc"));
    EXPECT_EQ(details.value(s("missing")), std::nullopt);
}

TEST(VexoNotificationDetails, EqualityLooksAtTheOrder) {
    const VexoNotificationDetails ab{{s("a"), s("1")}, {s("b"), s("2")}};
    const VexoNotificationDetails ba{{s("b"), s("2")}, {s("a"), s("1")}};
    EXPECT_NE(ab, ba);
    EXPECT_EQ(ab, (VexoNotificationDetails{{s("a"), s("1")}}.with(s("b"), s("2"))));
}

TEST(VexoNotificationDraft, ErrorIsAlwaysOfSeverityErrorAndLeavesTheRestEmpty) {
    const auto draft = VexoNotificationDraft::error(
        s("call.success"), s("text"), s("call.answer"), VexoNotificationSource::sip,
        {.details = {{s("k"), s("v")}}, .fallbackTitle = s("Title")});
    EXPECT_EQ(draft.severity(), VexoNotificationSeverity::error);
    EXPECT_EQ(draft.code(), s("call.success"));
    EXPECT_EQ(draft.fallbackTitle(), s("Title"));
    EXPECT_EQ(draft.details(), (VexoNotificationDetails{{s("k"), s("v")}}));
    EXPECT_EQ(draft.correlationId(), std::nullopt);
    EXPECT_EQ(draft.aggregationKey(), std::nullopt);
    EXPECT_EQ(draft.stackTrace(), std::nullopt);
    EXPECT_EQ(draft.occurredAt(), std::nullopt);
    EXPECT_EQ(draft.messageAccent(), std::nullopt);
}

VexoNotification sample() {
    return VexoNotification({.id = s("1700000000000000-1"),
                             .code = s("call.failed"),
                             .title = s("Ошибка"),
                             .severity = VexoNotificationSeverity::error,
                             .source = VexoNotificationSource::sip,
                             .message = s("Вызов не удался"),
                             .operation = s("call.start"),
                             .correlationId = s("call-1"),
                             .occurredAt = DateTime::utc(2024, 1, 2),
                             .lastOccurredAt = DateTime::utc(2024, 1, 2),
                             .messageMarkerColor = 0xFF00FF00,
                             .details = {{s("status"), s("486")}}});
}

TEST(VexoNotification, CopyReplacesReadAndKeepsWhatItIsNotGiven) {
    const VexoNotification original = sample();
    const VexoNotification read = original.copyWith(true);
    VexoNotificationFields expected = original.fields();
    expected.isRead = true;
    EXPECT_EQ(read.fields(), expected);
    EXPECT_FALSE(read.copyWith(false).isRead());

    const VexoNotification merged = original.copyWith(
        false,
        {.lastOccurredAt = DateTime::utc(2024, 1, 3), .occurrenceCount = 2, .correlationId = std::nullopt});
    EXPECT_EQ(merged.correlationId(), s("call-1"));
    EXPECT_EQ(merged.lastOccurredAt(), DateTime::utc(2024, 1, 3));
    EXPECT_EQ(merged.occurredAt(), DateTime::utc(2024, 1, 2));
    EXPECT_EQ(merged.occurrenceCount(), 2);
    EXPECT_EQ(original.copyWith(false, {.correlationId = s("call-2")}).correlationId(), s("call-2"));
}

TEST(VexoNotificationSnapshot, CountsTheUnread) {
    EXPECT_EQ(VexoNotificationSnapshot().unreadCount(), 0);
    const VexoNotification unread = sample();
    const VexoNotificationSnapshot snapshot({unread, unread.copyWith(true), unread});
    EXPECT_EQ(snapshot.unreadCount(), 2);
}

}  // namespace
}  // namespace vexo
