#include "apps/vexo/calling_session/application_sip_registration_confirmation_hub.h"

namespace vexo {

void ApplicationSipRegistrationConfirmationHub::add(ApplicationSipRegistrationConfirmed confirmation) {
    if (closed_) return;
    controller_.add(confirmation);
}

async::Future<void> ApplicationSipRegistrationConfirmationHub::close() {
    if (closed_) return async::Future<void>::completed();
    closed_ = true;
    // A closed stream replays nothing, so the latest confirmation goes with it.
    return controller_.close();
}

}  // namespace vexo
