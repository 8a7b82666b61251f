#pragma once

// VexoApiSessionOptions: what a services session is opened with. The endpoint is the server's base
// address (absolute, with a host; plain http is accepted, and the transport warns once for a host
// off this machine); the generation is the session's number for its guard; every request is
// bounded by 15 s; the extra headers are empty in every session the program opens, so the
// static-headers interceptor is not installed. The headers are an insertion-ordered list, the
// order in which that interceptor applies them.
//
//     const VexoApiSessionOptions options(QUrl("https://server/api/"), VexoSessionGeneration(2));
//     VexoApiSessionOptions(QUrl("/api/"), VexoSessionGeneration::initial);
//     // ArgumentError (endpoint): "Must be an absolute URI with a host."
//
// Values are immutable and may be copied to any thread.

#include <QString>
#include <QUrl>
#include <utility>
#include <vector>

#include "platform/async/scheduler.h"
#include "vexo_client_contracts/vexo_session_generation.h"

namespace vexo {

using VexoApiHeaders = std::vector<std::pair<QString, QString>>;

class VexoApiSessionOptions {
public:
    static constexpr async::Duration defaultRequestTimeout = std::chrono::seconds(15);

    VexoApiSessionOptions(QUrl endpoint, VexoSessionGeneration generation);

    const QUrl &endpoint() const { return endpoint_; }
    const VexoSessionGeneration &generation() const { return generation_; }
    async::Duration requestTimeout() const { return requestTimeout_; }
    const VexoApiHeaders &headers() const { return headers_; }

    // A copy with extra headers on every request. The program never sets any; it exists for the
    // deployments and tests that put a header in front of the server.
    VexoApiSessionOptions withHeaders(VexoApiHeaders headers) const;

private:
    QUrl endpoint_;
    VexoSessionGeneration generation_;
    async::Duration requestTimeout_ = defaultRequestTimeout;
    VexoApiHeaders headers_;
};

}  // namespace vexo
