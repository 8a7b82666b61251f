#pragma once

// The last loaded data of pages, so that a page the user comes back to shows its rows at once
// while it refreshes. Bounded by a number of entries and by a total of the callers' weight
// estimates, least recently used out first; every key is tied to the generation of the server
// session whose data it holds. One default cache and one for the large history pages per
// signed-in session, on the UI thread, never persisted.
//
//     ClientPageSnapshotCache cache(scheduler);
//     cache.write(key, ClientPageSnapshot<Rows>{rows, scheduler.now(), rows.size() + 1});
//     if (const auto snapshot = cache.read<Rows>(key)) show(snapshot->value());
//     cache.invalidatePage(generation, "tasks");   // tasks and tasks/<id> reload

#include <QString>
#include <any>
#include <cstddef>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/async/scheduler.h"
#include "platform/time/date_time.h"

namespace vexo {

class ClientPageSnapshotKey {
public:
    ClientPageSnapshotKey(QString workspace, QString page, QString queryKey, int generation)
        : workspace_(std::move(workspace)),
          page_(std::move(page)),
          queryKey_(std::move(queryKey)),
          generation_(generation) {}

    // Carried along for the reader; not part of the key's identity.
    const QString &workspace() const { return workspace_; }
    const QString &page() const { return page_; }
    const QString &queryKey() const { return queryKey_; }
    int generation() const { return generation_; }

    friend bool operator==(const ClientPageSnapshotKey &a, const ClientPageSnapshotKey &b) {
        return a.page_ == b.page_ && a.queryKey_ == b.queryKey_ && a.generation_ == b.generation_;
    }

private:
    QString workspace_;
    QString page_;
    QString queryKey_;
    int generation_;
};

struct ClientPageSnapshotKeyHash {
    std::size_t operator()(const ClientPageSnapshotKey &key) const;
};

template <class T>
class ClientPageSnapshot {
public:
    // `estimatedWeight`: the caller's estimate of the data's size (its rows, or rows plus one).
    ClientPageSnapshot(T value, DateTime capturedAt, qint64 estimatedWeight,
                       std::optional<DateTime> expiresAt = {})
        : value_(std::move(value)),
          capturedAt_(capturedAt),
          estimatedWeight_(estimatedWeight),
          expiresAt_(expiresAt) {}

    const T &value() const { return value_; }
    T takeValue() && { return std::move(value_); }
    const DateTime &capturedAt() const { return capturedAt_; }
    qint64 estimatedWeight() const { return estimatedWeight_; }
    const std::optional<DateTime> &expiresAt() const { return expiresAt_; }

private:
    T value_;
    DateTime capturedAt_;
    qint64 estimatedWeight_;
    std::optional<DateTime> expiresAt_;
};

class ClientPageSnapshotCache {
public:
    static constexpr std::size_t defaultMaxEntries = 32;
    static constexpr qint64 defaultMaxEstimatedWeight = 10'000;

    // The scheduler's clock decides when a snapshot has expired.
    explicit ClientPageSnapshotCache(async::Scheduler &scheduler, std::size_t maxEntries = defaultMaxEntries,
                                     qint64 maxEstimatedWeight = defaultMaxEstimatedWeight)
        : scheduler_(scheduler), maxEntries_(maxEntries), maxEstimatedWeight_(maxEstimatedWeight) {}

    std::size_t maxEntries() const { return maxEntries_; }
    qint64 maxEstimatedWeight() const { return maxEstimatedWeight_; }
    std::size_t length() const { return entries_.size(); }
    qint64 totalWeight() const { return totalWeight_; }

    // True when the key is in the cache afterwards. Any entry under the key goes first, so a
    // snapshot refused for its weight (0 or less, or over the maximum) still replaces it.
    template <class T>
    bool write(const ClientPageSnapshotKey &key, ClientPageSnapshot<T> snapshot) {
        const auto weight = snapshot.estimatedWeight();
        const auto capturedAt = snapshot.capturedAt();
        const auto expiresAt = snapshot.expiresAt();
        return writeEntry(key,
                          Stored{std::any(std::move(snapshot).takeValue()), capturedAt, weight, expiresAt});
    }

    // None when absent, expired (the expired entry is dropped) or written as another type.
    template <class T>
    std::optional<ClientPageSnapshot<T>> read(const ClientPageSnapshotKey &key) {
        const Stored *stored = readEntry(key);
        if (stored == nullptr) return std::nullopt;
        const T *value = std::any_cast<T>(&stored->value);
        if (value == nullptr) return std::nullopt;
        return ClientPageSnapshot<T>(*value, stored->capturedAt, stored->weight, stored->expiresAt);
    }

    bool remove(const ClientPageSnapshotKey &key);
    // Drops every entry of another generation than `generation`.
    void retainGeneration(int generation);
    // Drops the entries of `generation` whose page is `page` or lies under it ("tasks" takes
    // "tasks/17" with it, not "tasks-archive"); a trailing "/" on `page` is ignored.
    void invalidatePage(int generation, QString page);
    void clear();

private:
    struct Stored {
        std::any value;
        DateTime capturedAt;
        qint64 weight;
        std::optional<DateTime> expiresAt;
    };
    using Entry = std::pair<ClientPageSnapshotKey, Stored>;
    using Entries = std::list<Entry>;

    bool writeEntry(const ClientPageSnapshotKey &key, Stored stored);
    const Stored *readEntry(const ClientPageSnapshotKey &key);
    Entries::iterator erase(Entries::iterator entry);
    template <class Predicate>
    void removeWhere(Predicate predicate);

    async::Scheduler &scheduler_;
    std::size_t maxEntries_;
    qint64 maxEstimatedWeight_;
    qint64 totalWeight_ = 0;
    // Oldest use first; the index finds an entry's place in the list.
    Entries entries_;
    std::unordered_map<ClientPageSnapshotKey, Entries::iterator, ClientPageSnapshotKeyHash> index_;
};

}  // namespace vexo
