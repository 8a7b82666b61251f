#pragma once

// ClientSupervisorPlaceholderPage: what a supervisor route shows while its section has no page of
// its own. A header (the title "Создание: …" or "Редактирование: …" for a creator or an editor, the
// section's label for a section root, else breadcrumbs up to the route), the route's context text
// over "Раздел в разработке" in the middle, and for a creator or an editor a divider and "Закрыть",
// which calls onClose. It holds no state: setRoute shows another route in place.
//
//     auto *page = new ClientSupervisorPlaceholderPage(
//         {.route = route, .onNavigate = navigate, .onClose = [this] { back(); }});
//
// UI thread only.

#include <QWidget>
#include <functional>

#include "client_application/navigation/client_application_route.h"
#include "client_supervisor/navigation/client_supervisor_route.h"
#include "client_supervisor/shell/client_supervisor_route_aware.h"
#include "client_supervisor/shell/client_supervisor_shell_style.h"

namespace vexo {

class ClientSupervisorPlaceholderPage : public QWidget, public ClientSupervisorRouteAware {
    Q_OBJECT
public:
    static inline const QString titleKey = QStringLiteral("client-supervisor-page-title");
    static inline const QString contextKey = QStringLiteral("client-supervisor-route-context");
    static inline const QString closeKey = QStringLiteral("client-supervisor-editor-close");

    struct Props {
        ClientSupervisorRoute route = ClientSupervisorRoute::fallback();
        std::function<void(const ClientApplicationRoute &)> onNavigate = {};
        std::function<void()> onClose = {};
    };

    explicit ClientSupervisorPlaceholderPage(Props props, QWidget *parent = nullptr);

    const Props &props() const { return props_; }
    void setProps(Props props);
    void setRoute(const ClientSupervisorRoute &route) override;

    // "Список", "ID: 7", "Подразделение: d1 · пользователь: u1", "Создание", "Редактирование · ID: 7".
    static QString contextText(const ClientSupervisorRoute &route);
    // "Создание: Задачи" or "Редактирование: Задачи" for a creator or an editor, the section's label
    // for a root; none for the routes that show breadcrumbs.
    static std::optional<QString> titleText(const ClientSupervisorRoute &route);

private:
    void rebuild();

    Props props_;
    ClientSupervisorPlaceholderPageStyle style_;
    QWidget *body_ = nullptr;
};

}  // namespace vexo
