#pragma once

// ClosableResource: the base of every long-lived object that holds server resources (repositories,
// gateways, watch monitors and their leases, report queries, the services session). close() is
// the one operation: it releases everything and completes when that is done. A resource is open
// from construction until the first close(), then closed for good; the first call does the work
// and every later call answers the same completion (CloseOnce gives exactly that). Operations of a
// closed resource answer its closed failure without touching the network.
//
//     class ExampleRepository : public ClosableResource {
//     public:
//         async::Future<void> close() override { return closing_.run([this] { return shutdown(); }); }
//     private:
//         CloseOnce closing_;
//     };
//
// Used on the owning scheduler's thread only.

#include "platform/async/future.h"

namespace vexo {

class ClosableResource {
public:
    virtual ~ClosableResource() = default;
    virtual async::Future<void> close() = 0;
};

}  // namespace vexo
