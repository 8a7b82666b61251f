#pragma once

// One section of the operator workspace: its id (also the section segment of the operator route),
// the Russian label of its navigation entry, the icon, an optional counter the entry shows, and
// the builder of its page, which gets the parent to build under and the operator's page memory.
//
//     ClientOperatorDestination{.id = "contacts", .title = "Контакты", .icon = VexoIcon::contacts,
//                               .builder = [deps](QWidget *parent, ClientOperatorPageStateStore &memory) {
//                                   return new ClientOperatorContactsPage(deps, memory, parent);
//                               }};

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "client_operator/session/client_operator_page_state_store.h"
#include "platform/async/value_notifier.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

struct ClientOperatorDestination {
    QString id;
    QString title;
    char16_t icon = VexoIcon::menu;
    // Followed while the entry is shown; none: no counter.
    std::shared_ptr<async::ValueNotifier<int>> badge = {};
    std::function<QWidget *(QWidget *parent, ClientOperatorPageStateStore &pageState)> builder = {};
};

}  // namespace vexo
