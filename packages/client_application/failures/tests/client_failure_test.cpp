#include "client_application/failures/client_failure.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

TEST(ClientFailure, BecomesAnErrorNotificationOfItsArea) {
    struct Case {
        ClientFailureSource source;
        std::optional<QString> error;
        VexoNotificationSource notificationSource;
        VexoNotificationDetails details;
    };
    for (const Case &c : std::initializer_list<Case>{
             {ClientFailureSource::password,
              std::nullopt,
              VexoNotificationSource::other,
              {{s("source"), s("password")}}},
             {ClientFailureSource::session,
              s("Bad state: closed"),
              VexoNotificationSource::grpc,
              {{s("source"), s("session")}, {s("error"), s("Bad state: closed")}}},
             {ClientFailureSource::auth,
              std::nullopt,
              VexoNotificationSource::grpc,
              {{s("source"), s("auth")}}},
             {ClientFailureSource::audio,
              std::nullopt,
              VexoNotificationSource::media,
              {{s("source"), s("audio")}}},
             {ClientFailureSource::settings,
              s(""),
              VexoNotificationSource::other,
              {{s("source"), s("settings")}, {s("error"), s("")}}},
         }) {
        SCOPED_TRACE(clientFailureSourceName(c.source).toStdString());
        const ClientFailure failure(s("a.failed"), c.source, s("Не удалось."), s("a.run"),
                                    {.error = c.error, .stackTrace = s("#0 main")});
        const VexoNotificationDraft expected(s("a.failed"), s("Не удалось."), s("a.run"),
                                             VexoNotificationSeverity::error, c.notificationSource,
                                             {.stackTrace = s("#0 main"), .details = c.details});
        EXPECT_EQ(failure.toNotificationDraft(), expected);
    }
}

TEST(ClientFailure, KeepsTheErrorAsTextWithItsStack) {
    const ClientFailureOptions none = ClientFailureOptions::fromError(nullptr);
    EXPECT_EQ(none.error, std::nullopt);
    EXPECT_EQ(none.stackTrace, std::nullopt);

    const StateError closed(s("Session is closed."));
    const ClientFailureOptions ours = ClientFailureOptions::fromError(std::make_exception_ptr(closed));
    EXPECT_EQ(ours.error, s("Bad state: Session is closed."));
    if (!closed.stackTrace().isEmpty()) {
        EXPECT_EQ(ours.stackTrace, closed.stackTrace());
    }

    const ClientFailureOptions foreign =
        ClientFailureOptions::fromError(std::make_exception_ptr(std::runtime_error("boom")));
    EXPECT_EQ(foreign.error, s("boom"));
    EXPECT_EQ(foreign.stackTrace, std::nullopt);
}

class RecordingSink : public VexoNotificationSink {
public:
    VexoNotification add(const VexoNotificationDraft &draft) override {
        drafts.push_back(draft);
        return VexoNotification({.id = s("1-1"), .code = draft.code()});
    }
    std::vector<VexoNotificationDraft> drafts;
};

TEST(ClientFailure, IsPublishedAsItsDraft) {
    RecordingSink sink;
    const ClientFailure failure(s("settings.save_failed"), ClientFailureSource::settings, s("Ошибка"),
                                s("settings.save"));
    EXPECT_EQ(publishClientFailure(sink, failure).code(), s("settings.save_failed"));
    ASSERT_EQ(sink.drafts.size(), 1u);
    EXPECT_EQ(sink.drafts[0], failure.toNotificationDraft());
}

}  // namespace
}  // namespace vexo
