#include "vexo_calling/contracts/call_target.h"

#include "platform/errors/errors.h"
#include "vexo_calling/contracts/text_rules.h"

namespace vexo {

CallTarget::CallTarget(const QString &address, const std::optional<QString> &displayName)
    : address_(contracts_text::trimmed(address)), displayName_(contracts_text::trimmedOrAbsent(displayName)) {
    if (address_.isEmpty()) {
        throw ArgumentError(QStringLiteral("Call target must not be empty."), QStringLiteral("address"),
                            ArgumentError::quoted(address));
    }
}

size_t qHash(const CallTarget &target, size_t seed) noexcept {
    const size_t name = target.displayName() ? qHash(*target.displayName(), seed) : seed ^ 0x9e3779b9u;
    return qHashMulti(seed, target.address(), name);
}

}  // namespace vexo
