#include "client_supervisor/departments/client_supervisor_departments_projection.h"

#include <QSet>
#include <algorithm>

#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"

namespace vexo {
namespace {

const QString detailsSeparator = QStringLiteral(" · ");

// A missing text counts as the empty one.
QString canonicalOf(const std::optional<QString> &id) {
    return id ? canonicalId(*id) : QString();
}

QSet<QString> permittedSet(const QStringList &ids) {
    QSet<QString> set;
    set.reserve(ids.size());
    for (const QString &id : ids) {
        QString key = canonicalId(id);
        if (!key.isEmpty()) set.insert(std::move(key));
    }
    return set;
}

template <class T>
QHash<QString, T> byCanonicalId(const DirectoryEntries<T> &entries) {
    QHash<QString, T> map;
    map.reserve(entries.size());
    for (const T &entry : entries.values()) map.insert(canonicalId(entry.id), entry);
    return map;
}

template <class T>
const T *find(const QHash<QString, T> &map, const QString &id) {
    const auto found = map.constFind(canonicalId(id));
    return found == map.constEnd() ? nullptr : &*found;
}

}  // namespace

const ClientSupervisorDepartmentUserLiveState &clientSupervisorInitialLiveState() {
    static const ClientSupervisorDepartmentUserLiveState initial;
    return initial;
}

ClientSupervisorDepartmentsProjection::ClientSupervisorDepartmentsProjection()
    : data_(std::make_shared<const Data>()) {}

ClientSupervisorDepartmentsProjection ClientSupervisorDepartmentsProjection::build(
    const QStringList &permittedDepartmentIds, const DirectorySnapshot &snapshot) {
    auto data = std::make_shared<Data>();
    data->directoryRevision = snapshot.revision();
    const QSet<QString> permitted = permittedSet(permittedDepartmentIds);

    const QList<DirectoryUser> &users = snapshot.users().values();
    data->directoryUsers.reserve(users.size());
    QHash<QString, QList<ClientSupervisorDepartmentUser>> grouped;
    for (const DirectoryUser &user : users) {
        data->directoryUsers.insert(canonicalId(user.id), user);
        QString departmentKey = canonicalOf(user.departmentId);
        if (!permitted.contains(departmentKey)) continue;
        QString name = text::trim(user.name);
        grouped[departmentKey].append(
            {user.id, name.isEmpty() ? user.id : std::move(name), text::trimToNull(user.extension)});
    }

    for (const DirectoryDepartment &department : snapshot.departments().values()) {
        const QString key = canonicalId(department.id);
        if (!permitted.contains(key)) continue;
        const auto members = grouped.constFind(key);
        // A second department with the same canonical id was listed already.
        if (members == grouped.constEnd() || members->isEmpty() || data->departmentsById.contains(key))
            continue;
        QString title = text::trim(department.title);
        if (title.isEmpty()) title = department.id;
        ClientSupervisorDepartmentOption option{department.id, title, text::toLowerCase(text::trim(title)),
                                                static_cast<int>(members->size())};
        data->departmentsById.insert(key, option);
        data->departments.append(std::move(option));
        data->usersByDepartment.insert(key, *members);
    }
    std::stable_sort(
        data->departments.begin(), data->departments.end(),
        [](const ClientSupervisorDepartmentOption &a, const ClientSupervisorDepartmentOption &b) {
            return text::compareCodeUnits(a.normalizedTitle, b.normalizedTitle) < 0;
        });

    data->queues = byCanonicalId(snapshot.queues());
    data->inboundCampaigns = byCanonicalId(snapshot.inboundCampaigns());
    data->outboundCampaigns = byCanonicalId(snapshot.outboundCampaigns());
    data->customers = snapshot.customers();
    return ClientSupervisorDepartmentsProjection(std::move(data));
}

qint64 ClientSupervisorDepartmentsProjection::estimatedWeight() const {
    return static_cast<qint64>(data_->directoryUsers.size()) + data_->departments.size() +
           data_->queues.size() + data_->inboundCampaigns.size() + data_->outboundCampaigns.size() +
           data_->customers.size() + 1;
}

ClientSupervisorDepartmentCall ClientSupervisorDepartmentsProjection::toDepartmentCall(
    const ClientMonitoredCall &call) const {
    const auto &party = call.party();
    const bool isUser = party && party->kind() == ClientMonitoredPartyKind::user;
    const DirectoryUser *user = isUser ? find(data_->directoryUsers, party->value()) : nullptr;
    const DirectoryQueue *queue = call.queueId() ? find(data_->queues, *call.queueId()) : nullptr;
    std::optional<QString> campaignTitle;
    if (const auto &campaign = call.campaign()) {
        if (campaign->kind() == ClientMonitoredCampaignKind::outbound) {
            if (const auto *found = find(data_->outboundCampaigns, campaign->campaignId()))
                campaignTitle = text::trimToNull(found->title);
        } else if (const auto *found = find(data_->inboundCampaigns, campaign->campaignId())) {
            campaignTitle = text::trimToNull(found->title);
        }
    }

    const std::optional<QString> userName = user ? text::trimToNull(user->name) : std::nullopt;
    const std::optional<QString> userExtension = user ? text::trimToNull(user->extension) : std::nullopt;
    const std::optional<QString> partyValue = party ? text::trimToNull(party->value()) : std::nullopt;
    const std::optional<QString> queueTitle = queue ? text::trimToNull(queue->title) : std::nullopt;
    const std::optional<QString> queueExtension = queue ? text::trimToNull(queue->extension) : std::nullopt;

    const QString title = userName     ? *userName
                          : partyValue ? *partyValue
                          : queueTitle ? *queueTitle
                                       : clientSupervisorUnknownPartyTitle;
    std::optional<QString> number = userExtension;
    if (!number && !isUser) number = partyValue;
    if (!number) number = queueExtension;

    QStringList parts;
    if (number && text::trim(*number) != text::trim(title)) parts.append(*number);
    if (call.queueId()) parts.append(queueTitle ? *queueTitle : *call.queueId());
    if (const auto &campaign = call.campaign())
        parts.append(campaignTitle ? *campaignTitle : campaign->campaignId());
    return {call, title, isUser, parts.join(detailsSeparator)};
}

bool samePermittedSet(const QStringList &a, const QStringList &b) {
    return permittedSet(a) == permittedSet(b);
}

OperatorWorkStatus clientSupervisorPresenceWorkStatus(VexoPresenceValue presence) {
    switch (presence) {
        case VexoPresenceValue::unspecified:
            return OperatorWorkStatus::unknown;
        case VexoPresenceValue::available:
            return OperatorWorkStatus::available;
        case VexoPresenceValue::unavailable:
            return OperatorWorkStatus::notDisturb;
        case VexoPresenceValue::away:
            return OperatorWorkStatus::onBreak;
        case VexoPresenceValue::offline:
            return OperatorWorkStatus::offline;
        case VexoPresenceValue::busy:
            return OperatorWorkStatus::onCall;
    }
    return OperatorWorkStatus::unknown;
}

std::optional<SupervisorUserStatus> clientSupervisorPresenceUserStatus(VexoPresenceValue presence) {
    switch (presence) {
        case VexoPresenceValue::available:
            return SupervisorUserStatus::available;
        case VexoPresenceValue::away:
            return SupervisorUserStatus::onBreak;
        case VexoPresenceValue::unavailable:
            return SupervisorUserStatus::notDisturb;
        case VexoPresenceValue::offline:
            return SupervisorUserStatus::offline;
        case VexoPresenceValue::unspecified:
        case VexoPresenceValue::busy:
            return std::nullopt;
    }
    return std::nullopt;
}

VexoPresenceValue clientSupervisorExpectedPresence(SupervisorUserStatus status) {
    switch (status) {
        case SupervisorUserStatus::available:
            return VexoPresenceValue::available;
        case SupervisorUserStatus::onBreak:
            return VexoPresenceValue::away;
        case SupervisorUserStatus::notDisturb:
        case SupervisorUserStatus::blocked:
            return VexoPresenceValue::unavailable;
        case SupervisorUserStatus::offline:
            return VexoPresenceValue::offline;
    }
    return VexoPresenceValue::unspecified;
}

OperatorWorkStatus clientSupervisorUserStatusWorkStatus(SupervisorUserStatus status) {
    switch (status) {
        case SupervisorUserStatus::available:
            return OperatorWorkStatus::available;
        case SupervisorUserStatus::onBreak:
            return OperatorWorkStatus::onBreak;
        case SupervisorUserStatus::notDisturb:
            return OperatorWorkStatus::notDisturb;
        case SupervisorUserStatus::blocked:
            return OperatorWorkStatus::blocked;
        case SupervisorUserStatus::offline:
            return OperatorWorkStatus::offline;
    }
    return OperatorWorkStatus::unknown;
}

}  // namespace vexo
