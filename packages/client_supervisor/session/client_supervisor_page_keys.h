#pragma once

// Where the supervisor's pages keep their page states and cached snapshots in the signed-in
// user's page memory: always under the workspace "supervisor".
//   - A page state lives under the page's section, with the entity's identifier key (trimmed,
//     lower-cased) as scope on a detail page, and a name such as "list_memento".
//   - A cached snapshot lives under the section, or the section, "/" and the entity's identifier
//     key, a query key ("all", "agents", "customers" ...) and the server session's generation, so a
//     new session never reads an older session's data. It is captured at the data's fetch time,
//     weighs its items plus one, and expires a page's lifetime after the fetch.
//
//     const auto key = clientSupervisorPageStateKey<ClientSupervisorPageMemento>(
//         u"outbound-campaigns"_s, clientSupervisorListMementoName);
//     cache.write(clientSupervisorSnapshotKey(u"outbound-campaigns"_s, {}, u"all"_s, generation),
//                 clientSupervisorSnapshot(campaigns, campaigns.fetchedAt(), campaigns.campaigns().size(),
//                                          clientSupervisorListSnapshotLifetime));
//
// Pure functions.

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <optional>
#include <utility>

#include "client_application/page_state/client_page_snapshot_cache.h"
#include "client_application/page_state/client_page_state_store.h"
#include "platform/time/date_time.h"

namespace vexo {

inline const QString clientSupervisorWorkspace = QStringLiteral("supervisor");

inline const QString clientSupervisorListMementoName = QStringLiteral("list_memento");
inline const QString clientSupervisorDetailMementoName = QStringLiteral("detail_memento");
inline const QString clientSupervisorSelectionMementoName = QStringLiteral("selection_memento");
inline const QString clientSupervisorSearchSingleSourceName = QStringLiteral("search-single-source");

// How long a cached snapshot is shown before it counts as absent: the campaign lists and the
// departments view, and a campaign's agents and customers.
inline constexpr std::chrono::seconds clientSupervisorListSnapshotLifetime{300};
inline constexpr std::chrono::seconds clientSupervisorCampaignDetailSnapshotLifetime{120};

// `entityId`: the entity a detail page shows; its identifier key becomes the scope.
ClientPageStateNamespace clientSupervisorPageStateNamespace(const QString &section,
                                                            const std::optional<QString> &entityId = {});

template <class T>
ClientPageStateKey<T> clientSupervisorPageStateKey(const QString &section, const QString &name,
                                                   const std::optional<QString> &entityId = {}) {
    return ClientPageStateKey<T>(clientSupervisorPageStateNamespace(section, entityId), name);
}

// The snapshot page: the section, or the section, "/" and the entity's identifier key.
QString clientSupervisorSnapshotPage(const QString &section, const std::optional<QString> &entityId = {});

ClientPageSnapshotKey clientSupervisorSnapshotKey(const QString &section,
                                                  const std::optional<QString> &entityId,
                                                  const QString &queryKey, qint64 sessionGeneration);

template <class T>
ClientPageSnapshot<T> clientSupervisorSnapshot(T value, const DateTime &fetchedAt, qsizetype items,
                                               std::chrono::seconds lifetime) {
    return ClientPageSnapshot<T>(std::move(value), fetchedAt, static_cast<qint64>(items) + 1,
                                 fetchedAt.add(std::chrono::duration_cast<Duration>(lifetime)));
}

}  // namespace vexo
