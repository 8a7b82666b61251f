#pragma once

// VexoClientTransportResource: holds a services session's one Connect transport (binary Protocol
// Buffers over the keep-alive HTTP/2 client, one connection per origin), which every repository
// factory is given. The transport needs no close: release() drops the session's hold, and once
// nothing else holds the transport its HTTP/2 client is released, which closes connections without
// a stream at once and the busy ones when their last stream ends.
//
//     auto resource = co_await VexoClientTransportResource::open(scheduler, options, interceptors);
//     repository(resource->transport());
//     resource->release();
//
// Use on the scheduler's thread.

#include <memory>
#include <vector>

#include "platform/async/future.h"
#include "vexo_api/connect/connect_transport.h"
#include "vexo_client_services/vexo_api_session_options.h"

namespace vexo {

class VexoClientTransportResource {
public:
    // The endpoint's text is the base URL (one trailing "/" dropped by the transport).
    static async::Future<std::shared_ptr<VexoClientTransportResource>> open(
        async::Scheduler &scheduler, const VexoApiSessionOptions &options,
        std::vector<api::ConnectInterceptor> interceptors,
        api::ConnectTransportOptions transportOptions = {});

    explicit VexoClientTransportResource(std::shared_ptr<api::ConnectTransport> transport)
        : transport_(std::move(transport)) {}

    // Null once released.
    const std::shared_ptr<api::ConnectTransport> &transport() const { return transport_; }
    void release() { transport_.reset(); }

private:
    std::shared_ptr<api::ConnectTransport> transport_;
};

}  // namespace vexo
