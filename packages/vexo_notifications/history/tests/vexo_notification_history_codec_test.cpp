#include "vexo_notifications/history/vexo_notification_history_codec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <map>

#include "platform/errors/errors.h"

namespace vexo {
namespace {

VexoNotification full() {
    return VexoNotification({
        .id = "1704164645000000-1",
        .code = "sip.register.failed",
        .title = "Ошибка регистрации",
        .severity = VexoNotificationSeverity::error,
        .source = VexoNotificationSource::sipMedia,
        .message = "Line \"1\"\n\ttab\\ \x01 end",
        .operation = "sip.register",
        .correlationId = "call-7",
        .aggregationKey = "sip:503",
        .stackTrace = "#0 main\n#1 start",
        .occurredAt = DateTime::local(2024, 1, 2, 3, 4, 5, 6),
        .lastOccurredAt = DateTime::local(2024, 1, 2, 3, 4, 6, 7, 8),
        .occurrenceCount = 3,
        .isRead = true,
        .messageAccent = VexoNotificationMessageAccent{"+7 900", 0xFFFFFFFF},
        .messageMarkerColor = 0xFF2E7D32,
        .details = {{"status", "503"}, {"kind", "http"}},
    });
}

VexoNotification plain() {
    return VexoNotification({
        .id = "2-2",
        .code = "c",
        .title = "t",
        .severity = VexoNotificationSeverity::information,
        .source = VexoNotificationSource::other,
        .message = "m",
        .occurredAt = DateTime::local(2024, 5, 6, 7, 8, 9),
        .lastOccurredAt = DateTime::local(2024, 5, 6, 7, 8, 9),
    });
}

TEST(VexoNotificationHistoryCodec, WritesTheKeysInOrderIndentedByTwoSpaces) {
    EXPECT_EQ(VexoNotificationHistoryCodec::encode({"agent \"7\"", {plain()}}).toStdString(),
              R"({
  "schemaVersion": 1,
  "agentId": "agent \"7\"",
  "notifications": [
    {
      "id": "2-2",
      "code": "c",
      "title": "t",
      "severity": "information",
      "source": "other",
      "message": "m",
      "operation": null,
      "correlationId": null,
      "aggregationKey": null,
      "stackTrace": null,
      "occurredAt": "2024-05-06T07:08:09.000",
      "lastOccurredAt": "2024-05-06T07:08:09.000",
      "occurrenceCount": 1,
      "isRead": false,
      "messageAccent": null,
      "messageMarkerColor": null,
      "details": {}
    }
  ]
}
)");
    EXPECT_EQ(VexoNotificationHistoryCodec::encode({"a", {}}).toStdString(),
              "{\n  \"schemaVersion\": 1,\n  \"agentId\": \"a\",\n  \"notifications\": []\n}\n");
}

TEST(VexoNotificationHistoryCodec, ReadsBackWhatItWrote) {
    const VexoNotificationHistoryDocument document{"agent", {full(), plain()}};
    const QString text = VexoNotificationHistoryCodec::encode(document);
    EXPECT_EQ(VexoNotificationHistoryCodec::decode(text), document);
}

TEST(VexoNotificationHistoryCodec, ADamagedDocumentFailsWithItsRule) {
    struct Case {
        const char *text;
        const char *message;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"[]", "Notification history must be an object."},
             {R"({"schemaVersion": 2, "agentId": "a", "notifications": []})",
              "Unsupported notification history schema."},
             {R"({"schemaVersion": "1", "agentId": "a", "notifications": []})",
              "Unsupported notification history schema."},
             {R"({"agentId": "a", "notifications": []})", "Unsupported notification history schema."},
             {R"({"schemaVersion": 1, "notifications": []})", "Missing notification field: agentId."},
             {R"({"schemaVersion": 1, "agentId": "  ", "notifications": []})",
              "Missing notification field: agentId."},
             {R"({"schemaVersion": 1, "agentId": "a", "notifications": {}})",
              "Notification history list is missing."},
             {R"({"schemaVersion": 1, "agentId": "a"})", "Notification history list is missing."}}) {
        SCOPED_TRACE(c.text);
        try {
            VexoNotificationHistoryCodec::decode(QString::fromUtf8(c.text));
            ADD_FAILURE() << "decoded";
        } catch (const FormatError &error) {
            EXPECT_EQ(error.message().toStdString(), c.message);
        }
    }
    for (const char *broken : {"", "{\"schemaVersion\": 1,", "{\"a\": 1,}", "[1 2]", "tru", "\"\\x\"", "{} x",
                               "01", "\"a\nb\"", "-", "1.", "1e"}) {
        SCOPED_TRACE(broken);
        EXPECT_THROW(VexoNotificationHistoryCodec::decode(QString::fromUtf8(broken)), FormatError);
    }
    EXPECT_THROW(VexoNotificationHistoryCodec::decode(QString(100000, u'[')), FormatError);
    EXPECT_EQ(
        VexoNotificationHistoryCodec::decode(R"({"schemaVersion": 1.0, "agentId": "a", "notifications": []})")
            .agentId,
        "a");
}

