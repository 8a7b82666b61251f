#pragma once

// One finding of a schema's validation: a code the pages and the panel key on ("required",
// "text.pattern", …), its English message, and the id of the field it concerns.
//
//     ClientFilterValidationIssue{.code = "required", .message = "Value is required.", .fieldId = "phone"};
//
// A value, safe from any thread.

#include <QString>

namespace vexo {

struct ClientFilterValidationIssue {
    QString code = {};
    QString message = {};
    QString fieldId = {};
    friend bool operator==(const ClientFilterValidationIssue &,
                           const ClientFilterValidationIssue &) = default;
};

}  // namespace vexo
