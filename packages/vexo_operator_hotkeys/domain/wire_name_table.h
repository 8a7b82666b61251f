#pragma once

// The one table of an enumeration's wire names, in the order of its values, and the two
// directions read from it. For this package's sources only.

#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <utility>

namespace vexo::detail {

template <class E, std::size_t N>
using WireNameTable = std::array<std::pair<E, QStringView>, N>;

template <class E, std::size_t N>
QString wireNameIn(const WireNameTable<E, N> &table, E value) {
    for (const auto &[entry, name] : table) {
        if (entry == value) return name.toString();
    }
    return {};
}

template <class E, std::size_t N>
std::optional<E> valueIn(const WireNameTable<E, N> &table, const QString &name) {
    for (const auto &[entry, text] : table) {
        if (text == name) return entry;
    }
    return std::nullopt;
}

}  // namespace vexo::detail
