#pragma once

// ClientSupervisorShell: the supervisor workspace's frame, rebuilt from its props on every route.
// Beside the navigation over the eight sections (clientSupervisorDestinations) it shows the page
// that buildPage makes for the route; a creator or an editor route shows that page alone on the
// surface colour, without the navigation. A route of no known section shows as the root of the
// first section.
//   - The page lives under its page key: "supervisor/departments" for every route of the
//     departments section, else the route's URI. A new key deletes the old page first (its
//     destructor may write what it keeps) and then builds the new one; the same key keeps the page
//     and hands it the route through ClientSupervisorRouteAware, when the page implements it.
//   - Picking an entry: the current section at its root does nothing, the current section deeper
//     down navigates to the section's root, another section goes to onOpenDestination with its id.
//
//     auto *shell = new ClientSupervisorShell({.route = route, .onNavigate = navigate,
//                                              .onOpenDestination = openSection, .actions = {theme},
//                                              .buildPage = [](QWidget *parent, const auto &route) {
//                                                  return makePage(route, parent); }});
//     shell->setProps(next);   // on every route change
//
// UI thread only.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "client_application/navigation/client_application_route.h"
#include "client_supervisor/navigation/client_supervisor_route.h"
#include "client_supervisor/shell/client_supervisor_close_request.h"
#include "client_supervisor/shell/client_supervisor_shell_style.h"
#include "vexo_ui/controls/vexo_adaptive_navigation_layout.h"

namespace vexo {

class VexoPageContent;

class ClientSupervisorShell : public QWidget, public ClientSupervisorCloseRequest {
    Q_OBJECT
public:
    struct Props {
        ClientSupervisorRoute route = ClientSupervisorRoute::fallback();
        std::function<void(const ClientApplicationRoute &)> onNavigate = {};
        // A section's entry was picked while another section is shown: its id.
        std::function<void(const QString &)> onOpenDestination = {};
        std::vector<VexoAdaptiveNavigationAction> actions = {};
        int expandedBreakpoint = ClientSupervisorShellStyle{}.expandedBreakpoint;
        int expandedPaneWidth = ClientSupervisorShellStyle{}.expandedPaneWidth;
        int compactRailWidth = ClientSupervisorShellStyle{}.compactRailWidth;
        // The page of a route, built under `parent`; null shows nothing.
        std::function<QWidget *(QWidget *parent, const ClientSupervisorRoute &route)> buildPage = {};
    };

    explicit ClientSupervisorShell(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorShell() override;

    const Props &props() const { return props_; }
    void setProps(Props props);

    // The route shown: the props' route, or the first section's root for a route of no section.
    ClientSupervisorRoute shownRoute() const;
    int selectedIndex() const;
    static QString pageKey(const ClientSupervisorRoute &route);
    // Null while a creator or an editor is shown.
    VexoAdaptiveNavigationLayout *navigation() const { return navigation_; }
    // The page of the current key; null when buildPage gave none.
    QWidget *page() const { return page_; }
    // A back request goes to the page of the current key.
    void requestClose() override { clientSupervisorRequestClose(page_); }
    bool answersCloseRequest() const override { return clientSupervisorAnswersCloseRequest(page_); }
    // Picks the entry at `index`, as a click on it does.
    void pick(int index) const;

private:
    class EditorSurface;

    bool editorShown() const;
    VexoAdaptiveNavigationLayout::Props navigationProps(QWidget *body) const;
    void releasePage();
    void place(QWidget *page);

    Props props_;
    ClientSupervisorShellStyle style_;
    VexoAdaptiveNavigationLayout *navigation_ = nullptr;
    EditorSurface *editor_ = nullptr;
    QWidget *page_ = nullptr;
    std::optional<QString> pageKey_;
};

}  // namespace vexo
