#pragma once

// The operator workspace's frame: the adaptive navigation with one entry per section and the
// page of the selected section beside it. Only the selected page exists: a change of section
// deletes the old page (whose destructor writes what it keeps into the page memory) and then
// builds the new one, so what a page wants to find again must be in the page memory. Picking an
// entry calls onDestinationSelected with its id, unless it is the selected one; the host then
// gives the shell the new route's section. A section that matches no destination shows the first
// one, and the route is left as it is.
//
//     auto *shell = new ClientOperatorShell({.destinations = sections,
//                                            .selectedDestinationId = route.section(),
//                                            .onDestinationSelected = [](const QString &id) { go(id); },
//                                            .actions = {themeSwitch}},
//                                           pageState);
//     shell->setProps(nextProps);   // on every route change; the page stays when its section does
//
// UI thread only.

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "client_operator/session/client_operator_page_state_store.h"
#include "client_operator/shell/client_operator_destination.h"
#include "vexo_ui/controls/vexo_adaptive_navigation_layout.h"

namespace vexo {

class ClientOperatorShell : public QWidget {
    Q_OBJECT
public:
    static constexpr int expandedBreakpoint = 840;
    static constexpr int expandedPaneWidth = 220;
    static constexpr int compactPaneWidth = 44;

    struct Props {
        std::vector<ClientOperatorDestination> destinations = {};
        QString selectedDestinationId = {};
        std::function<void(const QString &)> onDestinationSelected = {};
        std::vector<VexoAdaptiveNavigationAction> actions = {};
    };

    // The page memory outlives the shell.
    ClientOperatorShell(Props props, ClientOperatorPageStateStore &pageState, QWidget *parent = nullptr);
    ~ClientOperatorShell() override;

    const Props &props() const { return props_; }
    void setProps(Props props);

    // The position shown as selected: the first destination with the selected id, else 0.
    int selectedIndex() const;
    VexoAdaptiveNavigationLayout *navigation() const { return navigation_; }
    // The selected section's page; null without destinations.
    QWidget *page() const { return page_; }

private:
    VexoAdaptiveNavigationLayout::Props navigationProps(QWidget *body) const;
    void pick(int index) const;

    Props props_;
    ClientOperatorPageStateStore &pageState_;
    VexoAdaptiveNavigationLayout *navigation_ = nullptr;
    QWidget *page_ = nullptr;
    // The section the page was built for.
    QString pageSection_;
};

}  // namespace vexo
