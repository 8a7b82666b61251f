#pragma once

// Watches the SIP engine's own recovery of a lost connection or registration and turns the calling
// events into decisions: an episode started, it ended with a new registration, it used up its
// attempts, or the registrar refused the user with 403. A connection loss and the registration loss
// that follows it are one episode; the registered state ends it. After exhausted or forbidden the
// policy is terminal and stays quiet until re-armed. Decisions are made only while armed (a user is
// active). UI thread only; it never waits.
//
//     ApplicationRegistrationLogoutPolicy policy;
//     policy.arm(configuration.sipRecoveryMaxAttempts);
//     const auto decision = policy.decide(event);
//     if (decision.type == ApplicationRegistrationRecoveryDecisionType::exhausted) requestLogout(...);

#include <optional>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/calling_event.h"
#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class ApplicationRegistrationRecoveryDecisionType { none, started, recovered, exhausted, forbidden };

template <>
struct EnumNames<ApplicationRegistrationRecoveryDecisionType> {
    static constexpr std::string_view type = "ApplicationRegistrationRecoveryDecisionType";
    static constexpr std::array<std::string_view, 5> values{"none", "started", "recovered", "exhausted",
                                                            "forbidden"};
};

struct ApplicationRegistrationRecoveryDecision {
    ApplicationRegistrationRecoveryDecisionType type = ApplicationRegistrationRecoveryDecisionType::none;
    qint64 episode = 0;
    qint64 attempt = 0;
    qint64 limit = 0;
    std::optional<DateTime> episodeStartedAt = {};
    std::optional<DateTime> at = {};

    // All numbers 0, no times.
    static const ApplicationRegistrationRecoveryDecision none;

    friend bool operator==(const ApplicationRegistrationRecoveryDecision &,
                           const ApplicationRegistrationRecoveryDecision &) = default;
};

class ApplicationRegistrationLogoutPolicy {
public:
    // Throws ArgumentError naming maxRecoveryAttempts when `limit` is below 1, leaving the policy as it
    // was. The count of episodes survives.
    void arm(qint64 limit);
    // Keeps the limit and the count of episodes.
    void disarm();
    // While armed, allows exhausted and forbidden to be given again.
    void rearm();
    ApplicationRegistrationRecoveryDecision decide(const CallingEvent &event);

    bool armed() const { return armed_; }
    bool terminal() const { return terminal_; }
    qint64 limit() const { return limit_; }
    qint64 episodes() const { return episodes_; }

private:
    ApplicationRegistrationRecoveryDecision decideRegistration(const RegistrationChangedEvent &event);
    ApplicationRegistrationRecoveryDecision decideConnection(const SignalingConnectionChangedEvent &event);
    bool beginEpisode(const DateTime &at);
    ApplicationRegistrationRecoveryDecision exhaust(const DateTime &at);
    ApplicationRegistrationRecoveryDecision decision(ApplicationRegistrationRecoveryDecisionType type,
                                                     const DateTime &at) const;

    bool armed_ = false;
    bool terminal_ = false;
    bool forbiddenReported_ = false;
    bool episodeActive_ = false;
    qint64 limit_ = 5;
    qint64 episodes_ = 0;
    qint64 attempt_ = 0;
    std::optional<DateTime> episodeStartedAt_;
};

}  // namespace vexo
