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
// The table lists the names in the order of the enumerators, which are numbered from 0 without gaps;
// the compiler checks that the table has as many names as the enumeration has enumerators.

#include <QString>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/errors/assert.h"

namespace vexo {

template <class E>
struct EnumNames;

namespace detail {

// Whether V is one of its enumeration's enumerators: the compilers (GCC and Clang alike) spell a value
// that has no enumerator as a cast, "(vexo::CallState)5", in the name of the function.
template <auto V>
constexpr bool isEnumerator() {
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr auto at = signature.find("V = ");
    static_assert(at != std::string_view::npos, "unknown spelling of the function name");
    return signature[at + 4] != '(';
}

template <class E, std::size_t... I>
constexpr bool namesEveryEnumerator(std::index_sequence<I...>) {
    return (isEnumerator<static_cast<E>(I)>() && ...) && !isEnumerator<static_cast<E>(sizeof...(I))>();
}

}  // namespace detail

template <class E>
constexpr std::size_t enumCount() {
    constexpr std::size_t count = EnumNames<E>::values.size();
    static_assert(detail::namesEveryEnumerator<E>(std::make_index_sequence<count>()),
                  "EnumNames<E>::values must name each enumerator of E, numbered from 0 without gaps");
    return count;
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
