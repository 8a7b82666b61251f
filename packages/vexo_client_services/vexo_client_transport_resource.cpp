#include "vexo_client_services/vexo_client_transport_resource.h"

namespace vexo {

async::Future<std::shared_ptr<VexoClientTransportResource>> VexoClientTransportResource::open(
    async::Scheduler &scheduler, const VexoApiSessionOptions &options,
    std::vector<api::ConnectInterceptor> interceptors, api::ConnectTransportOptions transportOptions) {
    return async::Future<std::shared_ptr<VexoClientTransportResource>>::completed(
        std::make_shared<VexoClientTransportResource>(api::createVexoApiTransport(
            scheduler, options.endpoint(), std::move(interceptors), std::move(transportOptions))));
}

}  // namespace vexo
