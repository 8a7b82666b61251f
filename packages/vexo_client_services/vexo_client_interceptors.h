#pragma once

// The request interceptors of a services session, for unary and streaming calls alike; each wraps
// the next handler and passes the request on once it has done its part.
//   - authorizationInterceptor reads the token source for every request. A failure result fails
//     the call with `unauthenticated` and the failure's message, and nothing is sent; a token
//     replaces every "authorization" header of the request with exactly one,
//     "authorization: <scheme> <value>". The value never reaches a log: the HTTP/2 layer redacts
//     the header in what it prints.
//   - staticHeadersInterceptor sets each given header in the list's order: the headers of that
//     name (compared in lower case) are removed and the entry is added with its name lower-cased.
//
//     std::vector<api::ConnectInterceptor> interceptors{authorizationInterceptor(tokenSource)};
//     auto transport = api::createVexoApiTransport(scheduler, endpoint, interceptors);
//
// Use on the transport's thread.

#include <memory>

#include "vexo_api/connect/connect_transport.h"
#include "vexo_client_services/vexo_access_token.h"
#include "vexo_client_services/vexo_api_session_options.h"

namespace vexo {

api::ConnectInterceptor authorizationInterceptor(std::shared_ptr<VexoAccessTokenSource> tokenSource);
api::ConnectInterceptor staticHeadersInterceptor(VexoApiHeaders headers);

}  // namespace vexo
