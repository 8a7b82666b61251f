#pragma once

// VexoApiCallRecordingAccessTokenProvider: recording tokens from the audio service's
// GenerateToken (unary, no refused-stream retry, a deadline of its own per request).
//   - accessToken(): closed answers "recordings.token_provider_closed"; without forceRefresh a
//     cached token still valid 15 s from now is answered without a call; a request in flight is
//     shared by every caller, forceRefresh too (it then leaves the cache alone); otherwise
//     forceRefresh drops the cached token and a new request starts, remembered until it ends.
//   - A request answers "recordings.invalid_token_response" (never retryable) for a blank token,
//     a missing expiry or a token already expired, and "recordings.token_generation_failed"
//     (safe, with the error as cause) for any error of the call, whatever its status. A good
//     token is cached, also when the provider closed meanwhile.
//   - close() forgets the cached token, cancels the request in flight and completes once that
//     request has ended.
//
//     VexoApiCallRecordingAccessTokenProvider tokens(scheduler, transport, 15s);
//     auto token = co_await tokens.accessToken();
//     auto fresh = co_await tokens.accessToken(true);   // after the server refused the old one
//
// Use on the scheduler's thread only.

#include <memory>
#include <optional>

#include "vexo_api/connect/connect_services.h"
#include "vexo_client_contracts/operator/call_recording_access_token.h"
#include "vexo_client_services/vexo_repository_core.h"

namespace vexo {

class VexoApiCallRecordingAccessTokenProvider : public CallRecordingAccessTokenProvider {
public:
    static constexpr async::Duration safetyWindow = std::chrono::seconds(15);

    VexoApiCallRecordingAccessTokenProvider(async::Scheduler &scheduler,
                                            std::shared_ptr<api::ConnectCallTransport> transport,
                                            async::Duration requestTimeout);

    async::Future<VexoClientResult<CallRecordingAccessToken>> accessToken(bool forceRefresh = false) override;
    async::Future<void> close() override;
    bool isClosed() const { return state_->core.isClosed(); }

private:
    using Result = VexoClientResult<CallRecordingAccessToken>;

    struct State {
        State(async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
              async::Duration requestTimeout);
        async::Scheduler &scheduler;
        VexoRepositoryCore core;
        api::AudioServiceClient audio;
        std::optional<CallRecordingAccessToken> cached;
        std::optional<async::Future<Result>> inFlight;
        quint64 requests = 0;  // which request is the one in flight
    };

    static async::Future<Result> fetch(std::shared_ptr<State> state, quint64 request);
    static async::Future<void> awaitInFlight(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

}  // namespace vexo
