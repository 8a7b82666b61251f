#pragma once

// ApplicationSettingsDialogOpener: the root's way of opening the settings dialog, as the
// program's ClientSettingsDialogOpener. The local file picker is the one thing the request does not
// carry, so the opener is made with it. The manager-agent policy of a request has no control in the
// dialog and is not read.
//
//     ClientSettingsDialogOpener open = ApplicationSettingsDialogOpener(pickFromFiles).opener();
//
// Use on the UI thread.

#include <functional>
#include <optional>

#include "apps/vexo/presentation/client_settings_dialog_opener.h"
#include "client_application/settings/client_configuration_source.h"

namespace vexo {

class ApplicationSettingsDialogOpener {
public:
    using LocalConfigurationPicker =
        std::function<async::Future<std::optional<ClientLocalFileConfigurationSource>>()>;

    explicit ApplicationSettingsDialogOpener(LocalConfigurationPicker pickLocalConfiguration = {})
        : pickLocalConfiguration_(std::move(pickLocalConfiguration)) {}

    // Opens the dialog over the request's context; completes once it has closed.
    async::Future<void> open(ClientSettingsDialogRequest request) const;
    ClientSettingsDialogOpener opener() const;

private:
    LocalConfigurationPicker pickLocalConfiguration_;
};

}  // namespace vexo
