#include "vexo_client_services/vexo_client_interceptors.h"

#include <algorithm>

#include "platform/text/text.h"

namespace vexo {

namespace {

void replaceHeader(api::Http2Headers &headers, QByteArray name, QByteArray value) {
    std::erase_if(headers, [&](const api::Http2Header &header) { return header.name.toLower() == name; });
    headers.push_back({std::move(name), std::move(value)});
}

async::Future<void> authorize(std::shared_ptr<VexoAccessTokenSource> source,
                              std::shared_ptr<api::ConnectRequestHead> head) {
    const VexoClientResult<VexoAccessToken> token = co_await source->read();
    if (token.isFailure()) {
        throw api::ConnectException(api::ConnectCode::unauthenticated, token.failure().message());
    }
    const VexoAccessToken &credential = token.value();
    replaceHeader(head->headers, QByteArrayLiteral("authorization"),
                  (credential.scheme() + u' ' + credential.value()).toUtf8());
}

}  // namespace

api::ConnectInterceptor authorizationInterceptor(std::shared_ptr<VexoAccessTokenSource> tokenSource) {
    return [tokenSource = std::move(tokenSource)](std::shared_ptr<api::ConnectRequestHead> head) {
        return authorize(tokenSource, std::move(head));
    };
}

api::ConnectInterceptor staticHeadersInterceptor(VexoApiHeaders headers) {
    std::vector<api::Http2Header> prepared;
    prepared.reserve(headers.size());
    for (const auto &[name, value] : headers) {
        prepared.push_back({text::toLowerCase(name).toUtf8(), value.toUtf8()});
    }
    return [prepared = std::move(prepared)](std::shared_ptr<api::ConnectRequestHead> head) {
        for (const api::Http2Header &header : prepared)
            replaceHeader(head->headers, header.name, header.value);
        return async::Future<void>::completed();
    };
}

}  // namespace vexo
