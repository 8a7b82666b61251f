#pragma once

// vexo_app_main: the one entry of the `app` library. The desktop host calls it once, on the UI
// thread, with the engine's application-side messenger, the window's content widget, the UI
// scheduler and the program's arguments (UTF-8, without the program path; the application has no
// options and reads none of them). It starts the application in the content widget (the sign-in
// view first) and gives the shutdown: run once, it disposes the root and everything start-up made,
// and completes with the program's exit code: 0, or 1 when the application could not start (the
// window then says so).
//
//     vexo::VexoAppShutdown shutdown;
//     vexo_app_main(&engine.messenger(), window.centralWidget(), &scheduler, &arguments, &shutdown);
//     const int code = co_await shutdown();

#include <functional>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/async/scheduler.h"
#include "platform/engine/binary_messenger.h"

class QWidget;

#if defined(_WIN32)
#if defined(VEXO_APP_BUILD)
#define VEXO_APP_EXPORT __declspec(dllexport)
#else
#define VEXO_APP_EXPORT __declspec(dllimport)
#endif
#else
#define VEXO_APP_EXPORT __attribute__((visibility("default")))
#endif

namespace vexo {
using VexoAppShutdown = std::function<async::Future<int>()>;
}  // namespace vexo

extern "C" VEXO_APP_EXPORT void vexo_app_main(vexo::engine::BinaryMessenger *messenger, QWidget *content,
                                              vexo::async::Scheduler *scheduler,
                                              const std::vector<std::string> *arguments,
                                              vexo::VexoAppShutdown *shutdown);
