#pragma once

// The text forms of the client enumerations that appear in logs and failure details: one table of
// names per enumeration, "<Enumeration>.<value>" derived from it.
//
//     template <> struct ClientEnumNames<VexoClientRefreshPolicy> {
//         static constexpr std::string_view type = "VexoClientRefreshPolicy";
//         static constexpr std::array<std::string_view, 4> values{"cacheOnly", ...}; };
//     clientEnumName(VexoClientRefreshPolicy::cacheFirst);   // "cacheFirst"
//     clientEnumText(VexoClientRefreshPolicy::cacheFirst);   // "VexoClientRefreshPolicy.cacheFirst"
//
// The table lists the names in the order of the enumerators, which are numbered from 0 without gaps.
// Pure functions, safe from any thread.

#include <QString>
#include <array>
#include <cstddef>
#include <string_view>

#include "platform/errors/assert.h"

namespace vexo {

template <class E>
struct ClientEnumNames;

template <class E>
QString clientEnumName(E value) {
    const auto index = static_cast<std::size_t>(value);
    VEXO_ASSERT(index < ClientEnumNames<E>::values.size(), return QStringLiteral("unknown"));
    const std::string_view name = ClientEnumNames<E>::values[index];
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

template <class E>
QString clientEnumText(E value) {
    const std::string_view type = ClientEnumNames<E>::type;
    return QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())) + u'.' +
           clientEnumName(value);
}

}  // namespace vexo
