#include "client_application/page_state/client_page_snapshot_cache.h"

#include <QHashFunctions>

namespace vexo {

std::size_t ClientPageSnapshotKeyHash::operator()(const ClientPageSnapshotKey &key) const {
    return qHashMulti(0, key.page(), key.queryKey(), key.generation());
}

bool ClientPageSnapshotCache::writeEntry(const ClientPageSnapshotKey &key, Stored stored) {
    if (const auto found = index_.find(key); found != index_.end()) erase(found->second);
    if (stored.weight <= 0 || stored.weight > maxEstimatedWeight_) return false;
    totalWeight_ += stored.weight;
    entries_.emplace_back(key, std::move(stored));
    index_.emplace(key, std::prev(entries_.end()));
    while (entries_.size() > maxEntries_ || totalWeight_ > maxEstimatedWeight_) erase(entries_.begin());
    return index_.contains(key);
}

const ClientPageSnapshotCache::Stored *ClientPageSnapshotCache::readEntry(const ClientPageSnapshotKey &key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    const auto entry = found->second;
    if (entry->second.expiresAt && !(scheduler_.now() < *entry->second.expiresAt)) {
        erase(entry);
        return nullptr;
    }
    entries_.splice(entries_.end(), entries_, entry);
    return &entry->second;
}

bool ClientPageSnapshotCache::remove(const ClientPageSnapshotKey &key) {
    const auto found = index_.find(key);
    if (found == index_.end()) return false;
    erase(found->second);
    return true;
}

void ClientPageSnapshotCache::retainGeneration(int generation) {
    removeWhere([generation](const ClientPageSnapshotKey &key) { return key.generation() != generation; });
}

void ClientPageSnapshotCache::invalidatePage(int generation, QString page) {
    if (page.endsWith(QLatin1Char('/'))) page.chop(1);
    const QString under = page + QLatin1Char('/');
    removeWhere([&](const ClientPageSnapshotKey &key) {
        return key.generation() == generation && (key.page() == page || key.page().startsWith(under));
    });
}

void ClientPageSnapshotCache::clear() {
    entries_.clear();
    index_.clear();
    totalWeight_ = 0;
}

ClientPageSnapshotCache::Entries::iterator ClientPageSnapshotCache::erase(Entries::iterator entry) {
    totalWeight_ -= entry->second.weight;
    index_.erase(entry->first);
    return entries_.erase(entry);
}

template <class Predicate>
void ClientPageSnapshotCache::removeWhere(Predicate predicate) {
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        entry = predicate(entry->first) ? erase(entry) : std::next(entry);
    }
}

}  // namespace vexo
