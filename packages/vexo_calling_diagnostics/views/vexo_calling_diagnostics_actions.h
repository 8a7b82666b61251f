#pragma once

// What the diagnostics panel asks of the workspace host. The host fills ping: it asks the calling
// runtime for a heartbeat and reports the answer, or the failure, to the diagnostics controller.
// An action not given leaves its button without effect.
//
//     VexoCallingDiagnosticsActions{.ping = [&session] { return session.pingRuntime(); }};

#include <functional>

#include "platform/async/future.h"

namespace vexo {

struct VexoCallingDiagnosticsActions {
    std::function<async::Future<void>()> ping = {};
};

}  // namespace vexo
