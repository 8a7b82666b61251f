#include "vexo_client_services/operator/vexo_api_call_recording_access_token_provider.h"

#include "platform/async/scheduler.h"
#include "platform/errors/stack_trace.h"
#include "platform/text/text.h"
#include "vexo_api/connect/connect_signals.h"
#include "vexo_api/proto/wire_time.h"

namespace vexo {

namespace {

using ::vexo::v1alpha6::AudioServiceGenerateTokenRequest;
using ::vexo::v1alpha6::AudioServiceGenerateTokenResponse;

const QString generateOperation = QStringLiteral("recordings.token.generate");
const QString source = QStringLiteral("recordings");
const QString timeoutReason = QStringLiteral("Call recording token request timed out.");

VexoClientFailureResult invalidResponse() {
    return VexoClientFailureResult(
        VexoClientFailure(QStringLiteral("recordings.invalid_token_response"),
                          QStringLiteral("AudioService returned an invalid recording access token."),
                          generateOperation, source));
}

VexoClientFailureResult generationFailed(const std::exception_ptr &error) {
    QString trace = async::stackTraceOf(error);
    if (trace.isEmpty()) trace = currentStackTrace();
    return VexoClientFailureResult(VexoClientFailure(
        QStringLiteral("recordings.token_generation_failed"),
        QStringLiteral("Unable to generate a call recording access token."), generateOperation, source,
        {.retryability = VexoClientFailureRetryability::safe,
         .cause = error,
         .stackTrace = trace.isEmpty() ? std::nullopt : std::optional<QString>(trace)}));
}

}  // namespace

VexoApiCallRecordingAccessTokenProvider::State::State(async::Scheduler &scheduler,
                                                      std::shared_ptr<api::ConnectCallTransport> transport,
                                                      async::Duration requestTimeout)
    : scheduler(scheduler),
      core(scheduler, {.transport = transport,
                       .requestTimeout = requestTimeout,
                       .timeoutReason = timeoutReason,
                       .closeReason = QStringLiteral("Call recording token provider closed."),
                       .closedFailure = VexoClientClosedFailures::recordingTokenProvider(),
                       .retryClass = VexoClientRetryClasses::operatorReads()}),
      audio(transport) {}

VexoApiCallRecordingAccessTokenProvider::VexoApiCallRecordingAccessTokenProvider(
    async::Scheduler &scheduler, std::shared_ptr<api::ConnectCallTransport> transport,
    async::Duration requestTimeout)
    : state_(std::make_shared<State>(scheduler, std::move(transport), requestTimeout)) {}

async::Future<VexoClientResult<CallRecordingAccessToken>>
VexoApiCallRecordingAccessTokenProvider::accessToken(bool forceRefresh) {
    if (state_->core.isClosed()) {
        return async::Future<Result>::completed(VexoClientFailureResult(state_->core.closedFailure()));
    }
    if (!forceRefresh && state_->cached && state_->cached->isValidAt(state_->core.now(), safetyWindow)) {
        return async::Future<Result>::completed(VexoClientSuccess<CallRecordingAccessToken>(*state_->cached));
    }
    if (state_->inFlight) return *state_->inFlight;
    if (forceRefresh) state_->cached.reset();
    const quint64 request = ++state_->requests;
    async::Future<Result> started = fetch(state_, request);
    // fetch() always suspends at its call, so it cannot have ended (and forgotten itself) yet.
    state_->inFlight = started;
    return started;
}

async::Future<VexoClientResult<CallRecordingAccessToken>> VexoApiCallRecordingAccessTokenProvider::fetch(
    std::shared_ptr<State> state, quint64 request) {
    std::optional<Result> result;
    try {
        api::ConnectCallOptions options{
            .signal = api::connectDeadlineSignal(state->scheduler, state->core.requestTimeout(),
                                                 &state->core.cancellation(), timeoutReason)};
        async::CancellationSignal deadline = *options.signal;
        async::Future<AudioServiceGenerateTokenResponse> call =
            state->audio.generateToken(AudioServiceGenerateTokenRequest(), std::move(options));
        std::optional<AudioServiceGenerateTokenResponse> response;
        std::exception_ptr callError;
        try {
            response.emplace(co_await std::move(call));
        } catch (...) {
            callError = std::current_exception();
        }
        deadline.cancel();
        if (callError) std::rethrow_exception(callError);
        const QString value = text::trim(QString::fromStdString(response->token()));
        if (value.isEmpty() || !response->has_expires()) {
            result.emplace(invalidResponse());
        } else {
            CallRecordingAccessToken token(value, api::timestampToDateTime(response->expires()).toUtc());
            if (!token.isValidAt(state->core.now())) {
                result.emplace(invalidResponse());
            } else {
                state->cached = token;
                result.emplace(VexoClientSuccess<CallRecordingAccessToken>(std::move(token)));
            }
        }
    } catch (...) {
        result.emplace(generationFailed(std::current_exception()));
    }
    if (state->requests == request) state->inFlight.reset();
    co_return std::move(*result);
}

async::Future<void> VexoApiCallRecordingAccessTokenProvider::close() {
    // Forgotten before the cancel, so nothing that runs on it can hand the token out.
    state_->cached.reset();
    return state_->core.close([state = state_] { return awaitInFlight(state); });
}

async::Future<void> VexoApiCallRecordingAccessTokenProvider::awaitInFlight(std::shared_ptr<State> state) {
    if (!state->inFlight) co_return;
    // A copy: the request forgets itself as it ends.
    async::Future<Result> request = *state->inFlight;
    co_await std::move(request);
}

}  // namespace vexo
