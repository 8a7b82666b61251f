#pragma once

// The name of a caught error's class as failure details report it ("causeType"): our own error
// kinds by their class name without namespaces ("ConnectException", "ArgumentError",
// "VexoClientFailure"), any other exception as "std::exception", and a thrown value that is no
// exception by its type ("int").
//
//     details["causeType"] = caughtErrorType(std::current_exception());
//
// Pure; safe from any thread.

#include <QString>
#include <exception>

namespace vexo {

QString caughtErrorType(const std::exception_ptr &error);

}  // namespace vexo
