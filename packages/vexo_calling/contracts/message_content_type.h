#pragma once

#include <QString>

namespace vexo {

// The trimmed content type of a MESSAGE; ArgumentError (contentType) "Message content type must
// not be empty." when blank.
QString checkedMessageContentType(const QString &contentType);

}  // namespace vexo
