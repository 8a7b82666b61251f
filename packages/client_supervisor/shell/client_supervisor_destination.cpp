#include "client_supervisor/shell/client_supervisor_destination.h"

#include <array>

#include "client_supervisor/navigation/client_supervisor_route.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

std::span<const ClientSupervisorDestination> clientSupervisorDestinations() {
    static const std::array<ClientSupervisorDestination, 8> destinations{{
        {ClientSupervisorSection::outboundCampaigns, u"Исходящие кампании"_s, VexoIcon::outboundCampaigns},
        {ClientSupervisorSection::inboundCampaigns, u"Входящие кампании"_s, VexoIcon::inboundCampaigns},
        {ClientSupervisorSection::groupNumbers, u"Групповые номера"_s, VexoIcon::groupNumbers},
        {ClientSupervisorSection::tasks, u"Задачи"_s, VexoIcon::tasks},
        {ClientSupervisorSection::departments, u"Подразделения"_s, VexoIcon::departments},
        {ClientSupervisorSection::groupNumberLimits, u"Лимит звонков"_s, VexoIcon::callLimits},
        {ClientSupervisorSection::callHistory, u"История вызовов"_s, VexoIcon::history},
        {ClientSupervisorSection::statusHistory, u"История статусов"_s, VexoIcon::statusHistory},
    }};
    return destinations;
}

std::optional<int> clientSupervisorDestinationIndex(const QString &section) {
    const auto destinations = clientSupervisorDestinations();
    for (std::size_t i = 0; i < destinations.size(); ++i)
        if (destinations[i].id == section) return static_cast<int>(i);
    return std::nullopt;
}

QString clientSupervisorDestinationLabel(const QString &section) {
    return clientSupervisorDestinations()[static_cast<std::size_t>(
                                              clientSupervisorDestinationIndex(section).value_or(0))]
        .label;
}

}  // namespace vexo
