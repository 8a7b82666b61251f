#pragma once

// Closing the application window when the inactivity action says so: the host program then
// shuts down as it does when the user closes the window. On every desktop this is Qt's close of
// the top-level window the signed-in screens live in.
//
//     co_await closeApplicationWindow(QtClientApplicationWindow(root));

#include <QPointer>
#include <QWidget>

#include "platform/async/future.h"

namespace vexo {

class ClientApplicationWindow {
public:
    virtual ~ClientApplicationWindow() = default;
    virtual void close() = 0;
};

// The top-level window of `root`; nothing once `root` is gone.
class QtClientApplicationWindow : public ClientApplicationWindow {
public:
    explicit QtClientApplicationWindow(QWidget *root) : root_(root) {}
    void close() override;

private:
    QPointer<QWidget> root_;
};

async::Future<void> closeApplicationWindow(ClientApplicationWindow &window);

}  // namespace vexo
