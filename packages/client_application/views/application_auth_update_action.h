#pragma once

// ApplicationAuthUpdateAction: the update link of the sign-in view. It follows the update
// configuration of the last resolved runtime configuration and offers the heaviest decision over the
// workspaces ("Доступна 2.5.0", or the reason's title without a target). A click explains the
// decision in a dialog; on confirmation it decides again and launches only when the decision still
// names the same target and link. Nobody is signed in, so there is no live-call check; every
// confirmed launch that does not start warns through onDownloadUnavailable.
//
//     auto *update = new ApplicationAuthUpdateAction({.configuration = &driver.updateConfiguration(),
//         .installedVersion = version, .launcher = &launcher, .onDownloadUnavailable = warn});

#include <QWidget>
#include <functional>
#include <optional>

#include "client_application/settings/client_runtime_configuration.h"
#include "client_application/update/client_application_version.h"
#include "client_application/update/client_update_decision.h"
#include "platform/async/future.h"
#include "platform/async/stream.h"
#include "platform/async/value_notifier.h"

namespace vexo {

class ClientUpdateDownloadLauncher;
class VexoButton;

class ApplicationAuthUpdateAction : public QWidget {
    Q_OBJECT
public:
    struct Props {
        const async::ValueNotifier<ClientUpdateConfiguration> *configuration = nullptr;
        ClientApplicationVersion installedVersion = {QString(), QString()};
        ClientUpdateDownloadLauncher *launcher = nullptr;
        std::function<void()> onDownloadUnavailable = {};
    };

    explicit ApplicationAuthUpdateAction(Props props, QWidget *parent = nullptr);

    // The decision shown, none while every workspace is allowed.
    const std::optional<ClientUpdateDecision> &decision() const { return decision_; }
    VexoButton *link() const { return link_; }

private:
    void refresh(const ClientUpdateConfiguration &configuration);
    async::Future<void> open();
    async::Future<void> launchConfirmed(ClientUpdateDecision shown);

    Props props_;
    std::optional<ClientUpdateDecision> decision_;
    VexoButton *link_;
    async::StreamSubscription subscription_;
};

}  // namespace vexo
