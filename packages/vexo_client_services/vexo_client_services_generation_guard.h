#pragma once

// VexoClientServicesGenerationGuard: a services session's generation and whether the session is
// still open. It accepts a generation of the same number while open and nothing once closed;
// check() raises VexoClientServicesGenerationException exactly when the session is closed (or
// closing), with owned and captured both the guard's generation and sessionClosed true.
// VexoClientServicesCandidateException: a session that failed its validation and then failed to
// close too; it carries both errors and the validation error's stack.
//
//     VexoClientServicesGenerationGuard guard(VexoSessionGeneration(3));
//     guard.accepts(VexoSessionGeneration(3));   // true; false for 4, and for 3 after markClosed()
//     guard.markClosed();
//     guard.check();   // VexoClientServicesGenerationException(owned: 3, captured: 3, sessionClosed: true)
//
// Use on the session's thread.

#include <QString>
#include <exception>

#include "platform/errors/errors.h"
#include "vexo_client_contracts/vexo_session_generation.h"

namespace vexo {

class VexoClientServicesGenerationException : public Error {
public:
    VexoClientServicesGenerationException(VexoSessionGeneration owned, VexoSessionGeneration captured,
                                          bool sessionClosed);

    const VexoSessionGeneration &owned() const { return owned_; }
    const VexoSessionGeneration &captured() const { return captured_; }
    bool sessionClosed() const { return sessionClosed_; }
    // "VexoClientServicesGenerationException(owned: <n>, captured: <n>, sessionClosed: <true|false>)"
    QString toString() const override;

private:
    VexoSessionGeneration owned_;
    VexoSessionGeneration captured_;
    bool sessionClosed_;
};

class VexoClientServicesCandidateException : public Error {
public:
    VexoClientServicesCandidateException(std::exception_ptr validationError, std::exception_ptr cleanupError);

    const std::exception_ptr &validationError() const { return validationError_; }
    const std::exception_ptr &cleanupError() const { return cleanupError_; }
    // "VexoClientServicesCandidateException(validationError: <text>, cleanupError: <text>)"
    QString toString() const override;

private:
    std::exception_ptr validationError_;
    std::exception_ptr cleanupError_;
};

class VexoClientServicesGenerationGuard {
public:
    explicit VexoClientServicesGenerationGuard(VexoSessionGeneration generation) : generation_(generation) {}

    const VexoSessionGeneration &generation() const { return generation_; }
    bool isOpen() const { return open_; }
    bool accepts(const VexoSessionGeneration &generation) const { return open_ && generation == generation_; }
    void check() const;
    void markClosed() { open_ = false; }

private:
    VexoSessionGeneration generation_;
    bool open_ = true;
};

}  // namespace vexo
