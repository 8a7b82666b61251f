#pragma once

// What the root reads of the Basic sign-in driver: its three policies while someone is signed in
// (none otherwise), the update section of the last resolved configuration, and the running version.
// The update section follows the driver's and may also be set here, as the root does after the
// signed-out settings dialog.
//
//     BasicNextClientAppDriver driver(basic, identity.version());
//     driver.heldAccessPolicy();     // none while signed out
//
// UI thread only; the Basic driver outlives this one.

#include "apps/vexo/presentation/next_client_app_driver.h"
#include "apps/vexo/session/basic_client_auth_driver.h"
#include "platform/async/stream.h"

namespace vexo {

class BasicNextClientAppDriver final : public NextClientAppDriver {
public:
    BasicNextClientAppDriver(BasicClientAuthDriver &driver, ClientApplicationVersion version);

    std::optional<ApplicationAccessPolicy> heldAccessPolicy() const override;
    std::optional<ApplicationAccessPolicy> heldGrantedAccessPolicy() const override;
    std::optional<ApplicationUpdateAccessPolicy> heldUpdateAccessPolicy() const override;
    const async::ValueNotifier<ClientUpdateConfiguration> &updateConfiguration() const override {
        return updateConfiguration_;
    }
    void publishUpdateConfiguration(ClientUpdateConfiguration configuration) override {
        updateConfiguration_.setValue(std::move(configuration));
    }
    ClientApplicationVersion version() const override { return version_; }

private:
    BasicClientAuthDriver &driver_;
    ClientApplicationVersion version_;
    async::ValueNotifier<ClientUpdateConfiguration> updateConfiguration_;
    async::StreamSubscription followed_;
};

}  // namespace vexo
