#include "client_supervisor/navigation/client_supervisor_identifiers.h"

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {

QString requireNonBlank(const QString &value, const char *argumentName) {
    QString trimmed = text::trim(value);
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("Must not be empty."), QString::fromLatin1(argumentName));
    return trimmed;
}

}  // namespace vexo
