#pragma once

// One run of the application in the host's window: main (crash reporting, the build identity,
// start-up) into the content widget, and the shutdown that ends it. What vexo_app_main does.
//   - A start that fails before the root exists leaves the window saying "Не удалось запустить
//     приложение." with the error's redacted text, and the shutdown then gives exit code 1.
//   - The shutdown runs once (later calls give the same code without doing anything): it waits for
//     the start, disposes the root and with it what start-up made.
// UI thread only; the messenger, the widget and the scheduler outlive the run.
//
//     auto shutdown = startApplicationRun(engine.messenger(), content, scheduler);
//     const int code = co_await shutdown();

#include <QWidget>

#include "apps/vexo/app/vexo_app_main.h"

namespace vexo {

VexoAppShutdown startApplicationRun(engine::BinaryMessenger &messenger, QWidget *content,
                                    async::Scheduler &scheduler);

}  // namespace vexo
