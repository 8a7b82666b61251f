#include "vexo_client_services/vexo_client_services_generation_guard.h"

#include "platform/async/scheduler.h"

namespace vexo {

namespace {

QString generationText(const VexoSessionGeneration &owned, const VexoSessionGeneration &captured,
                       bool closed) {
    return QStringLiteral("VexoClientServicesGenerationException(owned: %1, captured: %2, sessionClosed: %3)")
        .arg(owned.value())
        .arg(captured.value())
        .arg(closed ? QStringLiteral("true") : QStringLiteral("false"));
}

QString candidateText(const std::exception_ptr &validation, const std::exception_ptr &cleanup) {
    return QStringLiteral("VexoClientServicesCandidateException(validationError: %1, cleanupError: %2)")
        .arg(async::errorText(validation), async::errorText(cleanup));
}

}  // namespace

VexoClientServicesGenerationException::VexoClientServicesGenerationException(VexoSessionGeneration owned,
                                                                             VexoSessionGeneration captured,
                                                                             bool sessionClosed)
    : Error(generationText(owned, captured, sessionClosed)),
      owned_(owned),
      captured_(captured),
      sessionClosed_(sessionClosed) {}

QString VexoClientServicesGenerationException::toString() const {
    return generationText(owned_, captured_, sessionClosed_);
}

VexoClientServicesCandidateException::VexoClientServicesCandidateException(std::exception_ptr validationError,
                                                                           std::exception_ptr cleanupError)
    : Error(candidateText(validationError, cleanupError), async::stackTraceOf(validationError)),
      validationError_(std::move(validationError)),
      cleanupError_(std::move(cleanupError)) {}

QString VexoClientServicesCandidateException::toString() const {
    return candidateText(validationError_, cleanupError_);
}

void VexoClientServicesGenerationGuard::check() const {
    if (!accepts(generation_)) throw VexoClientServicesGenerationException(generation_, generation_, !open_);
}

}  // namespace vexo
