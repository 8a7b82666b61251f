#include "client_operator/spy/client_operator_spy_state.h"

#include "platform/errors/errors.h"
#include "platform/text/text.h"

namespace vexo {

namespace {

QString required(const QString &value, const char *name) {
    QString trimmed = text::trim(value);
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("Must not be empty."), QString::fromLatin1(name));
    return trimmed;
}

}  // namespace

ClientOperatorSpyTarget::ClientOperatorSpyTarget(const QString &userId, const QString &title,
                                                 const std::optional<QString> &phone)
    : userId_(required(userId, "userId")), title_(required(title, "title")) {
    if (phone) {
        QString trimmed = text::trim(*phone);
        if (!trimmed.isEmpty()) phone_ = std::move(trimmed);
    }
}

ClientOperatorSpyState::ClientOperatorSpyState(ClientOperatorSpyStateFields fields)
    : fields_(std::move(fields)) {
    // The list is the state's own: a caller's later edits of its copy do not reach it.
    fields_.calls.detach();
}

ClientOperatorSpyState ClientOperatorSpyState::copyWith(ClientOperatorSpyStateChanges changes) const {
    ClientOperatorSpyStateFields next = fields_;
    if (changes.phase) next.phase = *changes.phase;
    if (changes.refreshStatus) next.refreshStatus = *changes.refreshStatus;
    if (changes.calls) next.calls = std::move(*changes.calls);
    next.callId = changes.callId.applyTo(next.callId);
    next.callState = changes.callState.applyTo(next.callState);
    if (changes.mode) next.mode = *changes.mode;
    if (changes.modePending) next.modePending = *changes.modePending;
    if (changes.callingReady) next.callingReady = *changes.callingReady;
    next.failure = changes.failure.applyTo(next.failure);
    next.lastUpdatedAt = changes.lastUpdatedAt.applyTo(next.lastUpdatedAt);
    next.establishedAt = changes.establishedAt.applyTo(next.establishedAt);
    return ClientOperatorSpyState(std::move(next));
}

bool canChangeMode(const ClientOperatorSpyState &state) {
    return state.phase() == ClientOperatorSpyPhase::active && !state.calls().isEmpty() &&
           state.callState() == CallState::active && !state.modePending();
}

}  // namespace vexo
