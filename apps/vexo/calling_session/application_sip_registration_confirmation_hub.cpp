#include "apps/vexo/calling_session/application_sip_registration_confirmation_hub.h"

namespace vexo {

void ApplicationSipRegistrationConfirmationHub::add(ApplicationSipRegistrationConfirmed confirmation) {
    if (closed_) return;
    latest_ = confirmation;
    controller_.add(confirmation);
    live_.add(confirmation);
}

async::StreamSubscription ApplicationSipRegistrationConfirmationHub::listen(
    std::function<void(const ApplicationSipRegistrationConfirmed &)> onData, async::Callback onDone) const {
    if (closed_)
        return live_.stream().listen([](const ApplicationSipRegistrationConfirmed &) {}, nullptr,
                                     std::move(onDone));
    auto handler =
        std::make_shared<std::function<void(const ApplicationSipRegistrationConfirmed &)>>(std::move(onData));
    auto subscription =
        live_.stream().listen([handler](const ApplicationSipRegistrationConfirmed &c) { (*handler)(c); },
                              nullptr, std::move(onDone));
    if (latest_) (*handler)(*latest_);
    return subscription;
}

async::Future<void> ApplicationSipRegistrationConfirmationHub::close() {
    if (closed_) return async::Future<void>::completed();
    closed_ = true;
    latest_.reset();
    live_.close().ignore();
    return controller_.close();
}

}  // namespace vexo
