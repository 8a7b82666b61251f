#pragma once

// The failure record of the application core: what the settings repository, the start of calling
// before sign-in, the password change and the settings dialog report when something goes wrong.
// It is shown as an error notification (publishClientFailure), or kept where it arose. The
// underlying error is kept as its text form only, with its stack trace as text; nothing reads more
// of it. An immutable value, safe to read from any thread.
//
//     try { … } catch (...) {
//         publishClientFailure(sink, ClientFailure(u"settings.configuration_load_failed"_s,
//                                                  ClientFailureSource::settings, message,
//                                                  u"settings.load"_s,
//                                                  ClientFailureOptions::fromError(std::current_exception())));
//     }

#include <QString>
#include <exception>
#include <optional>

#include "vexo_notifications/contracts/vexo_notification.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"
#include "vexo_notifications/contracts/vexo_notification_sink.h"

namespace vexo {

enum class ClientFailureSource { auth, session, audio, settings, password };

// "auth", "session", "audio", "settings", "password".
QString clientFailureSourceName(ClientFailureSource source);

struct ClientFailureOptions {
    // The text form of the underlying error.
    std::optional<QString> error = {};
    std::optional<QString> stackTrace = {};

    // The error's text form and the stack our error kinds carry (none when it has none).
    static ClientFailureOptions fromError(const std::exception_ptr &error);
};

class ClientFailure {
public:
    using Options = ClientFailureOptions;

    // `code` and `operation` are dotted ("settings.configuration_load_failed", "settings.load");
    // `message` is the Russian text for the user.
    ClientFailure(QString code, ClientFailureSource source, QString message, QString operation,
                  Options options = {});

    const QString &code() const { return code_; }
    ClientFailureSource source() const { return source_; }
    const QString &message() const { return message_; }
    const QString &operation() const { return operation_; }
    const std::optional<QString> &error() const { return options_.error; }
    const std::optional<QString> &stackTrace() const { return options_.stackTrace; }

    // An error notification: auth and session failures are the server interface's (grpc), audio
    // ones media, settings and password ones the application's (other); the details are "source"
    // and, when there is an error, "error".
    VexoNotificationDraft toNotificationDraft() const;

private:
    QString code_;
    ClientFailureSource source_;
    QString message_;
    QString operation_;
    Options options_;
};

// Raises the failure's notification. A free function rather than a member of the centre, so that
// the notification package does not depend on the application core that stands above it.
VexoNotification publishClientFailure(VexoNotificationSink &sink, const ClientFailure &failure);

}  // namespace vexo
