#pragma once

// Every place in the application: the sign-in route, or a workspace, a section of it and further
// path segments (an entity id, "new", "edit" …). Routes are what the router reports to the
// platform as a URI path and takes back from it, what the workspace host opens and remembers, and
// the unit of the access check.
//
//     const ClientApplicationRoute route(QStringLiteral("supervisor"), QStringLiteral("tasks"),
//                                        {QStringLiteral("42"), QStringLiteral("edit")});
//     route.toUri();                           // "/app/supervisor/tasks/42/edit"
//     ClientApplicationRoute::signIn().toUri();   // "/login"
//
// Values are immutable and may be copied to any thread.

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <optional>

namespace vexo {

class ClientApplicationRoute {
public:
    ClientApplicationRoute(QString workspace, QString section, QStringList segments = {});
    static ClientApplicationRoute signIn();

    // None only for the sign-in route. Parsed routes may name any workspace or section;
    // normalisation replaces what is not known.
    const std::optional<QString> &workspace() const { return workspace_; }
    const std::optional<QString> &section() const { return section_; }
    const QStringList &segments() const { return segments_; }
    bool isSignIn() const { return !workspace_.has_value(); }

    // "/login", or "/app/" and the workspace, section and segments, each encoded as one URI
    // component, so that a segment holding "/" or a blank comes back whole from parsing.
    QString toUri() const;
    QString toString() const;

    friend bool operator==(const ClientApplicationRoute &, const ClientApplicationRoute &) = default;

private:
    ClientApplicationRoute() = default;

    std::optional<QString> workspace_;
    std::optional<QString> section_;
    QStringList segments_;
};

std::size_t qHash(const ClientApplicationRoute &route, std::size_t seed = 0);

// The start page of each workspace, and of the application ("operator"/"favorites").
ClientApplicationRoute operatorDefaultRoute();
ClientApplicationRoute supervisorDefaultRoute();
ClientApplicationRoute reportsDefaultRoute();

}  // namespace vexo

template <>
struct std::hash<vexo::ClientApplicationRoute> {
    std::size_t operator()(const vexo::ClientApplicationRoute &route) const { return vexo::qHash(route); }
};
