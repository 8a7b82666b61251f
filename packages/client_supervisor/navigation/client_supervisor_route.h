#pragma once

// The address of every screen of the supervisor workspace. The application navigates with
// ClientApplicationRoute (workspace, section, segments); for the workspace "supervisor" this class
// owns what follows the workspace: the eight sections with their aliases, and behind a section the
// entity word and id of a detail, "new" of a creator, "edit" of an editor, and the user of a
// department.
//   - Parsing is total: every application route, however malformed, reads as some supervisor route
//     (an unknown section as "outbound-campaigns", a tail it cannot read as the section's root), and
//     nothing here reports a bad route. Section names, aliases and the words "new", "edit", "user"
//     and the entity words compare exactly: no trimming, no case folding.
//   - Only the named factories refuse a blank id, with ArgumentError "Must not be empty." naming
//     the parameter; root, create, detail and edit take what they are given. Ids are stored as
//     given, except that a group number's id is trimmed.
//   - Formatting and parsing are inverse for every route a factory built from a non-blank id.
//
//     const auto route = ClientSupervisorRoute::taskEdit(u"42"_s);
//     route.toApplicationRoute().toUri();            // "/app/supervisor/tasks/queue/42/edit"
//     route.parent();                                // taskDetail("42")
//     ClientSupervisorRoute::normalizeApplicationRoute(queuesAlias);   // ".../tasks/queue/7"
//
// Values are immutable and may be copied to any thread.

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <optional>

#include "client_application/navigation/client_application_route.h"

namespace vexo {

// The sections of the supervisor workspace; their ids are also the shell's destinations.
struct ClientSupervisorSection {
    static constexpr QLatin1String outboundCampaigns{"outbound-campaigns"};
    static constexpr QLatin1String inboundCampaigns{"inbound-campaigns"};
    static constexpr QLatin1String groupNumbers{"group-numbers"};
    static constexpr QLatin1String tasks{"tasks"};
    static constexpr QLatin1String departments{"departments"};
    static constexpr QLatin1String groupNumberLimits{"group-number-limits"};
    static constexpr QLatin1String callHistory{"call-history"};
    static constexpr QLatin1String statusHistory{"status-history"};
};

enum class ClientSupervisorRouteKind { root, detail, userDetail, create, edit };

class ClientSupervisorRoute {
public:
    // The root of a section; aliases ("operators", "queues", "campaigns") and anything that is not
    // a section normalised as parsing does.
    static ClientSupervisorRoute root(const QString &section);
    static ClientSupervisorRoute create(const QString &section);
    static ClientSupervisorRoute detail(const QString &section, const QString &id, const QString &entity);
    static ClientSupervisorRoute edit(const QString &section, const QString &id, const QString &entity);

    static ClientSupervisorRoute outboundCampaignCreate();
    static ClientSupervisorRoute outboundCampaignDetail(const QString &campaignId);
    static ClientSupervisorRoute outboundCampaignEdit(const QString &campaignId);
    static ClientSupervisorRoute inboundCampaignDetail(const QString &campaignId);
    static ClientSupervisorRoute inboundCampaignEdit(const QString &campaignId);
    static ClientSupervisorRoute taskDetail(const QString &queueId);
    static ClientSupervisorRoute taskEdit(const QString &queueId);
    // Stores the id trimmed.
    static ClientSupervisorRoute groupNumberDetail(const QString &queueId);
    static ClientSupervisorRoute departmentDetail(const QString &departmentId);
    // Checks departmentId first, then userId.
    static ClientSupervisorRoute userDetail(const QString &departmentId, const QString &userId);

    // Where the shell goes when it has nowhere else: the root of "outbound-campaigns".
    static const ClientSupervisorRoute &fallback();
    // The call limits editor: section "group-number-limits", kind edit, no entity, no id.
    static const ClientSupervisorRoute &callLimitsEdit();

    static ClientSupervisorRoute fromApplicationRoute(const ClientApplicationRoute &route);
    // The canonical form of a supervisor application route: an alias replaced, a malformed tail
    // dropped.
    static ClientApplicationRoute normalizeApplicationRoute(const ClientApplicationRoute &route);

    const QString &section() const { return section_; }
    ClientSupervisorRouteKind kind() const { return kind_; }
    // Absent for root and create routes and for the call limits editor.
    const std::optional<QString> &entity() const { return entity_; }
    // The entity's id; for a user route the department's.
    const std::optional<QString> &id() const { return id_; }
    // Only for a user route.
    const std::optional<QString> &userId() const { return userId_; }

    // The path behind the section: none for a root, "new", entity and id, entity, id and "edit"
    // ("edit" alone for the call limits editor), or "department", its id, "user" and the user id.
    QStringList segments() const;
    ClientApplicationRoute toApplicationRoute() const;
    // One level up: a detail's and a creator's section root, an editor's detail (the call limits
    // editor's section root), a user's department; none for a root.
    std::optional<ClientSupervisorRoute> parent() const;

    QString toString() const;

    friend bool operator==(const ClientSupervisorRoute &, const ClientSupervisorRoute &) = default;

private:
    ClientSupervisorRoute(QString section, ClientSupervisorRouteKind kind, std::optional<QString> entity = {},
                          std::optional<QString> id = {}, std::optional<QString> userId = {});

    QString section_;
    ClientSupervisorRouteKind kind_;
    std::optional<QString> entity_;
    std::optional<QString> id_;
    std::optional<QString> userId_;
};

// Over section, kind, id and user id: the identity of the page the workspace host shows.
std::size_t qHash(const ClientSupervisorRoute &route, std::size_t seed = 0);

}  // namespace vexo

template <>
struct std::hash<vexo::ClientSupervisorRoute> {
    std::size_t operator()(const vexo::ClientSupervisorRoute &route) const { return vexo::qHash(route); }
};
