#pragma once

// What the calling controller publishes, for those that only listen: the current view state, the
// view states of later refreshes, the issues it raises and its integration events. Each stream is
// a broadcast one that delivers asynchronously in the order of emission and drops what is emitted
// while nobody listens; after the controller is disposed nothing more arrives.
//
//     events.viewStates().listen(lifetime, [&](const VexoCallingViewState &state) { show(state); });
//     events.issues().listen(lifetime, [&](const VexoCallingIssue &issue) { notify(issue); });
//     show(events.viewState());

#include "platform/async/stream.h"
#include "vexo_calling_integration/controller/vexo_calling_integration_event.h"
#include "vexo_calling_integration/controller/vexo_calling_issue.h"
#include "vexo_calling_integration/controller/vexo_calling_view_state.h"

namespace vexo {

class VexoCallingControllerEvents {
public:
    virtual ~VexoCallingControllerEvents() = default;

    virtual const VexoCallingViewState &viewState() const = 0;
    virtual async::Stream<VexoCallingViewState> viewStates() const = 0;
    virtual async::Stream<VexoCallingIssue> issues() const = 0;
    virtual async::Stream<VexoCallingIntegrationEvent> integrationEvents() const = 0;
};

}  // namespace vexo
