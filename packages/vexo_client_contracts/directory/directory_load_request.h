#pragma once

// What a caller asks the directory for: some resources (all five unless told), for some of them
// only certain ids, and how far the cache may answer (cacheFirst unless told). The resources keep
// the order given (a repeat is dropped); each id group is trimmed, blank ids dropped, and kept as a
// set in code-unit order. Loads with the same key reach the same server calls and share them; the
// refresh policy is no part of the key.
//
//     DirectoryLoadRequest request({.resources = QList{DirectoryResource::users, DirectoryResource::queues},
//                                   .ids = {{DirectoryResource::queues, {"q2", " q1 ", ""}}}});
//     request.key();       // "users:|queues:q1,q2"
//
// Refused with ArgumentError: no resources ("resources", "Must not be empty."), an id group for a
// resource not asked for ("ids", "Every identifier group must belong to a requested resource.").
// Values, safe from any thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "vexo_client_contracts/directory/directory_resource.h"
#include "vexo_client_contracts/vexo_client_refresh_policy.h"

namespace vexo {

struct DirectoryLoadRequestFields {
    std::optional<QList<DirectoryResource>> resources = {};
    std::map<DirectoryResource, QStringList> ids = {};
    VexoClientRefreshPolicy refreshPolicy = VexoClientRefreshPolicy::cacheFirst;
};

class DirectoryLoadRequest {
public:
    explicit DirectoryLoadRequest(DirectoryLoadRequestFields fields = {});

    const QList<DirectoryResource> &resources() const { return resources_; }
    // Only the non-empty groups are kept.
    const std::map<DirectoryResource, QStringList> &ids() const { return ids_; }
    // The resource's ids; empty means the whole resource.
    QStringList idsOf(DirectoryResource resource) const;
    VexoClientRefreshPolicy refreshPolicy() const { return refreshPolicy_; }

    // The resources in resource order, each "name:" and its ids joined by ",", joined by "|".
    QString key() const;

    friend bool operator==(const DirectoryLoadRequest &, const DirectoryLoadRequest &) = default;

private:
    QList<DirectoryResource> resources_;
    std::map<DirectoryResource, QStringList> ids_;
    VexoClientRefreshPolicy refreshPolicy_;
};

}  // namespace vexo
