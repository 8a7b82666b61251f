#pragma once

// Texts on the wire are UTF-8; the product's are QString.
//
//     fromWire(message.name());           // QString, invalid UTF-8 replaced by U+FFFD
//     emptyToNull(u" \t"_qs);             // std::nullopt
//     emptyToNull(message.parent_id());   // the trimmed text, or nothing when none is left

#include <QString>
#include <optional>
#include <string>

namespace vexo::api {

QString fromWire(const std::string &text);
std::string toWire(const QString &text);

// The text trimmed, or nothing when nothing is left.
std::optional<QString> emptyToNull(const QString &text);
std::optional<QString> emptyToNull(const std::string &wireText);

}  // namespace vexo::api
