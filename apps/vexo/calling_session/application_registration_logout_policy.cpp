#include "apps/vexo/calling_session/application_registration_logout_policy.h"

#include <algorithm>

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {

const ApplicationRegistrationRecoveryDecision ApplicationRegistrationRecoveryDecision::none{};

void ApplicationRegistrationLogoutPolicy::arm(qint64 limit) {
    if (limit < 1)
        throw ArgumentError(QStringLiteral("Must be at least 1"), QStringLiteral("maxRecoveryAttempts"),
                            QString::number(limit));
    armed_ = true;
    terminal_ = false;
    forbiddenReported_ = false;
    episodeActive_ = false;
    limit_ = limit;
    attempt_ = 0;
    episodeStartedAt_.reset();
}

void ApplicationRegistrationLogoutPolicy::disarm() {
    armed_ = false;
    terminal_ = false;
    forbiddenReported_ = false;
    episodeActive_ = false;
    attempt_ = 0;
    episodeStartedAt_.reset();
}

void ApplicationRegistrationLogoutPolicy::rearm() {
    if (!armed_) return;
    terminal_ = false;
    forbiddenReported_ = false;
}

ApplicationRegistrationRecoveryDecision ApplicationRegistrationLogoutPolicy::decide(
    const CallingEvent &event) {
    if (!armed_) return ApplicationRegistrationRecoveryDecision::none;
    if (const auto *registration = std::get_if<RegistrationChangedEvent>(&event))
        return decideRegistration(*registration);
    if (const auto *connection = std::get_if<SignalingConnectionChangedEvent>(&event))
        return decideConnection(*connection);
    return ApplicationRegistrationRecoveryDecision::none;
}

ApplicationRegistrationRecoveryDecision ApplicationRegistrationLogoutPolicy::decideRegistration(
    const RegistrationChangedEvent &event) {
    const auto &snapshot = event.current;
    // Before the terminal test: a refusal after exhaustion is still worth one report.
    if (snapshot.state == RegistrationState::failed && snapshot.failure) {
        const QString *statusCode = snapshot.failure->details().find(QStringLiteral("statusCode"));
        if (statusCode && text::trim(*statusCode) == QStringLiteral("403")) {
            if (forbiddenReported_) return ApplicationRegistrationRecoveryDecision::none;
            forbiddenReported_ = true;
            terminal_ = true;
            return decision(ApplicationRegistrationRecoveryDecisionType::forbidden, event.occurredAt);
        }
    }
    if (terminal_) return ApplicationRegistrationRecoveryDecision::none;
    if (snapshot.state == RegistrationState::recovering) {
        const bool began = beginEpisode(event.occurredAt);
        attempt_ = std::max(attempt_, snapshot.recoveryAttempt);
        if (snapshot.failure && attempt_ >= limit_) return exhaust(event.occurredAt);
        if (began) return decision(ApplicationRegistrationRecoveryDecisionType::started, event.occurredAt);
        return ApplicationRegistrationRecoveryDecision::none;
    }
    if (snapshot.state == RegistrationState::registered && episodeActive_) {
        auto recovered = decision(ApplicationRegistrationRecoveryDecisionType::recovered, event.occurredAt);
        episodeActive_ = false;
        attempt_ = 0;
        episodeStartedAt_.reset();
        return recovered;
    }
    return ApplicationRegistrationRecoveryDecision::none;
}

ApplicationRegistrationRecoveryDecision ApplicationRegistrationLogoutPolicy::decideConnection(
    const SignalingConnectionChangedEvent &event) {
    if (terminal_) return ApplicationRegistrationRecoveryDecision::none;
    const auto &snapshot = event.current;
    if (snapshot.state != SignalingConnectionState::disconnected &&
        snapshot.state != SignalingConnectionState::reconnecting)
        return ApplicationRegistrationRecoveryDecision::none;
    const bool began = beginEpisode(event.occurredAt);
    attempt_ = std::max(attempt_, snapshot.recoveryAttempt);
    if (snapshot.state == SignalingConnectionState::disconnected && snapshot.failure && attempt_ >= limit_)
        return exhaust(event.occurredAt);
    if (began) return decision(ApplicationRegistrationRecoveryDecisionType::started, event.occurredAt);
    return ApplicationRegistrationRecoveryDecision::none;
}

bool ApplicationRegistrationLogoutPolicy::beginEpisode(const DateTime &at) {
    if (episodeActive_) return false;
    episodeActive_ = true;
    ++episodes_;
    attempt_ = 0;
    episodeStartedAt_ = at;
    return true;
}

ApplicationRegistrationRecoveryDecision ApplicationRegistrationLogoutPolicy::exhaust(const DateTime &at) {
    if (terminal_) return ApplicationRegistrationRecoveryDecision::none;
    terminal_ = true;
    return decision(ApplicationRegistrationRecoveryDecisionType::exhausted, at);
}

ApplicationRegistrationRecoveryDecision ApplicationRegistrationLogoutPolicy::decision(
    ApplicationRegistrationRecoveryDecisionType type, const DateTime &at) const {
    return {.type = type,
            .episode = episodes_,
            .attempt = attempt_,
            .limit = limit_,
            .episodeStartedAt = episodeStartedAt_,
            .at = at};
}

}  // namespace vexo
