#pragma once

// The one way past open()'s two replaceable factories, for tests: every slot's factory (the
// password repository's too) and the transport's options (an in-process HTTP/2 server, a test CA)
// may be given. The program never includes this header.
//
//     VexoClientServicesSession::Factories factories;
//     factories[std::size_t(VexoClientServicesSlot::presenceMonitor)] = makeTestResource;
//     auto session = VexoClientServicesSessionTestSeam::open(scheduler, tokens, options, validate,
//                                                            factories, {.http2 = {.extraCaCertificates =
//                                                            ca}});

#include "vexo_client_services/vexo_client_services_session.h"

namespace vexo {

class VexoClientServicesSessionTestSeam {
public:
    // Empty entries keep the default factory.
    static async::Future<std::shared_ptr<VexoClientServicesSession>> open(
        async::Scheduler &scheduler, std::shared_ptr<VexoAccessTokenSource> tokenSource,
        VexoApiSessionOptions options, VexoClientServicesSession::Validate validate,
        VexoClientServicesSession::Factories factories, api::ConnectTransportOptions transportOptions = {}) {
        VexoClientServicesSession::Factories merged = VexoClientServicesSession::defaultFactories();
        for (std::size_t i = 0; i < merged.size(); ++i) {
            if (factories[i]) merged[i] = std::move(factories[i]);
        }
        return VexoClientServicesSession::openWith(scheduler, std::move(tokenSource), std::move(options),
                                                   std::move(validate), std::move(merged),
                                                   std::move(transportOptions));
    }
};

}  // namespace vexo
