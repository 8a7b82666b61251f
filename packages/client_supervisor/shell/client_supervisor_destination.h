#pragma once

// The eight sections of the supervisor workspace as its navigation shows them, always all of them
// and always in this order: id (the route's section), Russian label and glyph.
//
//     for (const auto &destination : clientSupervisorDestinations()) add(destination.label);
//     clientSupervisorDestinationLabel(u"tasks"_s);   // "Задачи"

#include <QString>
#include <optional>
#include <span>

namespace vexo {

struct ClientSupervisorDestination {
    QString id;
    QString label;
    char16_t icon;
};

std::span<const ClientSupervisorDestination> clientSupervisorDestinations();
// The position of the section's entry; none for an id of no section.
std::optional<int> clientSupervisorDestinationIndex(const QString &section);
// The entry's label; the first entry's for an id of no section.
QString clientSupervisorDestinationLabel(const QString &section);

}  // namespace vexo
