#pragma once

// A look-up of one user or queue in a snapshot: by id (the exact key first, then the first entity
// whose id is equal in canonical form) or by phone (the first entity, in the collection's order,
// whose extension trimmed equals the value; entities without an extension never match).
//
//     findDirectoryEntity(snapshot.users(), DirectoryLookup::id("  AB "));    // "AB", else "ab"
//     findDirectoryEntity(snapshot.queues(), DirectoryLookup::phone("200"));
//
// Values and pure functions, safe from any thread.

#include <QString>
#include <optional>

#include "vexo_client_contracts/canonical_id.h"
#include "vexo_client_contracts/client_enum_text.h"
#include "vexo_client_contracts/directory/directory_snapshot.h"

namespace vexo {

enum class DirectoryLookupField { id, phone };

template <>
struct ClientEnumNames<DirectoryLookupField> {
    static constexpr std::string_view type = "DirectoryLookupField";
    static constexpr std::array<std::string_view, 2> values{"id", "phone"};
};

class DirectoryLookup {
public:
    // The value trimmed; ArgumentError("Must not be empty.", "value") on a blank one.
    DirectoryLookup(DirectoryLookupField field, const QString &value);
    static DirectoryLookup id(const QString &value) {
        return DirectoryLookup(DirectoryLookupField::id, value);
    }
    static DirectoryLookup phone(const QString &value) {
        return DirectoryLookup(DirectoryLookupField::phone, value);
    }

    DirectoryLookupField field() const { return field_; }
    const QString &value() const { return value_; }

    friend bool operator==(const DirectoryLookup &, const DirectoryLookup &) = default;

private:
    DirectoryLookupField field_;
    QString value_;
};

template <class T>
std::optional<T> findDirectoryEntity(const DirectoryEntries<T> &entries, const DirectoryLookup &lookup) {
    if (lookup.field() == DirectoryLookupField::id) {
        if (const T *exact = entries.find(lookup.value())) return *exact;
        const QString wanted = canonicalId(lookup.value());
        for (const T &entity : entries.values()) {
            if (canonicalId(entity.id) == wanted) return entity;
        }
        return std::nullopt;
    }
    for (const T &entity : entries.values()) {
        if (entity.extension && text::trim(*entity.extension) == lookup.value()) return entity;
    }
    return std::nullopt;
}

}  // namespace vexo
