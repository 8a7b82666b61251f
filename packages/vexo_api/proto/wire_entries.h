#pragma once

// Response maps travel as lists of {key = 1, value = 2} entries, the same bytes as a map field,
// so that they can be read in the order the server wrote them (a generated map iterates in a
// hash order that differs from run to run). One reader turns such a list into an ordered map:
// a key's first occurrence fixes its place, a later entry with the same key replaces the value,
// and an entry without a value reads as the value message with every field at its zero.
//
//     auto users = takeEntries(response.mutable_users());   // moves the values out
//     for (const auto &[key, user] : users) ...             // wire order, keys unique
//     auto copy = readEntries(response.users());            // leaves the message as it was

#include <google/protobuf/repeated_ptr_field.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vexo::api {

template <typename Value>
using OrderedEntries = std::vector<std::pair<std::string, Value>>;

namespace detail {

template <typename Entry>
using EntryValue = std::remove_cvref_t<decltype(std::declval<const Entry &>().value())>;

template <typename Entry, typename Take>
OrderedEntries<EntryValue<Entry>> orderEntries(int count, Take take) {
    OrderedEntries<EntryValue<Entry>> ordered;
    // Reserved up front: the index holds views of the keys stored in `ordered`, which must not move.
    ordered.reserve(static_cast<size_t>(count));
    std::unordered_map<std::string_view, size_t> index;
    index.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto [key, value] = take(i);
        if (const auto found = index.find(key); found != index.end()) {
            ordered[found->second].second = std::move(value);
            continue;
        }
        ordered.emplace_back(std::move(key), std::move(value));
        index.emplace(ordered.back().first, ordered.size() - 1);
    }
    return ordered;
}

}  // namespace detail

template <typename Entry>
OrderedEntries<detail::EntryValue<Entry>> takeEntries(google::protobuf::RepeatedPtrField<Entry> *entries) {
    using Value = detail::EntryValue<Entry>;
    return detail::orderEntries<Entry>(entries->size(), [entries](int i) {
        Entry &entry = *entries->Mutable(i);
        Value value;
        if (entry.has_value()) value = std::move(*entry.mutable_value());
        return std::pair<std::string, Value>(std::move(*entry.mutable_key()), std::move(value));
    });
}

template <typename Entry>
OrderedEntries<detail::EntryValue<Entry>> readEntries(
    const google::protobuf::RepeatedPtrField<Entry> &entries) {
    return detail::orderEntries<Entry>(entries.size(), [&entries](int i) {
        const Entry &entry = entries.Get(i);
        return std::pair<std::string, detail::EntryValue<Entry>>(entry.key(), entry.value());
    });
}

}  // namespace vexo::api
