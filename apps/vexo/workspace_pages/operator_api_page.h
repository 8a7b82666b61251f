#pragma once

// OperatorApiPage and SupervisorApiPage: the workspace host's operator and supervisor pages behind
// the current ApplicationApiSession, built from its operator or supervisor bundle (see
// ApiSessionPage).
//
//     auto *favorites = new OperatorApiPage(controller, [](QWidget *parent, const ClientOperatorDependencies
//     &d) {
//         return new FavoritesPage(d, parent);
//     });

#include "apps/vexo/session/application_api_session.h"
#include "apps/vexo/workspace_pages/api_session_page.h"

namespace vexo {

class OperatorApiPage : public ApiSessionPage<ApplicationApiSession, ClientOperatorDependencies> {
public:
    OperatorApiPage(Controller &controller, PageBuilder builder, QWidget *parent = nullptr)
        : ApiSessionPage(
              controller,
              [](ApplicationApiSession &session) -> const ClientOperatorDependencies & {
                  return session.operatorDependencies();
              },
              std::move(builder), parent) {}
};

class SupervisorApiPage : public ApiSessionPage<ApplicationApiSession, ClientSupervisorDependencies> {
public:
    SupervisorApiPage(Controller &controller, PageBuilder builder, QWidget *parent = nullptr)
        : ApiSessionPage(
              controller,
              [](ApplicationApiSession &session) -> const ClientSupervisorDependencies & {
                  return session.supervisorDependencies();
              },
              std::move(builder), parent) {}
};

}  // namespace vexo
