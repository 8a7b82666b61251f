#include "apps/vexo/app/vexo_app_main.h"

#include "apps/vexo/app/application_run.h"

void vexo_app_main(vexo::engine::BinaryMessenger *messenger, QWidget *content,
                   vexo::async::Scheduler *scheduler, const std::vector<std::string> * /*arguments*/,
                   vexo::VexoAppShutdown *shutdown) {
    *shutdown = vexo::startApplicationRun(*messenger, content, *scheduler);
}
