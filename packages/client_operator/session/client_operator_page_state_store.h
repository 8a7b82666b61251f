#pragma once

// The memory in which the operator's pages keep their filters, results and view choices while the
// user moves between sections: a value is addressed by the page id and a name, and lives in the
// signed-in user's page memory under the workspace "operator" and that page, with no scope.
// Nothing is written to disk; the memory store keeps nothing of its own.
//
//     MemoryClientOperatorPageStateStore pageState(session.pageStates());
//     pageState.write("call-history", "sort-order", SortOrder::newestFirst);   // on dispose
//     pageState.read<SortOrder>("call-history", "sort-order");                 // on creation
//
// Read back with the type it was written as; another type, or nothing stored, gives none. Use on
// the UI thread only.

#include <QString>
#include <optional>
#include <utility>

#include "client_application/page_state/client_page_state_store.h"

namespace vexo {

class ClientOperatorPageStateStore {
public:
    static inline const QString workspace = QStringLiteral("operator");

    virtual ~ClientOperatorPageStateStore() = default;

    template <class T>
    std::optional<T> read(const QString &page, const QString &name) {
        return pageStates().read(key<T>(page, name));
    }

    // Replaces an older value; the value becomes the most recently used.
    template <class T>
    void write(const QString &page, const QString &name, T value) {
        pageStates().write(key<T>(page, name), std::optional<T>(std::move(value)));
    }

protected:
    // Typed values need the one concrete memory; the interface only chooses its key.
    virtual MemoryClientPageStateStore &pageStates() = 0;

private:
    template <class T>
    static ClientPageStateKey<T> key(const QString &page, const QString &name) {
        return ClientPageStateKey<T>(ClientPageStateNamespace(workspace, page), name);
    }
};

class MemoryClientOperatorPageStateStore final : public ClientOperatorPageStateStore {
public:
    // The signed-in user's store, which outlives this one.
    explicit MemoryClientOperatorPageStateStore(MemoryClientPageStateStore &pageStates)
        : pageStates_(pageStates) {}

protected:
    MemoryClientPageStateStore &pageStates() override { return pageStates_; }

private:
    MemoryClientPageStateStore &pageStates_;
};

}  // namespace vexo
