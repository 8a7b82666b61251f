#pragma once

// The five kinds of reference data the directory keeps, in their fixed order, and how long each
// stays fresh once fetched (DirectoryCachePolicy). The order is the one request keys sort by.
//
//     clientEnumText(DirectoryResource::inboundCampaigns);    // "DirectoryResource.inboundCampaigns"
//     DirectoryCachePolicy().lifetime(DirectoryResource::departments);   // 900 s
//     DirectoryCachePolicy::uniform(60s);                      // every resource 60 s
//
// Values, safe from any thread.

#include <array>

#include "platform/time/date_time.h"
#include "vexo_client_contracts/client_enum_text.h"

namespace vexo {

enum class DirectoryResource { users, departments, queues, inboundCampaigns, outboundCampaigns };

inline constexpr std::array<DirectoryResource, 5> allDirectoryResources{
    DirectoryResource::users, DirectoryResource::departments, DirectoryResource::queues,
    DirectoryResource::inboundCampaigns, DirectoryResource::outboundCampaigns};

template <>
struct ClientEnumNames<DirectoryResource> {
    static constexpr std::string_view type = "DirectoryResource";
    static constexpr std::array<std::string_view, 5> values{"users", "departments", "queues",
                                                            "inboundCampaigns", "outboundCampaigns"};
};

class DirectoryCachePolicy {
public:
    // The session's defaults: users 300 s, departments 900 s, queues 300 s, both campaign kinds 900 s.
    DirectoryCachePolicy();
    DirectoryCachePolicy(Duration users, Duration departments, Duration queues, Duration inboundCampaigns,
                         Duration outboundCampaigns);
    static DirectoryCachePolicy uniform(Duration lifetime);

    Duration lifetime(DirectoryResource resource) const;

    friend bool operator==(const DirectoryCachePolicy &, const DirectoryCachePolicy &) = default;

private:
    std::array<Duration, 5> lifetimes_;
};

}  // namespace vexo
