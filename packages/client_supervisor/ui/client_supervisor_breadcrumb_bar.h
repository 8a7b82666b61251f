#pragma once

// ClientSupervisorBreadcrumbBar: the path above a supervisor detail page, a 32 px row keyed
// "client-supervisor-breadcrumbs" over the kit's breadcrumb bar. Item i is keyed
// "client-supervisor-breadcrumb-<i>"; a region covering its label, keyed
// "client-supervisor-breadcrumb-cursor-<i>", shows the hand cursor, or the arrow on the last item
// (the current page, in the primary text colour; the others in the secondary one). A press navigates
// to the item's route, unless that route has the URI of the current page's: then nothing happens.
//
//     auto *bar = new ClientSupervisorBreadcrumbBar(
//         {.breadcrumbs = {{"Задачи", tasksRoot}, {task.name(), taskRoute}},
//          .onNavigate = [this](const ClientApplicationRoute &route) { navigate(route); }});

#include <QWidget>
#include <functional>
#include <vector>

#include "client_application/navigation/client_application_route.h"
#include "client_supervisor/ui/client_supervisor_detail_views_style.h"

namespace vexo {

class VexoBreadcrumbBar;

struct ClientSupervisorBreadcrumb {
    QString label;
    ClientApplicationRoute route;
    friend bool operator==(const ClientSupervisorBreadcrumb &, const ClientSupervisorBreadcrumb &) = default;
};

class ClientSupervisorBreadcrumbBar : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::vector<ClientSupervisorBreadcrumb> breadcrumbs = {};  // the last one is the current page
        std::function<void(const ClientApplicationRoute &route)> onNavigate = {};
    };

    explicit ClientSupervisorBreadcrumbBar(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    VexoBreadcrumbBar *bar() const { return bar_; }

private:
    void apply();
    void pressed(int index);

    Props props_;
    ClientSupervisorBreadcrumbBarStyle style_;
    VexoBreadcrumbBar *bar_;
};

}  // namespace vexo
