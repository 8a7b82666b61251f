#include "apps/vexo/calling_session/application_deferred_logout_policy.h"

namespace vexo {

const ApplicationLogoutDecision ApplicationLogoutDecision::none{};

ApplicationLogoutDecision ApplicationDeferredLogoutPolicy::request(bool liveCallsExist, QString reason) {
    if (executed_) return ApplicationLogoutDecision::none;
    if (!liveCallsExist) {
        pendingReason_.reset();
        executed_ = true;
        return {ApplicationLogoutDecisionType::execute, std::move(reason)};
    }
    if (pendingReason_) return ApplicationLogoutDecision::none;
    pendingReason_ = reason;
    return {ApplicationLogoutDecisionType::deferred, std::move(reason)};
}

ApplicationLogoutDecision ApplicationDeferredLogoutPolicy::callsChanged(bool liveCallsExist) {
    if (executed_ || !pendingReason_ || liveCallsExist) return ApplicationLogoutDecision::none;
    auto reason = std::move(*pendingReason_);
    pendingReason_.reset();
    executed_ = true;
    return {ApplicationLogoutDecisionType::execute, std::move(reason)};
}

void ApplicationDeferredLogoutPolicy::reset() {
    pendingReason_.reset();
    executed_ = false;
}

}  // namespace vexo
