#include "vexo_client_contracts/vexo_client_failure.h"

#include "platform/async/scheduler.h"
#include "platform/text/text.h"

namespace vexo {

namespace {

void requireNotBlank(const QString &text, const char *field) {
    if (text::trim(text).isEmpty())
        throw ArgumentError(QStringLiteral("Must not be empty."), QString::fromLatin1(field));
}

}  // namespace

VexoClientFailure::VexoClientFailure(QString code, QString message, QString operation, QString source,
                                     Options options)
    : Error(std::move(message)),
      source_(std::move(source)),
      operation_(std::move(operation)),
      code_(std::move(code)),
      retryability_(options.retryability),
      correlationId_(std::move(options.correlationId)),
      details_(std::move(options.details)),
      cause_(std::move(options.cause)),
      stackTrace_(std::move(options.stackTrace)) {
    requireNotBlank(source_, "source");
    requireNotBlank(operation_, "operation");
    requireNotBlank(code_, "code");
}

std::optional<QString> VexoClientFailure::causeText() const {
    if (!cause_) return std::nullopt;
    return async::errorText(cause_);
}

QString VexoClientFailure::toString() const {
    return QStringLiteral("VexoClientFailure(%1, %2, %3): %4").arg(source_, operation_, code_, message());
}

}  // namespace vexo
