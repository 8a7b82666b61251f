#include "vexo_client_contracts/directory/directory_resource.h"

#include <chrono>

namespace vexo {

using namespace std::chrono_literals;

DirectoryCachePolicy::DirectoryCachePolicy() : DirectoryCachePolicy(300s, 900s, 300s, 900s, 900s) {}

DirectoryCachePolicy::DirectoryCachePolicy(Duration users, Duration departments, Duration queues,
                                           Duration inboundCampaigns, Duration outboundCampaigns)
    : lifetimes_{users, departments, queues, inboundCampaigns, outboundCampaigns} {}

DirectoryCachePolicy DirectoryCachePolicy::uniform(Duration lifetime) {
    return DirectoryCachePolicy(lifetime, lifetime, lifetime, lifetime, lifetime);
}

Duration DirectoryCachePolicy::lifetime(DirectoryResource resource) const {
    return lifetimes_[static_cast<std::size_t>(resource)];
}

}  // namespace vexo
