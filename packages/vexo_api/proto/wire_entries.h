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

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace vexo::api {

template <typename Value>
using OrderedEntries = std::vector<std::pair<std::string, Value>>;

namespace detail {

template <typename Entry>
using EntryValue = std::remove_cvref_t<decltype(std::declval<const Entry &>().value())>;

// Positions of the keys met so far, by key: open addressing over the keys stored in the result,
// which do not move because the result is reserved up front. A large answer (thousands of
// directory entries) costs no allocation per entry.
class KeyIndex {
public:
    explicit KeyIndex(size_t count) {
        size_t capacity = 16;
        while (capacity < count * 2) capacity *= 2;
        slots_.assign(capacity, -1);
    }
    template <typename Keys>
    std::ptrdiff_t *find(std::string_view key, const Keys &keys) {
        const size_t mask = slots_.size() - 1;
        for (size_t at = std::hash<std::string_view>{}(key)&mask;; at = (at + 1) & mask) {
            if (slots_[at] < 0 || keys(slots_[at]) == key) return &slots_[at];
        }
    }

private:
    std::vector<std::ptrdiff_t> slots_;
};

// take(i, key, value) moves or copies entry i's key and value into the slots given.
template <typename Entry, typename KeyOf, typename Take>
OrderedEntries<EntryValue<Entry>> orderEntries(int count, KeyOf keyOf, Take take) {
    OrderedEntries<EntryValue<Entry>> ordered;
    ordered.reserve(static_cast<size_t>(count));
    KeyIndex index(static_cast<size_t>(count));
    const auto storedKey = [&ordered](std::ptrdiff_t at) {
        return std::string_view(ordered[size_t(at)].first);
    };
    for (int i = 0; i < count; ++i) {
        std::ptrdiff_t *slot = index.find(keyOf(i), storedKey);
        if (*slot >= 0) {
            std::string ignored;
            take(i, ignored, ordered[size_t(*slot)].second);
            continue;
        }
        auto &added = ordered.emplace_back();
        take(i, added.first, added.second);
        *slot = std::ptrdiff_t(ordered.size() - 1);
    }
    return ordered;
}

}  // namespace detail

template <typename Entry>
OrderedEntries<detail::EntryValue<Entry>> takeEntries(google::protobuf::RepeatedPtrField<Entry> *entries) {
    return detail::orderEntries<Entry>(
        entries->size(), [entries](int i) -> std::string_view { return entries->Get(i).key(); },
        [entries](int i, std::string &key, detail::EntryValue<Entry> &value) {
            Entry &entry = *entries->Mutable(i);
            key.swap(*entry.mutable_key());
            if (entry.has_value()) {
                value.Swap(entry.mutable_value());
            } else {
                value.Clear();
            }
        });
}

template <typename Entry>
OrderedEntries<detail::EntryValue<Entry>> readEntries(
    const google::protobuf::RepeatedPtrField<Entry> &entries) {
    return detail::orderEntries<Entry>(
        entries.size(), [&entries](int i) -> std::string_view { return entries.Get(i).key(); },
        [&entries](int i, std::string &key, detail::EntryValue<Entry> &value) {
            const Entry &entry = entries.Get(i);
            key = entry.key();
            value = entry.value();
        });
}

}  // namespace vexo::api
