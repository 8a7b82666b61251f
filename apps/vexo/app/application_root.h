#pragma once

// ApplicationRootEnvironment: what the program's root view is made with beyond what start-up made
// (the file dialogs over the window, the local file gateway, the recording controller, the update
// launcher, the call sounds, the microphone test, the hotkeys over the host's channel, the settings
// dialog and the workspace host of each sign-in), and the real outside pieces of the start-up.
//   - present() puts the root into the content widget, filling it, and gives the root's disposal,
//     which also deletes the widget.
// UI thread only; the content widget, the scheduler and the messenger outlive the environment, and
// the environment outlives the root.
//
//     ApplicationRootEnvironment environment(content, scheduler, messenger);
//     auto started = co_await startApplication(identity, environment.services());

#include <QPointer>
#include <QWidget>
#include <memory>

#include "apps/vexo/app/start_application.h"
#include "apps/vexo/files/io_application_local_file_gateway.h"
#include "apps/vexo/files/qt_application_file_dialogs.h"
#include "apps/vexo/presentation/next_client_app.h"
#include "client_application/update/package_information.h"
#include "platform/os/desktop_toast_service.h"
#include "platform/os/process_launcher.h"

namespace vexo {

class ApplicationRootEnvironment {
public:
    ApplicationRootEnvironment(QWidget *content, async::Scheduler &scheduler,
                               engine::BinaryMessenger &messenger);
    ~ApplicationRootEnvironment();
    ApplicationRootEnvironment(const ApplicationRootEnvironment &) = delete;
    ApplicationRootEnvironment &operator=(const ApplicationRootEnvironment &) = delete;

    ApplicationStartUpServices services();
    std::function<async::Future<void>()> present(ApplicationRootInputs inputs);

    NextClientApp *root() const { return root_; }
    PackageInformation &packageInformation() { return packageInformation_; }

private:
    QWidget *content_;
    async::Scheduler &scheduler_;
    engine::BinaryMessenger &messenger_;
    QtApplicationFileDialogs dialogs_;
    IoApplicationLocalFileGateway files_;
    os::SystemProcessLauncher processes_;
    BuildPackageInformation packageInformation_;
    std::unique_ptr<os::DesktopToastService> toasts_;
    QPointer<NextClientApp> root_;
};

}  // namespace vexo
