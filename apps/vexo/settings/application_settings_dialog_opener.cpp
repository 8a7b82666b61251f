#include "apps/vexo/settings/application_settings_dialog_opener.h"

#include "apps/vexo/session/application_password_change_gateway.h"
#include "apps/vexo/settings/client_settings_dialog.h"

namespace vexo {

async::Future<void> ApplicationSettingsDialogOpener::open(ClientSettingsDialogRequest request) const {
    return showClientSettingsDialog({.parent = request.context,
                                     .onSave = std::move(request.apply),
                                     .audioSignalPreview = request.audioSignalPreview,
                                     .microphoneTestController = request.microphoneTest,
                                     .onFailure = std::move(request.onFailure),
                                     .settingsRepository = request.settingsRepository,
                                     .passwordChangeGateway = request.passwordChangeGateway,
                                     .pickLocalConfiguration = pickLocalConfiguration_,
                                     .dismissed = std::move(request.dismissed)});
}

ClientSettingsDialogOpener ApplicationSettingsDialogOpener::opener() const {
    return [self = *this](ClientSettingsDialogRequest request) { return self.open(std::move(request)); };
}

}  // namespace vexo
