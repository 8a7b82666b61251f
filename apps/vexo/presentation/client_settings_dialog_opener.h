#pragma once

// How the root opens the settings dialog. Signed out there is no manager-agent policy and no
// password-change gateway; signed in, the workspace host passes both. The future completes when
// the dialog has closed, and fails with what went wrong inside it.
//
//     co_await openDialog(ClientSettingsDialogRequest{.context = window, .apply = apply, ...});

#include <QWidget>
#include <functional>
#include <optional>

#include "client_application/failures/client_failure.h"
#include "client_application/settings/client_settings.h"
#include "platform/async/cancellation.h"
#include "platform/async/future.h"

namespace vexo {

class ApplicationMicrophoneTestController;
class ApplicationPasswordChangeGateway;
struct ClientManagerAgentServerPolicy;
class StoredClientSettingsRepository;
class VexoCallingAudioSignalPreviewAdapter;

struct ClientSettingsDialogRequest {
    // The widget the dialog opens over.
    QWidget *context = nullptr;
    // Gets the settings the user saves and gives the settings to store.
    std::function<async::Future<ClientSettings>(ClientSettings)> apply = {};
    VexoCallingAudioSignalPreviewAdapter *audioSignalPreview = nullptr;
    ApplicationMicrophoneTestController *microphoneTest = nullptr;
    std::function<void(const ClientFailure &)> onFailure = {};
    StoredClientSettingsRepository *settingsRepository = nullptr;
    // Only while signed in.
    const ClientManagerAgentServerPolicy *managerAgentPolicy = nullptr;
    ApplicationPasswordChangeGateway *passwordChangeGateway = nullptr;
    // Fires when whoever opened the dialog is gone (a signed-in host at sign-out): the dialog then
    // closes without saving.
    std::optional<async::CancellationSignal> dismissed = {};
};

// showClientSettingsDialog in the program; a fake in the tests.
using ClientSettingsDialogOpener = std::function<async::Future<void>(ClientSettingsDialogRequest)>;

}  // namespace vexo
