#include "apps/vexo/app/basic_next_client_app_driver.h"

#include "platform/errors/errors.h"

namespace vexo {
namespace {

// The driver's accessors refuse while nobody is signed in; the root asks exactly then too.
template <class T, class Read>
std::optional<T> held(Read read) {
    try {
        return read();
    } catch (const StateError &) {
        return std::nullopt;
    }
}

}  // namespace

BasicNextClientAppDriver::BasicNextClientAppDriver(BasicClientAuthDriver &driver,
                                                   ClientApplicationVersion version)
    : driver_(driver),
      version_(std::move(version)),
      updateConfiguration_(driver.updateConfiguration().value()) {
    followed_ =
        driver.updateConfiguration().changes().listen([this](const ClientUpdateConfiguration &configuration) {
            updateConfiguration_.setValue(configuration);
        });
}

std::optional<ApplicationAccessPolicy> BasicNextClientAppDriver::heldAccessPolicy() const {
    return held<ApplicationAccessPolicy>([this] { return driver_.accessPolicy(); });
}

std::optional<ApplicationAccessPolicy> BasicNextClientAppDriver::heldGrantedAccessPolicy() const {
    return held<ApplicationAccessPolicy>([this] { return driver_.grantedAccessPolicy(); });
}

std::optional<ApplicationUpdateAccessPolicy> BasicNextClientAppDriver::heldUpdateAccessPolicy() const {
    return held<ApplicationUpdateAccessPolicy>([this] { return driver_.updateAccessPolicy(); });
}

}  // namespace vexo
