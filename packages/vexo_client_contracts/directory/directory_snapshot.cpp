#include "vexo_client_contracts/directory/directory_snapshot.h"

namespace vexo {

namespace {

template <class T>
void fillMissing(std::shared_ptr<const T> &part) {
    if (!part) part = std::make_shared<const T>();
}

}  // namespace

DirectorySnapshot::DirectorySnapshot() : DirectorySnapshot(DirectorySnapshotParts{}, 0) {}

DirectorySnapshot::DirectorySnapshot(DirectorySnapshotParts parts, qint64 revision)
    : parts_(std::move(parts)), revision_(revision) {
    fillMissing(parts_.users);
    fillMissing(parts_.departments);
    fillMissing(parts_.queues);
    fillMissing(parts_.inboundCampaigns);
    fillMissing(parts_.outboundCampaigns);
    fillMissing(parts_.customers);
}

DirectorySnapshot DirectorySnapshot::build(DirectorySnapshotLists lists, qint64 revision) {
    using std::make_shared;
    DirectorySnapshotParts parts;
    parts.users = make_shared<const DirectoryEntries<DirectoryUser>>(
        DirectoryEntries<DirectoryUser>::fromList(std::move(lists.users), QStringLiteral("users")));
    parts.departments = make_shared<const DirectoryEntries<DirectoryDepartment>>(
        DirectoryEntries<DirectoryDepartment>::fromList(std::move(lists.departments),
                                                        QStringLiteral("departments")));
    parts.queues = make_shared<const DirectoryEntries<DirectoryQueue>>(
        DirectoryEntries<DirectoryQueue>::fromList(std::move(lists.queues), QStringLiteral("queues")));
    parts.inboundCampaigns = make_shared<const DirectoryEntries<DirectoryInboundCampaign>>(
        DirectoryEntries<DirectoryInboundCampaign>::fromList(std::move(lists.inboundCampaigns),
                                                             QStringLiteral("inboundCampaigns")));
    parts.outboundCampaigns = make_shared<const DirectoryEntries<DirectoryOutboundCampaign>>(
        DirectoryEntries<DirectoryOutboundCampaign>::fromList(std::move(lists.outboundCampaigns),
                                                              QStringLiteral("outboundCampaigns")));
    return DirectorySnapshot(std::move(parts), revision);
}

}  // namespace vexo
