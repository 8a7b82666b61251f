#include "vexo_client_contracts/files/vexo_local_file.h"

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {

VexoLocalFile::VexoLocalFile(const QString &name, const QByteArray &bytes, std::optional<QString> path)
    : name_(text::trim(name)), bytes_(bytes.constData(), bytes.size()), path_(std::move(path)) {
    if (name_.isEmpty()) throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("name"));
}

}  // namespace vexo
