#pragma once

// Whether a requested logout runs now or waits until no call is live, and that it is handed out once
// only: the first reason wins while one waits, and after execution everything answers none until the
// policy is reset or allowed again. UI thread only.
//
//     const auto decision = deferred.request(hasLiveCalls(), reason);   // deferred while a call is live
//     ...
//     if (deferred.callsChanged(false).type == ApplicationLogoutDecisionType::execute) runLogout(...);

#include <QString>
#include <optional>

#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class ApplicationLogoutDecisionType { none, deferred, execute };

template <>
struct EnumNames<ApplicationLogoutDecisionType> {
    static constexpr std::string_view type = "ApplicationLogoutDecisionType";
    static constexpr std::array<std::string_view, 3> values{"none", "deferred", "execute"};
};

struct ApplicationLogoutDecision {
    ApplicationLogoutDecisionType type = ApplicationLogoutDecisionType::none;
    std::optional<QString> reason = {};

    static const ApplicationLogoutDecision none;

    friend bool operator==(const ApplicationLogoutDecision &, const ApplicationLogoutDecision &) = default;
};

class ApplicationDeferredLogoutPolicy {
public:
    ApplicationLogoutDecision request(bool liveCallsExist, QString reason);
    ApplicationLogoutDecision callsChanged(bool liveCallsExist);
    void reset();
    // After a failed logout: it may be handed out again.
    void allowAgain() { executed_ = false; }

    const std::optional<QString> &pendingReason() const { return pendingReason_; }
    bool executed() const { return executed_; }

private:
    std::optional<QString> pendingReason_;
    bool executed_ = false;
};

}  // namespace vexo
