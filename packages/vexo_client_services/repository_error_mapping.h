#pragma once

// How a repository turns a caught error into its failure: the code is the class's prefix followed
// by the Connect code's name ("directory.unavailable"), or by "unexpected" for any other error (a
// model that refused the response, a range error); the message is the Connect error's message, or
// the error's text form when that is empty ("[unavailable]") or the error is not a Connect error;
// the retry class decides the retryability, which the mutation flag makes never whatever the code.
// The caught error becomes the cause, with its stack.
//
//     mapRepositoryError(error, "directory.load", VexoClientRetryClasses::directory());
//     // VexoClientFailure(directory, directory.load, directory.deadline_exceeded): Directory request timed
//     out.
//
// Pure; safe from any thread.

#include <QString>
#include <exception>

#include "platform/value/value.h"
#include "vexo_client_contracts/vexo_client_failure.h"
#include "vexo_client_services/vexo_client_retry_class.h"

namespace vexo {

VexoClientFailure mapRepositoryError(const std::exception_ptr &error, const QString &operation,
                                     const VexoClientRetryClass &retryClass, bool mutation = false,
                                     value::ValueMap details = {});

}  // namespace vexo
