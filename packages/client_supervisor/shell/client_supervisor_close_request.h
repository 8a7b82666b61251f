#pragma once

// What a supervisor editor implements so that a back request never drops its changes unasked: the
// host asks the shown page first, and an editor answers with its own leave flow (which asks before
// unsaved changes are lost and, once the user agrees, calls the host's back itself). A page that
// does not implement it leaves the request to the router.
//
//     class TaskEditorPage : public QWidget, public ClientSupervisorCloseRequest {
//         void requestClose() override { askBeforeLeaving(); }
//     };

namespace vexo {

class ClientSupervisorCloseRequest {
public:
    virtual ~ClientSupervisorCloseRequest() = default;
    virtual void requestClose() = 0;
};

}  // namespace vexo
