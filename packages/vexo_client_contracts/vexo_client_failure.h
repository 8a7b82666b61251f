#pragma once

// VexoClientFailure: how a repository, gateway, monitor or report query says that an operation
// failed. It names the component (`source`), the dotted operation and the dotted failure code, and
// carries a technical message, a retry class, free-form details and the underlying error. It is an
// error kind of its own, so a caller that prefers exceptions may throw the failure it was handed;
// its text form is "VexoClientFailure(<source>, <operation>, <code>): <message>".
//
//     VexoClientFailure failure("directory.closed", "Directory repository is closed.",
//                               "directory.lifecycle", "directory");
//     VexoClientFailure timedOut("directory.deadline_exceeded", "Directory request timed out.",
//                                "directory.load", "directory",
//                                {.retryability = VexoClientFailureRetryability::safe,
//                                 .details = details, .cause = caught, .stackTrace = where});
//
// A failure has no value equality. It is immutable: the details are a copy taken at construction.
// Copies may be read from any thread.

#include <QString>
#include <exception>
#include <optional>

#include "platform/errors/errors.h"
#include "platform/value/value.h"
#include "vexo_client_contracts/vexo_client_failure_retryability.h"

namespace vexo {

// The named arguments of a failure; every one may be left out.
struct VexoClientFailureOptions {
    VexoClientFailureRetryability retryability = VexoClientFailureRetryability::never;
    std::optional<QString> correlationId = {};
    value::ValueMap details = {};
    std::exception_ptr cause = {};
    // Where the underlying error was caught, as the error kinds give their stacks.
    std::optional<QString> stackTrace = {};
};

class VexoClientFailure : public Error {
public:
    using Options = VexoClientFailureOptions;

    // Throws ArgumentError "Must not be empty." naming the first of source, operation and code (in
    // that order) that is empty after trimming.
    VexoClientFailure(QString code, QString message, QString operation, QString source, Options options = {});

    const QString &source() const { return source_; }
    const QString &operation() const { return operation_; }
    const QString &code() const { return code_; }
    // message() comes from Error.
    VexoClientFailureRetryability retryability() const { return retryability_; }
    const std::optional<QString> &correlationId() const { return correlationId_; }
    const value::ValueMap &details() const { return details_; }
    // Null when the failure has no underlying error.
    const std::exception_ptr &cause() const { return cause_; }
    // The underlying error's text form (async::errorText); none without a cause.
    std::optional<QString> causeText() const;
    // The stack of the underlying error. Error::stackTrace(), reached through the base, is where
    // this failure itself was built.
    const std::optional<QString> &stackTrace() const { return stackTrace_; }

    // "VexoClientFailure(<source>, <operation>, <code>): <message>"
    QString toString() const override;

private:
    QString source_;
    QString operation_;
    QString code_;
    VexoClientFailureRetryability retryability_;
    std::optional<QString> correlationId_;
    value::ValueMap details_;
    std::exception_ptr cause_;
    std::optional<QString> stackTrace_;
};

}  // namespace vexo
