#include "client_application/page_state/client_page_state_store.h"

#include <QHashFunctions>

namespace vexo {

std::size_t ClientPageStateKeyHash::operator()(const ClientPageStateKeyIdentity &key) const {
    const auto &ns = key.pageNamespace();
    // A scope of none and an empty scope differ; the flag keeps their hashes apart as well.
    return qHashMulti(0, ns.workspace(), ns.page(), ns.scope().has_value(), ns.scope().value_or(QString()),
                      key.name());
}

const std::any *MemoryClientPageStateStore::readEntry(const ClientPageStateKeyIdentity &key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    // Moving the node keeps the iterator in the index valid.
    entries_.splice(entries_.end(), entries_, found->second);
    return &found->second->second;
}

void MemoryClientPageStateStore::writeEntry(const ClientPageStateKeyIdentity &key, std::any value) {
    if (const auto found = index_.find(key); found != index_.end()) {
        entries_.erase(found->second);
        index_.erase(found);
    }
    entries_.emplace_back(key, std::move(value));
    index_.emplace(key, std::prev(entries_.end()));
    while (entries_.size() > limit) {
        index_.erase(entries_.front().first);
        entries_.pop_front();
    }
}

}  // namespace vexo
