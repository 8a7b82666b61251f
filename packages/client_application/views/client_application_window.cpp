#include "client_application/views/client_application_window.h"

namespace vexo {

void QtClientApplicationWindow::close() {
    if (root_) root_->window()->close();
}

async::Future<void> closeApplicationWindow(ClientApplicationWindow &window) {
    window.close();
    return async::Future<void>::completed();
}

}  // namespace vexo
