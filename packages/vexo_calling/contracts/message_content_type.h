#pragma once

// The one content-type rule that outgoing and received MESSAGEs share.
//
//     checkedMessageContentType(" text/plain ");   // "text/plain"
//     checkedMessageContentType("  ");             // ArgumentError (contentType)

#include <QString>

namespace vexo {

// The trimmed content type of a MESSAGE; ArgumentError (contentType) "Message content type must
// not be empty." when blank.
QString checkedMessageContentType(const QString &contentType);

}  // namespace vexo
