#include "vexo_client_services/vexo_client_interceptors.h"

#include <algorithm>

#include "platform/text/text.h"

namespace vexo {

namespace {

void replaceHeader(api::Http2Headers &headers, QByteArray name, QByteArray value) {
    std::erase_if(headers, [&](const api::Http2Header &header) { return header.name.toLower() == name; });
    headers.push_back({std::move(name), std::move(value)});
}

async::Future<api::ConnectResponse> authorize(std::shared_ptr<VexoAccessTokenSource> source,
                                              api::ConnectNext next,
                                              std::shared_ptr<api::ConnectRequest> request) {
    // The transport races the whole call against its signal, so a read that hangs ends with it.
    const VexoClientResult<VexoAccessToken> token = co_await source->read();
    if (token.isFailure()) {
        throw api::ConnectException(api::ConnectCode::unauthenticated, token.failure().message());
    }
    const VexoAccessToken &credential = token.value();
    replaceHeader(request->headers, QByteArrayLiteral("authorization"),
                  (credential.scheme() + u' ' + credential.value()).toUtf8());
    co_return co_await next(std::move(request));
}

}  // namespace

api::ConnectInterceptor authorizationInterceptor(std::shared_ptr<VexoAccessTokenSource> tokenSource) {
    return [tokenSource = std::move(tokenSource)](api::ConnectNext next) -> api::ConnectNext {
        return [tokenSource, next = std::move(next)](std::shared_ptr<api::ConnectRequest> request) {
            return authorize(tokenSource, next, std::move(request));
        };
    };
}

api::ConnectInterceptor staticHeadersInterceptor(VexoApiHeaders headers) {
    std::vector<api::Http2Header> prepared;
    prepared.reserve(headers.size());
    for (const auto &[name, value] : headers) {
        prepared.push_back({text::toLowerCase(name).toUtf8(), value.toUtf8()});
    }
    return [prepared = std::move(prepared)](api::ConnectNext next) -> api::ConnectNext {
        return [prepared, next = std::move(next)](std::shared_ptr<api::ConnectRequest> request) {
            for (const api::Http2Header &header : prepared)
                replaceHeader(request->headers, header.name, header.value);
            return next(std::move(request));
        };
    };
}

}  // namespace vexo
