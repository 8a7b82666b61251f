#include "vexo_calling/contracts/call_state.h"

#include <initializer_list>
#include <iterator>

#include "vexo_calling/contracts/calling_failure.h"

namespace vexo {
namespace {

using S = CallState;

constexpr unsigned bits(std::initializer_list<CallState> states) {
    unsigned mask = 0;
    for (CallState state : states) mask |= 1u << static_cast<unsigned>(state);
    return mask;
}

// Indexed by the state a call leaves.
constexpr unsigned allowedNext[] = {
    /* preparing */ bits({S::inviting, S::terminating, S::terminated, S::failed}),
    /* incoming */ bits({S::connecting, S::terminating, S::terminated, S::failed}),
    /* inviting */
    bits({S::progressing, S::ringing, S::connecting, S::terminating, S::terminated, S::failed}),
    /* progressing */ bits({S::ringing, S::connecting, S::terminating, S::terminated, S::failed}),
    /* ringing */ bits({S::connecting, S::terminating, S::terminated, S::failed}),
    /* connecting */ bits({S::active, S::terminating, S::terminated, S::failed}),
    /* active */ bits({S::holding, S::transferring, S::terminating, S::terminated, S::failed}),
    /* holding */ bits({S::held, S::active, S::terminating, S::terminated, S::failed}),
    /* held */ bits({S::resuming, S::transferring, S::terminating, S::terminated, S::failed}),
    /* resuming */ bits({S::active, S::held, S::terminating, S::terminated, S::failed}),
    /* transferring */ bits({S::active, S::held, S::terminating, S::terminated, S::failed}),
    /* terminating */ bits({S::terminated, S::failed}),
    /* terminated */ 0,
    /* failed */ 0,
};
static_assert(std::size(allowedNext) == enumCount<CallState>());

}  // namespace

bool isLive(CallState state) {
    return state != CallState::terminated && state != CallState::failed;
}

bool canTransitionTo(CallState from, CallState next) {
    if (from == next) return true;
    const auto index = static_cast<std::size_t>(from);
    VEXO_ASSERT(index < std::size(allowedNext), return false);
    return (allowedNext[index] >> static_cast<unsigned>(next)) & 1u;
}

void ensureCanTransitionTo(CallState from, CallState next) {
    if (canTransitionTo(from, next)) return;
    const QString fromName = wireName(from);
    const QString toName = wireName(next);
    throw CallingException(
        CallingFailure(QStringLiteral("call.invalid_transition"), CallingFailureKind::invalidState,
                       QStringLiteral("Call cannot transition from %1 to %2.").arg(fromName, toName), false,
                       TextMap{{QStringLiteral("from"), fromName}, {QStringLiteral("to"), toName}}));
}

}  // namespace vexo
