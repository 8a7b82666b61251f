// The call media commands of VexoWebRtcPlugin: admission into the call registry on the platform
// thread, submission to the engine's call table on the worker, and the answer of a completion back
// on the platform thread.

#include <QByteArray>
#include <algorithm>
#include <memory>
#include <span>

#include "native/vexo_webrtc_native/abi/byte_io.h"
#include "plugins/vexo_webrtc/vexo_webrtc_plugin.h"

namespace vexo_webrtc {

using vexo::value::Value;

namespace {

// What the engine hands back to a completion callback: the way to the plugin, which destruction
// cuts, and the command it completes.
struct CallCompletionContext {
    std::shared_ptr<PluginLink> link;
    std::uint64_t pendingId = 0;
};

void completeFromEngine(void *context, const void *record, std::uint32_t recordSize) {
    if (context == nullptr) return;
    // Freed when the callback returns, after the link's lock is let go.
    std::unique_ptr<CallCompletionContext> block(static_cast<CallCompletionContext *>(context));
    CallCompletion done = readCallCompletion(record, recordSize, block->pendingId);
    // The lock is held while posting so that the plugin cannot be destroyed in between.
    std::lock_guard guard(block->link->lock);
    if (block->link->plugin != nullptr) block->link->plugin->QueueCallCompletion(std::move(done));
}

void onCallCompletionV1(void *context, const void *record) {
    completeFromEngine(context, record, abi::call_completion::kSizeV1);
}
void onCallCompletionV2(void *context, const void *record) {
    completeFromEngine(context, record, abi::call_completion::kSizeV2);
}
void onCallCompletionV3(void *context, const void *record) {
    completeFromEngine(context, record, abi::call_completion::kSizeV3);
}

abi::CallCompletionCallback *completionCallback(abi::TableId table) {
    switch (table) {
        case abi::TableId::callV1:
            return &onCallCompletionV1;
        case abi::TableId::callV2:
            return &onCallCompletionV2;
        default:
            return &onCallCompletionV3;
    }
}

const Value *entry(const Value &map, const char *key) {
    return map.find(QString::fromLatin1(key));
}

std::optional<bool> boolean(const Value &map, const char *key) {
    const Value *value = entry(map, key);
    if (value == nullptr || !value->isBool()) return std::nullopt;
    return value->asBool();
}

// The reference as the registry keys it: its UTF-8 bytes, unchanged.
std::optional<std::string> readCallRef(const Value &arguments) {
    const Value *value = entry(arguments, "callRef");
    if (value == nullptr || !value->isString()) return std::nullopt;
    const QByteArray bytes = value->asString().toUtf8();
    if (bytes.isEmpty() || static_cast<std::size_t>(bytes.size()) > kMaxCallRefBytes) return std::nullopt;
    if (bytes.contains('\0')) return std::nullopt;
    const bool blank = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
    if (blank) return std::nullopt;
    return bytes.toStdString();
}

// The SDP text of a description map of the given type, as the UTF-8 bytes the engine reads.
std::optional<std::string> readDescription(const Value &arguments, const char *key, const char *type) {
    const Value *description = entry(arguments, key);
    if (description == nullptr || !description->isMap()) return std::nullopt;
    const Value *actualType = entry(*description, "type");
    if (actualType == nullptr || !actualType->isString() || actualType->asString() != QLatin1String(type)) {
        return std::nullopt;
    }
    const Value *sdp = entry(*description, "sdp");
    if (sdp == nullptr || !sdp->isString()) return std::nullopt;
    const QByteArray bytes = sdp->asString().toUtf8();
    if (bytes.isEmpty() || static_cast<std::size_t>(bytes.size()) > abi::description::kMaxTextLength) {
        return std::nullopt;
    }
    if (bytes.contains('\0')) return std::nullopt;
    return bytes.toStdString();
}

}  // namespace

void VexoWebRtcPlugin::admitCallCommand(const QString &method, const Value &arguments, std::uint64_t id,
                                        const Envelope &envelope) {
    const auto refuse = [&](const char *code, const char *message) {
        CompletePendingError(id, QString::fromLatin1(code), QString::fromLatin1(message));
    };
    const std::optional<std::string> callRef = readCallRef(arguments);
    if (!callRef) return refuse("invalid_argument", "Invalid call reference.");
    const CallCommandKind *kind = callCommandKind(method);
    if (kind == nullptr) return refuse("unsupported", "Unknown call command.");

    CallCommand command;
    command.kind = kind->kind;
    command.pendingId = id;
    command.creates = kind->creates;
    bool sharedCapture = false;
    if (kind->creates) {
        const auto shared = boolean(arguments, "sharedAudioCapture");
        if (!shared) return refuse("invalid_argument", "Expected a boolean shared capture mode.");
        sharedCapture = *shared;
    }
    if (kind->kind == abi::call_command::kCreateOffer && boolean(arguments, "held") != false) {
        return refuse("unsupported", "Initial hold is not implemented.");
    }
    if (kind->readsHeld) {
        const auto held = boolean(arguments, "held");
        if (!held) return refuse("invalid_argument", "Expected a boolean hold target.");
        command.holdTarget = *held;
    }
    if (kind->kind == abi::call_command::kSetMuted) {
        const auto muted = boolean(arguments, "muted");
        if (!muted) return refuse("invalid_argument", "Expected a boolean mute preference.");
        command.muteTarget = *muted;
    }

    std::optional<std::string> first;
    std::optional<std::string> second;
    switch (kind->descriptions) {
        case CallDescriptions::none:
            break;
        case CallDescriptions::remoteOffer:
            first = readDescription(arguments, "remoteDescription", "offer");
            command.firstType = abi::description::kTypeOffer;
            if (!first) return refuse("invalid_argument", "Expected a bounded offer/answer description.");
            break;
        case CallDescriptions::remoteAnswer:
            first = readDescription(arguments, "remoteDescription", "answer");
            command.firstType = abi::description::kTypeAnswer;
            if (!first) return refuse("invalid_argument", "Expected a bounded offer/answer description.");
            break;
        case CallDescriptions::remoteAnswerAndLocalOffer:
            first = readDescription(arguments, "remoteAnswer", "answer");
            if (first) second = readDescription(arguments, "localOffer", "offer");
            command.firstType = abi::description::kTypeAnswer;
            command.secondType = abi::description::kTypeOffer;
            if (!first || !second) {
                return refuse("invalid_argument", "Expected a bounded offer/answer description.");
            }
            break;
    }
    if (first) command.firstText = std::move(*first);
    if (second) command.secondText = std::move(*second);

    CallEntry *call = nullptr;
    if (kind->creates) {
        const std::size_t live = calls_.size() - closedCalls_.size();
        if (calls_.contains(*callRef) || live >= kMaxLiveCalls) {
            return refuse("operation_rejected", "Duplicate call reference or call capacity reached.");
        }
        call = &calls_.emplace(*callRef, CallEntry{.sharedCapture = sharedCapture}).first->second;
        command.sharedAudioCapture = sharedCapture;
    } else {
        const Value *expected = entry(arguments, "expectedCallGeneration");
        const std::int64_t generation = expected != nullptr && expected->isInt() ? expected->asInt() : 0;
        const auto found = calls_.find(*callRef);
        if (found == calls_.end() || generation < 1 || generation != found->second.callGeneration ||
            found->second.busy || (found->second.closed && kind->kind != abi::call_command::kClose)) {
            return refuse("operation_rejected", "Unknown, stale, busy or closed call.");
        }
        call = &found->second;
        command.nativeCallHandle = call->nativeCallHandle;
        command.callGeneration = static_cast<std::uint64_t>(call->callGeneration);
    }

    call->busy = true;
    PendingResult &pending = pending_.at(id);
    pending.callRef = *callRef;
    pending.requestId = envelope.requestId;
    pending.kind = static_cast<std::int32_t>(kind->kind);
    pending.create = kind->creates;
    pending.sharedAudioCapture = call->sharedCapture;
    command.admittedAtMicros = clock_->monotonicMicros();
    command.timeoutMicros = envelope.timeoutMicros;
    // Refused only while the plugin is being destroyed, which then answers the pending result.
    postTask([this, command = std::move(command)]() mutable { executeCallCommand(std::move(command)); });
}

void VexoWebRtcPlugin::executeCallCommand(CallCommand command) {
    const auto fail = [&](std::uint32_t status, std::uint32_t resultCode = 0) {
        QueueCallCompletion(localCallFailure(command.pendingId, status, resultCode));
    };
    std::optional<CallApi> table;
    abi::TableId tableId = abi::TableId::callV1;
    if ((table = loader_.callApiV3())) {
        tableId = abi::TableId::callV3;
    } else if ((table = loader_.callApiV2())) {
        tableId = abi::TableId::callV2;
    } else {
        table = loader_.callApiV1();
    }
    const std::uint64_t mask = table ? table->supportedCommandMask : 0;

    if (engine_ == nullptr) return fail(abi::kStatusNoEngine);
    const bool sharedWithoutV3 =
        command.creates && command.sharedAudioCapture && tableId != abi::TableId::callV3;
    if (!table || sharedWithoutV3 || ((mask >> command.kind) & 1) == 0) return fail(abi::kStatusNotOffered);

    std::array<std::byte, abi::state_record::kSize> state{};
    const std::uint32_t readStatus = loader_.ReadState(engine_, state);
    if (readStatus != abi::kStatusOk) return fail(readStatus);
    const std::int64_t remaining =
        command.admittedAtMicros + command.timeoutMicros - clock_->monotonicMicros();
    if (remaining <= 0) return fail(abi::kStatusOk, abi::call_completion::kResultTimedOut);
    const std::int64_t engineNow = abi::loadI64(state, abi::state_record::kMonotonicMicros).value_or(0);

    std::array<std::byte, abi::call_command::kSizeV3> record{};
    writeCallCommandRecord(record, callCommandRecordSize(tableId), command,
                           callCommandDeadline(engineNow, remaining));
    auto context = std::make_unique<CallCompletionContext>(CallCompletionContext{link_, command.pendingId});
    const std::uint32_t submitStatus =
        table->submit(engine_, record.data(), completionCallback(tableId), context.get());
    if (submitStatus != abi::kStatusOk) return fail(submitStatus);  // the engine keeps no context
    (void)context.release();                                        // the engine's callback frees it
}

void VexoWebRtcPlugin::QueueCallCompletion(CallCompletion completion) {
    dispatcher_.PostCompletion(
        [this, done = std::move(completion)]() mutable { completeCallCommand(std::move(done)); });
}

void VexoWebRtcPlugin::completeCallCommand(CallCompletion done) {
    const auto pending = pending_.find(done.pendingId);
    if (pending == pending_.end()) return;
    const PendingResult &context = pending->second;
    const auto call = calls_.find(context.callRef);
    if (call != calls_.end()) call->second.busy = false;

    if (done.status != abi::kStatusOk || done.resultCode != abi::call_completion::kResultSuccess) {
        const bool reportedClosed =
            done.status == abi::kStatusOk &&
            abi::loadU32(done.record, abi::call_completion::kCallClosed).value_or(0) == 1;
        // A creation that never reached the engine, or that the engine closed, leaves nothing behind.
        if (context.create && call != calls_.end() && (!done.recordArrived || reportedClosed)) {
            calls_.erase(call);
        }
        CompletePendingError(done.pendingId, callFailureCode(done.status, done.resultCode),
                             QString::fromLatin1(kCallFailureMessage));
        return;
    }
    const CallCompletionTarget target{static_cast<std::uint32_t>(context.kind), context.sharedAudioCapture,
                                      context.requestId, context.callRef};
    // Nothing the engine reports is passed on, and nothing of the call changes, before it is proven.
    if (call == calls_.end() || !callEvidenceHolds(done, target, call->second)) {
        CompletePendingError(done.pendingId, QStringLiteral("native_failure"),
                             QString::fromLatin1(kCallEvidenceMessage));
        return;
    }
    CallEntry &entry = call->second;
    const bool wasClosed = entry.closed;
    const auto record = std::span<const std::byte>(done.record).first(done.recordSize);
    entry.nativeCallHandle = abi::loadU64(record, abi::call_completion::kCallHandle).value_or(0);
    entry.callGeneration = abi::loadI64(record, abi::call_completion::kCallGeneration).value_or(0);
    if (target.kind == abi::call_command::kClose) {
        entry.closed = true;
    } else {
        entry.sourceReference = abi::loadU64(record, abi::call_completion::kSourceRef).value_or(0);
        if (done.recordSize == abi::call_completion::kSizeV3) {
            entry.sourceGeneration =
                abi::loadU64(record, abi::call_completion::kSourceGeneration).value_or(0);
        }
    }
    const char *outcome = wasClosed ? "alreadyClosed"
                          : target.kind == abi::call_command::kSetMuted && unmuteDeferred(done) ? "deferred"
                                                                                                : "completed";
    if (target.kind == abi::call_command::kClose && !wasClosed) {
        closedCalls_.push_back(target.callRef);
        // Closed references are remembered so a late command cannot revive them, but not forever.
        if (closedCalls_.size() > kMaxClosedCalls) {
            calls_.erase(closedCalls_.front());
            closedCalls_.pop_front();
        }
    }
    CompletePendingSuccess(done.pendingId, callReceipt(done, target, outcome));
}

}  // namespace vexo_webrtc
