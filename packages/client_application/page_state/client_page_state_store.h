#pragma once

// The small typed mementos of a page (filters, selections, flags) that bring a rebuilt page back
// as the user left it. One store per signed-in session, on the UI thread, never persisted.
//
//     const ClientPageStateKey<TasksFilter> filter{{"supervisor", "tasks"}, "filter"};
//     store.write(filter, TasksFilter{...});
//     store.read(filter);   // the filter, or none once it has fallen out of the 512 kept
//
// A key's value type does not take part in its equality: two keys with the same namespace and
// name address one entry, whichever type they carry.

#include <QString>
#include <any>
#include <cstddef>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

namespace vexo {

class ClientPageStateNamespace {
public:
    // `scope`: the lower-cased id of the entity the page shows, when it shows one.
    ClientPageStateNamespace(QString workspace, QString page, std::optional<QString> scope = {})
        : workspace_(std::move(workspace)), page_(std::move(page)), scope_(std::move(scope)) {}

    const QString &workspace() const { return workspace_; }
    const QString &page() const { return page_; }
    const std::optional<QString> &scope() const { return scope_; }

    friend bool operator==(const ClientPageStateNamespace &, const ClientPageStateNamespace &) = default;

private:
    QString workspace_;
    QString page_;
    std::optional<QString> scope_;
};

// The identity of a page state regardless of the type it is read as.
class ClientPageStateKeyIdentity {
public:
    ClientPageStateKeyIdentity(ClientPageStateNamespace ns, QString name)
        : namespace_(std::move(ns)), name_(std::move(name)) {}

    const ClientPageStateNamespace &pageNamespace() const { return namespace_; }
    const QString &name() const { return name_; }

    friend bool operator==(const ClientPageStateKeyIdentity &, const ClientPageStateKeyIdentity &) = default;

private:
    ClientPageStateNamespace namespace_;
    QString name_;
};

template <class T>
class ClientPageStateKey {
public:
    ClientPageStateKey(ClientPageStateNamespace ns, QString name)
        : identity_(std::move(ns), std::move(name)) {}

    const ClientPageStateNamespace &pageNamespace() const { return identity_.pageNamespace(); }
    const QString &name() const { return identity_.name(); }
    const ClientPageStateKeyIdentity &identity() const { return identity_; }

    template <class U>
    friend bool operator==(const ClientPageStateKey &a, const ClientPageStateKey<U> &b) {
        return a.identity() == b.identity();
    }

private:
    ClientPageStateKeyIdentity identity_;
};

struct ClientPageStateKeyHash {
    std::size_t operator()(const ClientPageStateKeyIdentity &key) const;
};

class MemoryClientPageStateStore {
public:
    static constexpr std::size_t limit = 512;

    std::size_t length() const { return entries_.size(); }

    // The stored value, renewed as the most recently used; none when absent, when the stored
    // value is none, or when it was written as another type than T.
    template <class T>
    std::optional<T> read(const ClientPageStateKey<T> &key) {
        const std::any *value = readEntry(key.identity());
        if (value == nullptr) return std::nullopt;
        if (const T *typed = std::any_cast<T>(value)) return *typed;
        return std::nullopt;
    }

    template <class T>
    void write(const ClientPageStateKey<T> &key, std::optional<T> value) {
        writeEntry(key.identity(), value ? std::any(std::move(*value)) : std::any());
    }

private:
    using Entry = std::pair<ClientPageStateKeyIdentity, std::any>;

    const std::any *readEntry(const ClientPageStateKeyIdentity &key);
    void writeEntry(const ClientPageStateKeyIdentity &key, std::any value);

    // Oldest use first; the index finds an entry's place in the list.
    std::list<Entry> entries_;
    std::unordered_map<ClientPageStateKeyIdentity, std::list<Entry>::iterator, ClientPageStateKeyHash> index_;
};

}  // namespace vexo
