#pragma once

// One table of names per enumeration that crosses a boundary, and the text forms derived from it.
// The name travels alone on maps and wire messages; the text form is "<Type>.<value>".
//
//     template <> struct EnumNames<CallState> { static constexpr std::string_view type = "CallState";
//                                               static constexpr std::array values{...}; };
//     wireName(CallState::held);                 // "held"
//     enumText(CallState::held);                 // "CallState.held"
//     parseEnum<CallState>("held");              // CallState::held, or ArgumentError "No enum value with
//     that name"
//
// The table lists the names in the order of the enumerators, which are numbered from 0 without gaps.

#include <QString>
#include <array>
#include <optional>
#include <string_view>

#include "platform/errors/assert.h"

namespace vexo {

template <class E>
struct EnumNames;

template <class E>
constexpr std::size_t enumCount() {
    return EnumNames<E>::values.size();
}

template <class E>
constexpr std::array<E, enumCount<E>()> enumValues() {
    std::array<E, enumCount<E>()> values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<E>(i);
    return values;
}

template <class E>
QString wireName(E value) {
    const auto index = static_cast<std::size_t>(value);
    VEXO_ASSERT(index < enumCount<E>(), return QStringLiteral("unknown"));
    const std::string_view name = EnumNames<E>::values[index];
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

template <class E>
QString enumText(E value) {
    const std::string_view type = EnumNames<E>::type;
    return QString::fromLatin1(type.data(), static_cast<qsizetype>(type.size())) + u'.' + wireName(value);
}

template <class E>
std::optional<E> findEnum(const QString &name) {
    for (std::size_t i = 0; i < enumCount<E>(); ++i) {
        const std::string_view candidate = EnumNames<E>::values[i];
        if (name == QLatin1StringView(candidate.data(), static_cast<qsizetype>(candidate.size())))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// Throws ArgumentError (name "name", message "No enum value with that name", value the name).
[[noreturn]] void throwNoEnumValue(const QString &name);

template <class E>
E parseEnum(const QString &name) {
    if (auto value = findEnum<E>(name)) return *value;
    throwNoEnumValue(name);
}

}  // namespace vexo
