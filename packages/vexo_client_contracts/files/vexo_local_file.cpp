#include "vexo_client_contracts/files/vexo_local_file.h"

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {

VexoLocalFile::VexoLocalFile(const QString &name, const QByteArray &bytes)
    : name_(text::trim(name)), bytes_(bytes.constData(), bytes.size()) {
    if (name_.isEmpty()) throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("name"));
}

}  // namespace vexo
