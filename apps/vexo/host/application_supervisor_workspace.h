#pragma once

// ApplicationSupervisorWorkspace: the supervisor workspace the program shows, the host's
// WorkspaceSupervisorWorkspace over ClientSupervisorShell and the supervisor's pages. A section
// whose page is not there yet shows ClientSupervisorPlaceholderPage, whose "Закрыть" is the host's
// back; the outbound campaigns' section page shows its list, a campaign's detail and the campaign
// editor, and "call-history" is the call-history page on the history cache. Every page
// lies in the call-history overlay, which passes every route on to it.
//
//     screen->setServices({.supervisor = std::make_shared<ApplicationSupervisorWorkspace>()});
//
// UI thread only.

#include "apps/vexo/host/workspace_host_supervisor.h"

namespace vexo {

class ApplicationSupervisorWorkspace final : public WorkspaceSupervisorWorkspace {
public:
    QWidget *createShell(ShellProps props, QWidget *parent) override;
    void updateShell(QWidget &shell, ShellProps props) override;
    QWidget *createCallHistoryOverlay(const ClientApplicationRoute &route,
                                      const ClientSupervisorDependencies &dependencies,
                                      const WorkspaceSupervisorPageInputs &inputs, QWidget *page,
                                      QWidget *parent) override;
    QWidget *createSectionPage(WorkspaceSupervisorSection section, const ClientApplicationRoute &route,
                               const ClientSupervisorDependencies &dependencies, qint64 sessionKey,
                               const WorkspaceSupervisorPageInputs &inputs, QWidget *parent) override;
    QWidget *createPlaceholderPage(const ClientApplicationRoute &route,
                                   const WorkspaceSupervisorPageInputs &inputs, QWidget *parent) override;
};

}  // namespace vexo
