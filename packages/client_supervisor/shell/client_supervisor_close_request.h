#pragma once

// What a supervisor editor implements so that a back request never drops its changes unasked: the
// host asks the shown page first, and an editor answers with its own leave flow (which asks before
// unsaved changes are lost and, once the user agrees, calls the host's back itself). A page that
// does not implement it leaves the request to the router.
//
//     class TaskEditorPage : public QWidget, public ClientSupervisorCloseRequest {
//         void requestClose() override { askBeforeLeaving(); }
//     };
//
// A wrapper around a page (the shell, the host's session pages, the call-history overlay, a section
// page that picks its list, detail or editor) implements it too: it answers only while what it
// wraps does, and passes the request on.
//
//     if (clientSupervisorRequestClose(shell)) return true;   // the editor took it

#include <QObject>

namespace vexo {

class ClientSupervisorCloseRequest {
public:
    virtual ~ClientSupervisorCloseRequest() = default;
    virtual void requestClose() = 0;
    // Whether requestClose() answers the request now; a wrapper asks what it wraps.
    virtual bool answersCloseRequest() const { return true; }
};

// Hands the request to `page` when it answers it; false (and nothing done) otherwise.
inline bool clientSupervisorRequestClose(QObject *page) {
    auto *target = dynamic_cast<ClientSupervisorCloseRequest *>(page);
    if (target == nullptr || !target->answersCloseRequest()) return false;
    target->requestClose();
    return true;
}

// Whether `page` would answer the request now.
inline bool clientSupervisorAnswersCloseRequest(const QObject *page) {
    const auto *target = dynamic_cast<const ClientSupervisorCloseRequest *>(page);
    return target != nullptr && target->answersCloseRequest();
}

}  // namespace vexo
