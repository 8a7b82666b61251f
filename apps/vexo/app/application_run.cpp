#include "apps/vexo/app/application_run.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include "apps/vexo/app/application_main.h"
#include "apps/vexo/app/application_root.h"
#include "apps/vexo/app/start_application.h"
#include "vexo_notifications/center/vexo_notification_redactor.h"
#include "vexo_ui/foundation/vexo_toolkit_style.h"

namespace vexo {
namespace {

// One run of the application inside the host's window.
struct ApplicationRun {
    ApplicationRun(QWidget *content, async::Scheduler &scheduler, engine::BinaryMessenger &messenger)
        : content(content), environment(content, scheduler, messenger) {}

    QWidget *content;
    ApplicationRootEnvironment environment;
    std::shared_ptr<StartedApplication> started;
    std::optional<async::Future<void>> running;
    bool failed = false;
    bool shutDown = false;
};

void showStartFailure(QWidget *content, const std::exception_ptr &error) {
    auto *label = new QLabel(QStringLiteral("Не удалось запустить приложение.\n") +
                                 VexoNotificationRedactor::redactText(async::errorText(error)),
                             content);
    label->setObjectName(QStringLiteral("vexo-start-failure"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    if (!content->layout()) new QVBoxLayout(content);
    content->layout()->addWidget(label);
    label->show();
}

async::Future<void> startInto(std::shared_ptr<ApplicationRun> run, ApplicationBuildIdentity identity) {
    auto start = startApplication(std::move(identity), run->environment.services());
    run->started = co_await std::move(start);
}

async::Future<void> runApplication(std::shared_ptr<ApplicationRun> run) {
    std::exception_ptr failure;
    try {
        auto main = applicationMain(ApplicationMainInputs{
            .crashReports = ApplicationCrashReportConfiguration::fromBuildSettings(),
            .crashReportingClient = nullptr,
            .readBuildIdentity =
                [run] {
                    return ApplicationBuildIdentity::fromPlatform(run->environment.packageInformation());
                },
            .startApplication = [run](ApplicationBuildIdentity identity) { return startInto(run, identity); },
            .writeError = [](const QString &text) { qWarning().noquote() << text; },
        });
        co_await std::move(main);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    run->failed = true;
    qWarning().noquote() << "The application could not start:" << async::errorText(failure);
    if (!run->shutDown) showStartFailure(run->content, failure);
}

async::Future<int> shutDown(std::shared_ptr<ApplicationRun> run) {
    if (run->shutDown) co_return run->failed ? 1 : 0;
    run->shutDown = true;
    if (run->running) {
        auto running = *run->running;
        co_await std::move(running);
    }
    if (auto started = run->started) {
        auto dispose = started->shutdown();
        co_await std::move(dispose);
    }
    run->started.reset();
    co_return run->failed ? 1 : 0;
}

}  // namespace

VexoAppShutdown startApplicationRun(engine::BinaryMessenger &messenger, QWidget *content,
                                    async::Scheduler &scheduler) {
    // The stock widgets the screens embed (password boxes, menus, tooltips) draw in the kit's looks.
    if (!qobject_cast<VexoToolkitStyle *>(QApplication::style()))
        QApplication::setStyle(new VexoToolkitStyle);
    auto run = std::make_shared<ApplicationRun>(content, scheduler, messenger);
    run->running = runApplication(run);
    return [run] { return shutDown(run); };
}

}  // namespace vexo