// One element as raw JSON: the valid fields, with the case's keys replaced (a null QString drops one).
QString element(const std::map<QString, QString> &changes) {
    const std::vector<std::pair<QString, QString>> valid{
        {"id", R"("1-1")"},
        {"code", R"("c")"},
        {"title", R"("t")"},
        {"severity", R"("warning")"},
        {"source", R"("grpc")"},
        {"message", R"("m")"},
        {"occurredAt", R"("2024-01-02T03:04:05.000")"},
        {"lastOccurredAt", R"("2024-01-02T03:04:05.000")"},
        {"occurrenceCount", "2"},
        {"isRead", "false"},
        {"messageAccent", R"({"text": "x", "color": 4294967295})"},
        {"messageMarkerColor", "0"},
        {"details", R"({"a": "b"})"},
    };
    QStringList members;
    for (const auto &[key, value] : valid) {
        const auto change = changes.find(key);
        const QString raw = change == changes.end() ? value : change->second;
        if (!raw.isNull()) members << QStringLiteral("\"%1\": %2").arg(key, raw);
    }
    for (const auto &[key, raw] : changes) {
        const bool known =
            std::any_of(valid.begin(), valid.end(), [&](const auto &field) { return field.first == key; });
        if (!known && !raw.isNull()) members << QStringLiteral("\"%1\": %2").arg(key, raw);
    }
    return u'{' + members.join(u", ") + u'}';
}

std::vector<VexoNotification> decodeList(const QStringList &elements) {
    return VexoNotificationHistoryCodec::decode(
               QStringLiteral(R"({"schemaVersion": 1, "agentId": "a", "notifications": [%1]})")
                   .arg(elements.join(u", ")))
        .notifications;
}

TEST(VexoNotificationHistoryCodec, ReadsEscapesAndTakesTheLastOfARepeatedKey) {
    const auto loaded = decodeList({element({{"message", R"("\u0041\ud83d\ude00\/\"")"}, {"code", R"("x")"}})
                                        .replace(R"("code": "x")", R"("code": "first", "code": "last")")});
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].message(), QStringLiteral("A\U0001F600/\""));
    EXPECT_EQ(loaded[0].code(), "last");
}

TEST(VexoNotificationHistoryCodec, AnElementThatBreaksARuleIsSkippedAndTheOthersLoad) {
    struct Case {
        const char *key;
        const char *raw;  // nullptr: the key is missing
    };
    for (const Case &c :
         std::initializer_list<Case>{{"id", nullptr},
                                     {"id", R"("  ")"},
                                     {"code", "7"},
                                     {"title", R"("")"},
                                     {"message", nullptr},
                                     {"severity", R"("Error")"},
                                     {"source", R"("SIP")"},
                                     {"occurredAt", R"("yesterday")"},
                                     {"lastOccurredAt", nullptr},
                                     {"occurrenceCount", "0"},
                                     {"occurrenceCount", "1.0"},
                                     {"occurrenceCount", "1e0"},
                                     {"occurrenceCount", R"("1")"},
                                     {"occurrenceCount", nullptr},
                                     {"isRead", R"("false")"},
                                     {"messageAccent", R"("x")"},
                                     {"messageAccent", R"({"text": " ", "color": 1})"},
                                     {"messageAccent", R"({"color": 1})"},
                                     {"messageAccent", R"({"text": "x", "color": -1})"},
                                     {"messageAccent", R"({"text": "x", "color": 4294967296})"},
                                     {"messageAccent", R"({"text": "x", "color": 1.5})"},
                                     {"messageMarkerColor", "-1"},
                                     {"messageMarkerColor", R"("red")"},
                                     {"details", "[]"}}) {
        SCOPED_TRACE(std::string(c.key) + " = " + (c.raw ? c.raw : "<missing>"));
        const auto loaded = decodeList({element({{c.key, c.raw ? QString::fromUtf8(c.raw) : QString()}}), "7",
                                        element({{"id", R"("kept")"}})});
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0].id(), "kept");
    }
}

TEST(VexoNotificationHistoryCodec, OptionalFieldsAndDetailsReadLeniently) {
    const auto loaded =
        decodeList({element({{"operation", R"("")"},
                             {"correlationId", "5"},
                             {"stackTrace", R"(" trace ")"},
                             {"messageAccent", "null"},
                             {"messageMarkerColor", "null"},
                             {"details", R"({"n": 1, "s": "v", "z": null, "o": {}, "a": "w"})"}}),
                    element({{"id", R"("no-details")"}, {"details", QString()}}),
                    element({{"id", R"("null-details")"}, {"details", "null"}})});
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].operation(), std::nullopt);
    EXPECT_EQ(loaded[0].correlationId(), std::nullopt);
    EXPECT_EQ(loaded[0].stackTrace(), " trace ");
    EXPECT_EQ(loaded[0].messageAccent(), std::nullopt);
    EXPECT_EQ(loaded[0].messageMarkerColor(), std::nullopt);
    EXPECT_EQ(loaded[0].details(), VexoNotificationDetails({{"s", "v"}, {"a", "w"}}));
    EXPECT_TRUE(loaded[1].details().isEmpty());
    EXPECT_TRUE(loaded[2].details().isEmpty());
}

}  // namespace
}  // namespace vexo
