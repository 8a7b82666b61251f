#include "vexo_calling/contracts/calling_failure.h"

namespace vexo {

CallingFailure::CallingFailure(QString code, CallingFailureKind kind, QString message, bool recoverable,
                               TextMap details)
    : data_(std::make_shared<const Data>(
          Data{kind, std::move(code), std::move(message), recoverable, std::move(details)})) {}

QString CallingFailure::toString() const {
    return QStringLiteral("CallingFailure(%1, %2)").arg(code(), message());
}

CallingException::CallingException(CallingFailure failure)
    : failure_(std::move(failure)), what_(failure_.toString().toUtf8()) {}

CallingException CallingException::of(QString code, CallingFailureKind kind, QString message) {
    return CallingException(CallingFailure(std::move(code), kind, std::move(message)));
}

CallingFailureKind mediaFailureKindForCode(const QString &code) {
    static const std::pair<const char *, CallingFailureKind> table[] = {
        {"call_exists", CallingFailureKind::invalidState},
        {"invalid_state", CallingFailureKind::invalidState},
        {"operation_pending", CallingFailureKind::invalidState},
        {"call_not_found", CallingFailureKind::notFound},
        {"invalid_argument", CallingFailureKind::protocol},
        {"invalid_sdp", CallingFailureKind::protocol},
        {"wrong_description_type", CallingFailureKind::protocol},
        {"deadline_exceeded", CallingFailureKind::timeout},
        {"cancelled", CallingFailureKind::canceled},
        {"unsupported", CallingFailureKind::unsupported},
    };
    for (const auto &[name, kind] : table) {
        if (code == QLatin1StringView(name)) return kind;
    }
    return CallingFailureKind::media;
}

}  // namespace vexo
