// Drafts that carry secrets go through the real centre into the real history file, and none of the
// secret values reaches the file's bytes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/async/fake_scheduler.h"
#include "platform/async/testing/future_matchers.h"
#include "vexo_notifications/history/vexo_notification_history_controller.h"

namespace vexo {
namespace {

using async::testing::Completes;

TEST(HistoryFile, NoSecretReachesTheFile) {
    struct Case {
        VexoNotificationDraft draft;
        std::vector<const char *> secrets;
    };
    const auto error = [](const char *code, const char *message,
                          VexoNotificationDraft::Options options = {}) {
        return VexoNotificationDraft(code, message, "test.op", VexoNotificationSeverity::error,
                                     VexoNotificationSource::grpc, std::move(options));
    };
    const std::vector<Case> cases{
        {error("http.failed", "GET /x HTTP/1.1\nAuthorization: Bearer h3aderT0k\nCookie: sid=c00kieVal\n"),
         {"h3aderT0k", "c00kieVal"}},
        {error("http.failed", "GET https://h.example/x?access_token=qu3ryT0k&y=1"), {"qu3ryT0k"}},
        {error("grpc.failed", R"(request {"user":"a","password":"js0nPa55"})"), {"js0nPa55"}},
        {error("grpc.failed", "refused", {.details = {{"accessToken", "d3tailT0k"}, {"kind", "http"}}}),
         {"d3tailT0k"}},
        {error("sip.failed", "crash", {.stackTrace = "#0 connect(password=st4ckPw)\n#1 main"}), {"st4ckPw"}},
        {error("sip.failed", "call to +7 900",
               {.messageAccent = VexoNotificationMessageAccent{"token=acc3ntT0k", 0xFF2E7D32}}),
         {"acc3ntT0k"}},
    };

    async::FakeScheduler scheduler;
    QTemporaryDir root;
    const QString settings = QDir(root.path()).filePath("client_settings.json");
    auto created = createVexoNotificationHistoryStorage("agent-1", settings);
    scheduler.runUntilIdle();
    VexoNotificationCenter center(scheduler);
    VexoNotificationHistoryController history("agent-1", center, nullptr, created.value(), scheduler);
    auto started = history.start();
    scheduler.runUntilIdle();
    ASSERT_THAT(started, Completes());
    for (const Case &c : cases) center.add(c.draft);
    auto flushed = history.flush();
    scheduler.runUntilIdle();
    ASSERT_THAT(flushed, Completes());

    QFile file(QDir(root.path()).filePath(notificationHistoryFileName("agent-1")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("\"code\": \"http.failed\"")) << "the notifications are in the file";
    for (const Case &c : cases) {
        for (const char *secret : c.secrets) EXPECT_FALSE(bytes.contains(secret)) << secret;
    }
}

}  // namespace
}  // namespace vexo
