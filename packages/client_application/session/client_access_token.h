#pragma once

// ClientAccessToken: the signed-in user's credential for the server, "Basic" with the value made
// at sign-in. ClientAccessTokenProvider: where the API session reads it, afresh for every request;
// none once the user has signed out. SingleFlightClientAccessTokenProvider lets concurrent readers
// share one read of the provider it wraps.
//
//     SingleFlightClientAccessTokenProvider shared(driverTokens);
//     auto first = shared.token();
//     auto second = shared.token();   // the same read while the first is pending
//
// Tokens are immutable and may be copied to any thread; providers are used on one scheduler's
// thread. The value is a secret: nothing here prints it.

#include <QString>
#include <memory>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/single_flight.h"

namespace vexo {

struct ClientAccessToken {
    QString value = {};
    QString scheme = QStringLiteral("Basic");

    friend bool operator==(const ClientAccessToken &, const ClientAccessToken &) = default;
};

class ClientAccessTokenProvider {
public:
    virtual ~ClientAccessTokenProvider() = default;
    virtual async::Future<std::optional<ClientAccessToken>> token() = 0;
};

class SingleFlightClientAccessTokenProvider : public ClientAccessTokenProvider {
public:
    explicit SingleFlightClientAccessTokenProvider(std::shared_ptr<ClientAccessTokenProvider> provider)
        : provider_(std::move(provider)) {}

    async::Future<std::optional<ClientAccessToken>> token() override {
        return read_.run([provider = provider_] { return provider->token(); });
    }

private:
    std::shared_ptr<ClientAccessTokenProvider> provider_;
    async::SingleFlight<std::optional<ClientAccessToken>> read_;
};

}  // namespace vexo
