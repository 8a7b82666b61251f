#include "apps/vexo/host/workspace_host_supervisor.h"

#include <array>
#include <utility>

#include "apps/vexo/workspace_pages/operator_api_page.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

namespace {

struct NamedSection {
    QString id;
    WorkspaceSupervisorSection section;
};

const std::array<NamedSection, 8> &namedSections() {
    static const std::array<NamedSection, 8> sections{{
        {u"outbound-campaigns"_s, WorkspaceSupervisorSection::outboundCampaigns},
        {u"inbound-campaigns"_s, WorkspaceSupervisorSection::inboundCampaigns},
        {u"group-numbers"_s, WorkspaceSupervisorSection::groupNumbers},
        {u"tasks"_s, WorkspaceSupervisorSection::tasks},
        {u"group-number-limits"_s, WorkspaceSupervisorSection::groupNumberLimits},
        {u"departments"_s, WorkspaceSupervisorSection::departments},
        {u"call-history"_s, WorkspaceSupervisorSection::callHistory},
        {u"status-history"_s, WorkspaceSupervisorSection::statusHistory},
    }};
    return sections;
}

}  // namespace

std::optional<WorkspaceSupervisorSection> workspaceSupervisorSectionOf(const QString &id) {
    for (const auto &named : namedSections())
        if (named.id == id) return named.section;
    return std::nullopt;
}

QWidget *buildWorkspaceSupervisorPage(std::shared_ptr<WorkspaceSupervisorWorkspace> workspace,
                                      ClientApiSessionController<ApplicationApiSession> &sessions,
                                      const ClientApplicationRoute &route,
                                      WorkspaceSupervisorPageInputs inputs, QWidget *parent) {
    const auto section = workspaceSupervisorSectionOf(route.section().value_or(QString()));
    // The overlay and the section page each follow the sessions on their own: the section page is
    // made anew for a new session even where the overlay keeps its call details open.
    auto buildSection = [workspace, &sessions, route, inputs, section](
                            QWidget *pageParent, const ClientSupervisorDependencies &) -> QWidget * {
        if (!section) return workspace->createPlaceholderPage(route, inputs, pageParent);
        return new SupervisorApiPage(
            sessions,
            [workspace, &sessions, route, inputs, section](QWidget *sectionParent,
                                                           const ClientSupervisorDependencies &dependencies) {
                const auto &session = sessions.snapshot().session;
                const qint64 key = session ? session->generation() : 0;
                return workspace->createSectionPage(*section, route, dependencies, key, inputs,
                                                    sectionParent);
            },
            pageParent);
    };
    return new SupervisorApiPage(
        sessions,
        [workspace, route, inputs, buildSection = std::move(buildSection)](
            QWidget *overlayParent, const ClientSupervisorDependencies &dependencies) {
            auto *page = buildSection(overlayParent, dependencies);
            return workspace->createCallHistoryOverlay(route, dependencies, inputs, page, overlayParent);
        },
        parent);
}

}  // namespace vexo
