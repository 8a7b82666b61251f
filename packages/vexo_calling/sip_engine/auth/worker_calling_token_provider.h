#pragma once

// The SIP worker's end of the dynamic token exchange: each request posts a "tokenRequest" on the
// host port and waits at most 20 s for the matching "tokenResponse" or "tokenFailure", which the
// worker's dispatcher hands to handleHostMessage().
//
//     WorkerCallingTokenProvider provider(hostPort, scheduler);
//     auto token = provider.requestToken(CallingTokenRequest(CallingTokenRequestReason::registration,
//     false)); provider.handleHostMessage(message);    // for every "tokenResponse" / "tokenFailure"
//
// Answers are matched by request id and token generation; anything else is ignored and never
// throws. After stop() every pending and every later request fails with "Dynamic SIP token provider
// is stopped.". Lives on the SIP worker's loop; not thread-safe.

#include <map>
#include <memory>

#include "platform/async/future.h"
#include "platform/value/value.h"
#include "vexo_calling/contracts/calling_scheduler.h"
#include "vexo_calling/runtime_protocol/calling_access_token.h"
#include "vexo_calling/sip_engine/auth/token_authorization.h"

namespace vexo {

class WorkerCallingTokenProvider {
public:
    static constexpr Duration requestTimeout = std::chrono::seconds(20);

    WorkerCallingTokenProvider(value::PortHandle hostPort, CallingScheduler &scheduler);
    ~WorkerCallingTokenProvider();
    WorkerCallingTokenProvider(const WorkerCallingTokenProvider &) = delete;
    WorkerCallingTokenProvider &operator=(const WorkerCallingTokenProvider &) = delete;

    // Fails with StateError when stopped, TimeoutError "Dynamic SIP token request timed out." after
    // 20 s, or the StateError the host's answer calls for.
    async::Future<CallingAccessToken> requestToken(CallingTokenRequest request);
    void handleHostMessage(const value::Value &message);
    void stop();

    bool isStopped() const { return stopped_; }

private:
    struct PendingRequest {
        qint64 generation;
        async::Completer<CallingAccessToken> completion;
        std::unique_ptr<ScheduledCallingTask> timeout;
    };

    void expire(qint64 requestId);
    // Removes and returns the completion of the request an answer names, if it is still waiting.
    std::optional<async::Completer<CallingAccessToken>> takePending(qint64 requestId, qint64 generation);

    value::PortHandle hostPort_;
    CallingScheduler &scheduler_;
    std::map<qint64, PendingRequest> pending_;
    qint64 lastRequestId_ = 0;
    qint64 tokenGeneration_ = 1;
    bool stopped_ = false;
};

// The SipTokenProvider of dynamic-token strategies: asks the worker's provider and hands the token on
// as an "Authorization: Bearer <token>" credential. Every failure becomes SipAuthorizationException
// "Dynamic SIP token is unavailable.". The provider must outlive the adapter and its requests.
class CallingTokenProviderAdapter : public SipTokenProvider {
public:
    explicit CallingTokenProviderAdapter(WorkerCallingTokenProvider &provider) : provider_(provider) {}

    async::Future<SipTokenCredential> token(SipTokenRequest request) override;

private:
    WorkerCallingTokenProvider &provider_;
};

}  // namespace vexo
