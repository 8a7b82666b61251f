#include "client_application/failures/client_failure.h"

#include <utility>

#include "platform/async/scheduler.h"

namespace vexo {
namespace {

struct SourceRow {
    ClientFailureSource value;
    const char16_t *name;
    VexoNotificationSource notificationSource;
};

constexpr SourceRow sources[] = {
    {ClientFailureSource::auth, u"auth", VexoNotificationSource::grpc},
    {ClientFailureSource::session, u"session", VexoNotificationSource::grpc},
    {ClientFailureSource::audio, u"audio", VexoNotificationSource::media},
    {ClientFailureSource::settings, u"settings", VexoNotificationSource::other},
    {ClientFailureSource::password, u"password", VexoNotificationSource::other},
};

const SourceRow &rowOf(ClientFailureSource source) {
    for (const SourceRow &row : sources) {
        if (row.value == source) return row;
    }
    return sources[0];  // not reached: every enumerator has a row
}

}  // namespace

QString clientFailureSourceName(ClientFailureSource source) {
    return QString::fromUtf16(rowOf(source).name);
}

ClientFailureOptions ClientFailureOptions::fromError(const std::exception_ptr &error) {
    if (!error) return {};
    QString stack = async::stackTraceOf(error);
    return {.error = async::errorText(error),
            .stackTrace = stack.isEmpty() ? std::nullopt : std::optional<QString>(std::move(stack))};
}

ClientFailure::ClientFailure(QString code, ClientFailureSource source, QString message, QString operation,
                             Options options)
    : code_(std::move(code)),
      source_(source),
      message_(std::move(message)),
      operation_(std::move(operation)),
      options_(std::move(options)) {}

VexoNotificationDraft ClientFailure::toNotificationDraft() const {
    VexoNotificationDetails details{{QStringLiteral("source"), clientFailureSourceName(source_)}};
    if (options_.error) details.set(QStringLiteral("error"), *options_.error);
    return VexoNotificationDraft(code_, message_, operation_, VexoNotificationSeverity::error,
                                 rowOf(source_).notificationSource,
                                 {.stackTrace = options_.stackTrace, .details = std::move(details)});
}

VexoNotification publishClientFailure(VexoNotificationSink &sink, const ClientFailure &failure) {
    return sink.add(failure.toNotificationDraft());
}

}  // namespace vexo
