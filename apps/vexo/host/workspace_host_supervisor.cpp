#include "apps/vexo/host/workspace_host_supervisor.h"

#include <array>
#include <utility>

#include "apps/vexo/workspace_pages/operator_api_page.h"
#include "client_supervisor/shell/client_supervisor_close_request.h"
#include "client_supervisor/shell/client_supervisor_route_aware.h"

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

// A page behind the current server session that keeps the route it shows in `route`, which its
// builder reads: the shell hands it each route that keeps its page key, and it passes that on to the
// page it built.
class SupervisorRoutePage final : public SupervisorApiPage,
                                  public ClientSupervisorRouteAware,
                                  public ClientSupervisorCloseRequest {
public:
    SupervisorRoutePage(Controller &controller, std::shared_ptr<ClientApplicationRoute> route,
                        PageBuilder builder, QWidget *parent)
        : SupervisorApiPage(controller, std::move(builder), parent), route_(std::move(route)) {}

    void setRoute(const ClientSupervisorRoute &route) override {
        *route_ = route.toApplicationRoute();
        if (auto *aware = dynamic_cast<ClientSupervisorRouteAware *>(page())) aware->setRoute(route);
    }
    // A back request goes to the page it built, as the route does.
    void requestClose() override { clientSupervisorRequestClose(page()); }
    bool answersCloseRequest() const override { return clientSupervisorAnswersCloseRequest(page()); }

private:
    std::shared_ptr<ClientApplicationRoute> route_;
};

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
    // Both wrappers share the route shown now: whichever builds again for a new session builds there.
    auto current = std::make_shared<ClientApplicationRoute>(route);
    // The overlay and the section page each follow the sessions on their own: the section page is
    // made anew for a new session even where the overlay keeps its call details open.
    auto buildSection = [workspace, &sessions, current, inputs, section](
                            QWidget *pageParent, const ClientSupervisorDependencies &) -> QWidget * {
        if (!section) return workspace->createPlaceholderPage(*current, inputs, pageParent);
        return new SupervisorRoutePage(
            sessions, current,
            [workspace, &sessions, current, inputs, section](
                QWidget *sectionParent, const ClientSupervisorDependencies &dependencies) {
                const auto &session = sessions.snapshot().session;
                const qint64 key = session ? session->generation() : 0;
                return workspace->createSectionPage(*section, *current, dependencies, key, inputs,
                                                    sectionParent);
            },
            pageParent);
    };
    return new SupervisorRoutePage(
        sessions, current,
        [workspace, current, inputs, buildSection = std::move(buildSection)](
            QWidget *overlayParent, const ClientSupervisorDependencies &dependencies) {
            auto *page = buildSection(overlayParent, dependencies);
            return workspace->createCallHistoryOverlay(*current, dependencies, inputs, page, overlayParent);
        },
        parent);
}

}  // namespace vexo
