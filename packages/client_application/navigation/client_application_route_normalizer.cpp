#include "client_application/navigation/client_application_route_normalizer.h"

#include <array>

namespace vexo {

namespace {

const std::array operatorSections{"favorites",    "group-numbers", "contacts", "tasks",
                                  "call-history", "statistics",    "sos"};
const std::array reportsSections{"summary", "calls", "exports"};

struct Alias {
    const char *from;
    const char *to;
};
const std::array operatorAliases{Alias{"workplace", "favorites"}, Alias{"directory", "contacts"}};

template <std::size_t N>
bool contains(const std::array<const char *, N> &sections, const QString &section) {
    for (const char *known : sections) {
        if (section == QLatin1String(known)) return true;
    }
    return false;
}

template <std::size_t N>
QString resolveAlias(const std::array<Alias, N> &aliases, const QString &section) {
    for (const auto &alias : aliases) {
        if (section == QLatin1String(alias.from)) return QString::fromLatin1(alias.to);
    }
    return section;
}

bool allows(const ApplicationAccessPolicy &policy, const QString &workspace) {
    if (workspace == QLatin1String(operatorWorkspaceId)) return policy.operator_();
    if (workspace == QLatin1String(supervisorWorkspaceId)) return policy.supervisor();
    if (workspace == QLatin1String(reportsWorkspaceId)) return policy.reports();
    return false;
}

}  // namespace

ClientApplicationRoute defaultRouteOfWorkspace(const std::optional<QString> &workspace) {
    if (workspace == QLatin1String(supervisorWorkspaceId)) return supervisorDefaultRoute();
    if (workspace == QLatin1String(reportsWorkspaceId)) return reportsDefaultRoute();
    return operatorDefaultRoute();
}

ClientApplicationRoute ClientApplicationRouteNormalizer::normalize(
    const ClientApplicationRoute &route) const {
    const auto &workspace = route.workspace();
    if (workspace == QLatin1String(supervisorWorkspaceId)) return supervisor_(route);
    const auto section = route.section().value_or(QString());
    if (workspace == QLatin1String(operatorWorkspaceId)) {
        const auto resolved = resolveAlias(operatorAliases, section);
        if (contains(operatorSections, resolved)) {
            return resolved == section ? route
                                       : ClientApplicationRoute(*workspace, resolved, route.segments());
        }
    } else if (workspace == QLatin1String(reportsWorkspaceId) && contains(reportsSections, section)) {
        return route;
    }
    // A reports route keeps its workspace's start page; the sign-in route and anything unknown
    // land on the application's.
    return defaultRouteOfWorkspace(workspace == QLatin1String(reportsWorkspaceId) ? workspace : std::nullopt);
}

ClientApplicationRoute ClientApplicationRouteNormalizer::normalizeForAccess(
    const ClientApplicationRoute &route, const ApplicationAccessPolicy &policy) const {
    auto normalized = normalize(route);
    if (allows(policy, normalized.workspace().value_or(QString()))) return normalized;
    return defaultRouteOfWorkspace(policy.defaultWorkspace());
}

}  // namespace vexo
