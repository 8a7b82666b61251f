#include "vexo_client_contracts/directory/directory_lookup.h"

namespace vexo {

DirectoryLookup::DirectoryLookup(DirectoryLookupField field, const QString &value)
    : field_(field), value_(text::trim(value)) {
    if (value_.isEmpty()) throw ArgumentError(QStringLiteral("Must not be empty."), QStringLiteral("value"));
}

}  // namespace vexo
