#include "vexo_calling/runtime_protocol/runtime_protocol.h"

#include <array>

#include "platform/errors/errors.h"

namespace vexo {

CallingFailure runtimeCommandFailure(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const CallingException &exception) {
        return exception.failure();
    } catch (const StateError &stateError) {
        return CallingFailure(QStringLiteral("runtime.invalid_state"), CallingFailureKind::invalidState,
                              stateError.message());
    } catch (const FormatError &) {
        return CallingFailure(QStringLiteral("runtime.invalid_command"), CallingFailureKind::protocol,
                              QStringLiteral("The SIP runtime command is invalid."));
    } catch (const ArgumentError &) {
        return CallingFailure(QStringLiteral("runtime.invalid_command"), CallingFailureKind::protocol,
                              QStringLiteral("The SIP runtime command is invalid."));
    } catch (...) {
        return CallingFailure(QStringLiteral("registration.failed"), CallingFailureKind::registration,
                              QStringLiteral("SIP registration failed. See the registration snapshot."));
    }
}

QString knownTokenFailureCode(const QString &code) {
    static constexpr std::array<const char *, 4> known{"provider_missing", "provider_unavailable",
                                                       "request_invalid", "request_expired"};
    for (const char *candidate : known) {
        if (code == QLatin1String(candidate)) return code;
    }
    return QStringLiteral("unknown");
}

}  // namespace vexo
