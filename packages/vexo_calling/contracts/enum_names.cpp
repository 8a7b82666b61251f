#include "vexo_calling/contracts/enum_names.h"

#include "platform/errors/errors.h"

namespace vexo {

void throwNoEnumValue(const QString &name) {
    throw ArgumentError(QStringLiteral("No enum value with that name"), QStringLiteral("name"),
                        ArgumentError::quoted(name));
}

}  // namespace vexo
