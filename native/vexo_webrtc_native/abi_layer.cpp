#include "native/vexo_webrtc_native/abi_layer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "native/vexo_webrtc_native/abi/byte_io.h"
#include "native/vexo_webrtc_native/abi/engine_abi.h"
#include "native/vexo_webrtc_native/engine_core.h"
#include "native/vexo_webrtc_native/receipt_rules.h"

namespace vexo_webrtc_native {
namespace {

using namespace abi;
using Bytes = std::span<std::byte>;
using ConstBytes = std::span<const std::byte>;

// Every call command kind 1-9.
constexpr std::uint64_t kSupportedCommandMask = 0x3FE;
// The state record has room for this many pending operations; more are refused as busy.
constexpr std::size_t kMaxPendingCommands = state_record::kMaxPendingOperations;
// Closed calls remembered so that a repeated close still finds its call.
constexpr std::size_t kClosedCallsKept = 64;

std::int64_t steadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void put32(Bytes bytes, std::size_t offset, std::uint32_t value) {
    (void)storeU32(bytes, offset, value);
}
void put64(Bytes bytes, std::size_t offset, std::uint64_t value) {
    (void)storeU64(bytes, offset, value);
}
void putI64(Bytes bytes, std::size_t offset, std::int64_t value) {
    (void)storeI64(bytes, offset, value);
}
void putF64(Bytes bytes, std::size_t offset, double value) {
    (void)storeF64(bytes, offset, value);
}

// A text into a fixed field, always NUL-terminated inside it.
void putText(Bytes bytes, std::size_t offset, std::size_t fieldSize, const std::string &text) {
    const std::size_t length = std::min(text.size(), fieldSize - 1);
    std::memcpy(bytes.data() + offset, text.data(), length);
    bytes[offset + length] = std::byte{0};
}

std::uint32_t u32(ConstBytes bytes, std::size_t offset) {
    return loadU32(bytes, offset).value_or(0);
}
std::uint64_t u64(ConstBytes bytes, std::size_t offset) {
    return loadU64(bytes, offset).value_or(0);
}

// The caller's record, when its first word names exactly `size` (or at least `size` when
// `atLeast`) and every byte after that word is zero: records arrive zeroed and sized.
std::optional<Bytes> freshRecord(void *record, std::uint32_t size, bool atLeast = false) {
    if (record == nullptr) return std::nullopt;
    std::uint32_t declared = 0;
    std::memcpy(&declared, record, sizeof declared);
    if (atLeast ? declared < size : declared != size) return std::nullopt;
    Bytes bytes(static_cast<std::byte *>(record), size);
    if (!allZero(bytes, 4, size - 4)) return std::nullopt;
    return bytes;
}

// ---- Instances ----

struct PendingCommand {
    CommandToken token = 0;
    std::uint64_t pendingId = 0;
    std::uint32_t kind = 0;
    std::uint64_t callHandle = 0;
    std::int64_t callGeneration = 0;
    std::int64_t deadlineMicros = 0;
    std::int64_t submittedMicros = 0;
    bool shared = false;  // the call was created with shared capture
    CallCompletionCallback *callback = nullptr;
    void *context = nullptr;
    bool accepted = false;                      // submit has returned 0
    std::optional<CallEvidence> earlyEvidence;  // answered before submit returned
};

struct Delivery {
    PendingCommand command;
    CallEvidence evidence;
};

struct KnownCall {
    std::int64_t generation = 0;
    bool shared = false;
    bool closed = false;
    CallEvidence last;
};

bool isCreating(std::uint32_t kind) {
    return kind == call_command::kCreateOffer || kind == call_command::kCreateAnswer;
}

// What a closed call reports: a failed creation leaves no call behind.
CallEvidence closedEvidence(std::uint32_t resultCode, std::uint64_t handle, std::int64_t generation) {
    CallEvidence evidence;
    evidence.resultCode = resultCode;
    evidence.callHandle = handle;
    evidence.callGeneration = generation;
    evidence.closed = true;
    evidence.signalingState = call_completion::kSignalingClosed;
    evidence.peerConnectionState = call_completion::kPeerConnectionClosed;
    return evidence;
}

std::uint32_t tri(Tri value) {
    return static_cast<std::uint32_t>(value);
}

// The caller's consistency rules of a completion: ranges, the closed form, and how hold, mute,
// the sender gate and shared capture fit together (receipt_rules.h).
bool holdsTogether(const CallEvidence &e, std::uint32_t kind) {
    using namespace call_completion;
    const std::uint32_t T = tri(e.trackEnabled), E = tri(e.senderEncodingActive);
    const std::uint32_t H = tri(e.held), P = tri(e.pendingHeld), U = tri(e.unmuteDeferred);
    if (T > 2 || E > 2 || H > 2 || P > 2 || U > 2) return false;
    if (e.preferredDirection > kDirectionStopped || e.currentDirection > kDirectionStopped) return false;
    if (e.description.sdp.size() > description::kMaxTextLength) return false;
    if (e.sharedCaptureMode > kSharedCaptureShared || e.sharedCaptureLeases > 8) return false;
    if (e.sharedCaptureMode != kSharedCaptureShared && e.sharedCaptureLeases != 0) return false;
    if (e.closed) {
        return H == 0 && P == 0 && U == 0 && e.preferredDirection == 0 && e.currentDirection == 0 &&
               e.sourceGeneration == 0;
    }
    const bool shared = e.sharedCaptureMode == kSharedCaptureShared;
    if (H == kTriNone || U == kTriNone || e.preferredDirection != kDirectionSendRecv) return false;
    if (e.sourceGeneration == 0 || e.sharedCaptureMode == kSharedCaptureNone) return false;
    if (shared && e.sharedCaptureLeases < 1) return false;
    const ReceiptFields fields{e.mutePreference ? 1u : 0u, T,     E, H, P, U, e.signalingState,
                               e.iceGatheringState,        shared};
    // A failure reports the call as it stands, not as the command meant it.
    return holdAndMuteFault(fields, e.resultCode == kResultSuccess ? kind : 0) == nullptr;
}

// The caller's evidence rules of a success: the command's call, its capture mode and source, an
// open call with live objects or a call fully closed, and the description a kind produces.
bool provesCommand(const PendingCommand &command, const CallEvidence &e, const KnownCall *entry) {
    using namespace call_completion;
    if (e.callHandle == 0 || e.callGeneration < 1) return false;
    if (!isCreating(command.kind) && (entry == nullptr || e.callHandle != command.callHandle ||
                                      e.callGeneration != command.callGeneration)) {
        return false;
    }
    if (command.kind == call_command::kClose) {
        return e.closed && e.signalingState == kSignalingClosed &&
               e.peerConnectionState == kPeerConnectionClosed && e.remainingObjects == 0;
    }
    if (e.sharedCaptureMode != (command.shared ? kSharedCaptureShared : kSharedCapturePerCall)) return false;
    if (entry != nullptr && !entry->closed &&
        (e.sourceRef != entry->last.sourceRef || e.sourceGeneration != entry->last.sourceGeneration)) {
        return false;
    }
    if (e.closed || e.sourceRef == 0 || e.senderRef == 0) return false;
    if (e.peerConnectionState < kPeerConnectionNew || e.peerConnectionState > kPeerConnectionDisconnected)
        return false;
    if (command.kind <= call_command::kAnswerRemoteOffer) {
        const bool offer =
            command.kind == call_command::kCreateOffer || command.kind == call_command::kCreateReoffer;
        if (e.description.sdp.empty() || e.description.sdp.find('\0') != std::string::npos) return false;
        if (e.description.type != (offer ? description::kTypeOffer : description::kTypeAnswer)) return false;
    }
    return true;
}

class Instance;

// The core's way back into its instance. Detached at destruction: afterwards every call of the
// core is dropped, and detach returns only when no call of the core is still inside the instance.
class HostLink final : public EngineCoreHost {
public:
    explicit HostLink(Instance *instance) : instance_(instance) {}
    void complete(CommandToken token, CallEvidence evidence) override;
    void emitTransition(const Transition &transition) override;
    std::int64_t nowMicros() const override { return steadyMicros(); }
    void detach() {
        std::unique_lock lock(mutex_);
        instance_ = nullptr;
        idle_.wait(lock, [this] { return inside_ == 0; });
    }

private:
    Instance *enter() {
        std::lock_guard lock(mutex_);
        if (instance_ != nullptr) ++inside_;
        return instance_;
    }
    void leave() {
        std::lock_guard lock(mutex_);
        if (--inside_ == 0) idle_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable idle_;
    Instance *instance_;
    int inside_ = 0;
};

// The instance whose event callback the current thread is running, so that a callback replacing
// the callback does not wait for itself.
thread_local const Instance *callbackRunningFor = nullptr;
// The instance whose delivery thread this is: its completion callbacks run here.
thread_local const Instance *deliveryThreadOf = nullptr;

class Instance {
public:
    Instance() : link_(std::make_shared<HostLink>(this)) {
        core_ = createEngineCore(link_);
        thread_ = std::thread([this] { run(); });
    }
    Instance(const Instance &) = delete;
    Instance &operator=(const Instance &) = delete;
    ~Instance() { shutdown(); }

    std::uint32_t submit(ConstBytes record, CallCompletionCallback *callback, void *context);
    std::uint32_t setEventCallback(EventCallback *callback, void *context);
    void readState(Bytes record);
    EngineCore &core() { return *core_; }
    // Destruction joins the delivery thread and the core's threads, and waits for every event
    // callback to leave: from inside one of the instance's own callbacks it would wait for itself.
    bool callbackRunningOnThisThread() const {
        return deliveryThreadOf == this || callbackRunningFor == this;
    }

    void complete(CommandToken token, CallEvidence evidence);
    void emitTransition(const Transition &transition);

    // Every pending command completes as cancelled, events stop, the engine thread is joined.
    void shutdown() {
        if (!core_) return;
        link_->detach();
        core_->stop();
        {
            std::lock_guard lock(mutex_);
            for (auto &[token, command] : pending_) {
                ready_.push_back({command, failureEvidence(command, call_completion::kResultCancelled)});
            }
            pending_.clear();
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
        (void)setEventCallback(nullptr, nullptr);
        core_.reset();
    }

private:
    void run();
    void deliver(const Delivery &delivery);
    CallEvidence settle(const PendingCommand &command, CallEvidence evidence);
    CallEvidence failureEvidence(const PendingCommand &command, std::uint32_t resultCode) const;
    std::optional<std::uint32_t> parseCommand(ConstBytes record, CallCommand &command) const;

    std::shared_ptr<HostLink> link_;
    std::unique_ptr<EngineCore> core_;

    std::mutex mutex_;  // guards what follows up to the event callback
    std::condition_variable wake_;
    std::map<CommandToken, PendingCommand> pending_;
    std::deque<Delivery> ready_;
    std::unordered_map<std::uint64_t, KnownCall> calls_;
    std::deque<std::uint64_t> closedOrder_;
    std::vector<CommandToken> abandonLater_;  // creations refused by settle(), for the core to drop
    CommandToken nextToken_ = 1;
    bool stopping_ = false;
    std::thread thread_;

    std::mutex callbackMutex_;
    std::condition_variable callbackIdle_;
    EventCallback *callback_ = nullptr;
    void *callbackContext_ = nullptr;
    std::uint64_t callbackEpoch_ = 0;
    std::map<std::uint64_t, int> callbacksRunning_;  // by the epoch they started in
    // One sequence for state records (under mutex_) and events (under callbackMutex_): atomic, so
    // no two records share a number.
    std::atomic<std::uint64_t> eventSequence_{0};
};

void HostLink::complete(CommandToken token, CallEvidence evidence) {
    if (Instance *instance = enter()) {
        instance->complete(token, std::move(evidence));
        leave();
    }
}

void HostLink::emitTransition(const Transition &transition) {
    if (Instance *instance = enter()) {
        instance->emitTransition(transition);
        leave();
    }
}

// Checks one description of a command: its own sizes, zero reserved bytes, the type the kind
// wants (or none), and a text of at most 262,144 bytes with a pointer when it is not empty.
std::optional<SessionDescription> parseDescription(ConstBytes record, std::size_t offset,
                                                   std::uint32_t wantedType) {
    const ConstBytes d = record.subspan(offset, description::kSize);
    if (u32(d, kSizeOffset) != description::kSize) return std::nullopt;
    if (u32(d, description::kTextReferenceSize) != description::kTextReferenceSizeValue) return std::nullopt;
    if (!allZero(d, 24, description::kSize - 24)) return std::nullopt;
    const std::uint32_t type = u32(d, description::kType);
    const std::uint32_t length = u32(d, description::kTextLength);
    const void *text = loadPointer(d, description::kText).value_or(nullptr);
    if (type != wantedType) return std::nullopt;
    if (wantedType == description::kTypeNone) {
        if (length != 0 || text != nullptr) return std::nullopt;
        return SessionDescription{};
    }
    if (length == 0 || length > description::kMaxTextLength || text == nullptr) return std::nullopt;
    SessionDescription parsed{type, std::string(static_cast<const char *>(text), length)};
    if (parsed.sdp.find('\0') != std::string::npos) return std::nullopt;
    return parsed;
}

std::optional<std::uint32_t> Instance::parseCommand(ConstBytes record, CallCommand &command) const {
    using namespace call_command;
    command.kind = u32(record, kKind);
    if (command.kind < kCreateOffer || command.kind > kClose) return kStatusMalformedInput;
    if (!allZero(record, 44, 4) || !allZero(record, 120, 64) || !allZero(record, 260, 68) ||
        !allZero(record, 332, 68)) {
        return kStatusMalformedInput;
    }
    const std::uint32_t mute = u32(record, kMuteTarget);
    const std::uint32_t hold = u32(record, kHoldTarget);
    const std::uint32_t shared = u32(record, kSharedAudioCapture);
    const bool takesMute = command.kind == kSetMuted;
    const bool takesHold = command.kind == kCreateReoffer || command.kind == kApplyReofferAnswer ||
                           command.kind == kRestoreHeldDirection;
    if (mute > 1 || (!takesMute && mute != 0)) return kStatusMalformedInput;
    if (hold > 1 || (!takesHold && hold != 0)) return kStatusMalformedInput;
    if (shared > 1 || (!isCreating(command.kind) && shared != 0)) return kStatusMalformedInput;
    command.muted = mute == 1;
    command.held = hold == 1;
    command.sharedAudioCapture = shared == 1;

    std::uint32_t firstType = description::kTypeNone;
    std::uint32_t secondType = description::kTypeNone;
    switch (command.kind) {
        case kCreateAnswer:
        case kAnswerRemoteOffer:
            firstType = description::kTypeOffer;
            break;
        case kApplyRemoteDescription:
            firstType = description::kTypeAnswer;
            break;
        case kApplyReofferAnswer:
            firstType = description::kTypeAnswer;
            secondType = description::kTypeOffer;
            break;
        default:
            break;
    }
    auto first = parseDescription(record, kFirstDescription, firstType);
    auto second = parseDescription(record, kSecondDescription, secondType);
    if (!first || !second) return kStatusMalformedInput;
    command.first = std::move(*first);
    command.second = std::move(*second);

    command.deadlineMicros = loadI64(record, kDeadlineMicros).value_or(0);
    command.callHandle = u64(record, kCallHandle);
    command.callGeneration = static_cast<std::int64_t>(u64(record, kCallGeneration));
    if (isCreating(command.kind)) {
        if (command.callHandle != 0 || command.callGeneration != 0) return kStatusMalformedInput;
    }
    return std::nullopt;
}

std::uint32_t Instance::submit(ConstBytes record, CallCompletionCallback *callback, void *context) {
    CallCommand command;
    if (callback == nullptr) return kStatusMalformedInput;
    if (auto refused = parseCommand(record, command)) return *refused;

    PendingCommand pending;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return kStatusNoSuchInstance;
        if (pending_.size() >= kMaxPendingCommands) return kStatusRejected;
        if (!isCreating(command.kind)) {
            const auto call = calls_.find(command.callHandle);
            if (call == calls_.end() || call->second.generation != command.callGeneration ||
                command.callGeneration < 1 || (call->second.closed && command.kind != call_command::kClose)) {
                return kStatusRejected;
            }
            for (const auto &[token, other] : pending_) {
                if (other.callHandle == command.callHandle) return kStatusRejected;  // one at a time
            }
        }
        pending.token = nextToken_++;
        pending.pendingId = u64(record, call_command::kPendingId);
        pending.kind = command.kind;
        pending.callHandle = command.callHandle;
        pending.callGeneration = command.callGeneration;
        pending.deadlineMicros = command.deadlineMicros;
        pending.submittedMicros = steadyMicros();
        pending.shared =
            isCreating(command.kind) ? command.sharedAudioCapture : calls_.at(command.callHandle).shared;
        pending.callback = callback;
        pending.context = context;
        pending_.emplace(pending.token, pending);
    }

    const std::uint32_t status = core_->submit(pending.token, command);

    std::lock_guard lock(mutex_);
    const auto it = pending_.find(pending.token);
    if (status != kStatusOk) {
        // A refused command never calls back, even when the core answered it already.
        if (it != pending_.end()) pending_.erase(it);
        return status;
    }
    if (it != pending_.end()) {
        it->second.accepted = true;
        if (it->second.earlyEvidence) {
            PendingCommand accepted = it->second;
            pending_.erase(it);
            ready_.push_back({accepted, settle(accepted, std::move(*accepted.earlyEvidence))});
        }
    }
    wake_.notify_all();
    return kStatusOk;
}

CallEvidence Instance::failureEvidence(const PendingCommand &command, std::uint32_t resultCode) const {
    if (!isCreating(command.kind)) {
        const auto call = calls_.find(command.callHandle);
        if (call != calls_.end()) {
            CallEvidence evidence = call->second.last;
            evidence.resultCode = resultCode;
            evidence.description = {};
            return evidence;
        }
    }
    return closedEvidence(resultCode, command.callHandle, command.callGeneration);
}

// Called under the lock: the core's answer as the caller will see it, and what it changes in the
// calls this instance knows. A success that contradicts its command becomes a failure.
CallEvidence Instance::settle(const PendingCommand &command, CallEvidence evidence) {
    if (evidence.resultCode == call_completion::kResultSuccess) {
        const auto known = calls_.find(command.callHandle);
        const KnownCall *entry = isCreating(command.kind) || known == calls_.end() ? nullptr : &known->second;
        const bool taken = isCreating(command.kind) && calls_.contains(evidence.callHandle);
        if (taken || !holdsTogether(evidence, command.kind) || !provesCommand(command, evidence, entry)) {
            if (isCreating(command.kind)) abandonLater_.push_back(command.token);
            return failureEvidence(command, kStatusFailure);
        }
        KnownCall &call = calls_[evidence.callHandle];
        call.generation = evidence.callGeneration;
        if (isCreating(command.kind)) call.shared = command.shared;
        call.last = evidence;
        if (command.kind == call_command::kClose && !call.closed) {
            call.closed = true;
            closedOrder_.push_back(evidence.callHandle);
            if (closedOrder_.size() > kClosedCallsKept) {
                calls_.erase(closedOrder_.front());
                closedOrder_.pop_front();
            }
        }
        return evidence;
    }
    return failureEvidence(command, evidence.resultCode);
}

void Instance::complete(CommandToken token, CallEvidence evidence) {
    std::lock_guard lock(mutex_);
    const auto it = pending_.find(token);
    if (it == pending_.end()) return;  // answered already: timed out, cancelled or a second answer
    if (!it->second.accepted) {
        if (!it->second.earlyEvidence) it->second.earlyEvidence = std::move(evidence);
        return;
    }
    PendingCommand command = it->second;
    pending_.erase(it);
    ready_.push_back({command, settle(command, std::move(evidence))});
    wake_.notify_all();
}

// The engine thread: delivers completions in the order they were settled and completes every
// accepted command whose deadline has passed.
void Instance::run() {
    deliveryThreadOf = this;
    std::vector<CommandToken> abandoned;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!ready_.empty()) {
            Delivery delivery = std::move(ready_.front());
            ready_.pop_front();
            lock.unlock();
            deliver(delivery);
            lock.lock();
            continue;
        }
        if (stopping_) return;
        const std::int64_t now = steadyMicros();
        std::optional<std::int64_t> earliest;
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->second.accepted && it->second.deadlineMicros <= now) {
                ready_.push_back({it->second, failureEvidence(it->second, call_completion::kResultTimedOut)});
                if (isCreating(it->second.kind)) abandoned.push_back(it->first);
                it = pending_.erase(it);
                continue;
            }
            if (it->second.accepted) {
                earliest = std::min(earliest.value_or(it->second.deadlineMicros), it->second.deadlineMicros);
            }
            ++it;
        }
        abandoned.insert(abandoned.end(), abandonLater_.begin(), abandonLater_.end());
        abandonLater_.clear();
        if (!abandoned.empty()) {
            // The caller hears "timed out, closed" (or a refused success): whatever the core made
            // for it goes too. From this thread, never from inside a call of the core into us.
            lock.unlock();
            for (const CommandToken token : std::exchange(abandoned, {})) core_->abandon(token);
            lock.lock();
        }
        if (!ready_.empty()) continue;
        if (earliest) {
            const auto until = std::chrono::steady_clock::time_point(std::chrono::microseconds(*earliest));
            wake_.wait_until(lock, until);
        } else {
            wake_.wait(lock);
        }
    }
}

void Instance::deliver(const Delivery &delivery) {
    using namespace call_completion;
    const CallEvidence &e = delivery.evidence;
    std::array<std::byte, kSizeV3> storage{};
    const Bytes record(storage);
    put32(record, kSizeOffset, kSizeV3);
    put32(record, kResultCode, e.resultCode);
    put64(record, kPendingId, delivery.command.pendingId);
    putI64(record, kCompletedAtMicros, steadyMicros());
    put64(record, kCallHandle, e.callHandle);
    putI64(record, kCallGeneration, e.callGeneration);
    put64(record, kSourceRef, e.sourceRef);
    put64(record, kSenderRef, e.senderRef);
    put32(record, kCallClosed, e.closed ? 1 : 0);
    put32(record, kMutePreference, e.mutePreference ? 1 : 0);
    put32(record, kTrackEnabled, static_cast<std::uint32_t>(e.trackEnabled));
    put32(record, kSenderEncodingActive, static_cast<std::uint32_t>(e.senderEncodingActive));
    put32(record, kSignalingState, e.signalingState);
    put32(record, kIceGatheringState, e.iceGatheringState);
    put32(record, kPeerConnectionState, e.peerConnectionState);
    put32(record, kRemainingObjects, e.remainingObjects);
    const Bytes d = record.subspan(kDescription, description::kSize);
    const std::string &sdp = e.description.sdp;
    const bool withText = !sdp.empty() && sdp.size() <= description::kMaxTextLength;
    put32(d, kSizeOffset, description::kSize);
    put32(d, description::kType, withText ? e.description.type : description::kTypeNone);
    put32(d, description::kTextReferenceSize, description::kTextReferenceSizeValue);
    put32(d, description::kTextLength, withText ? static_cast<std::uint32_t>(sdp.size()) : 0);
    (void)storePointer(d, description::kText, withText ? sdp.data() : nullptr);
    put32(record, kHeld, static_cast<std::uint32_t>(e.held));
    put32(record, kPendingHeld, static_cast<std::uint32_t>(e.pendingHeld));
    put32(record, kUnmuteDeferred, static_cast<std::uint32_t>(e.unmuteDeferred));
    put32(record, kPreferredDirection, e.preferredDirection);
    put32(record, kCurrentDirection, e.currentDirection);
    put32(record, kSharedCaptureMode, e.sharedCaptureMode);
    put32(record, kSharedCaptureLeases, e.sharedCaptureLeases);
    put64(record, kSourceGeneration, e.sourceGeneration);
    // The text lives in the delivery until the callback has returned.
    delivery.command.callback(delivery.command.context, storage.data());
}

std::uint32_t Instance::setEventCallback(EventCallback *callback, void *context) {
    if (callback == nullptr && context != nullptr) return kStatusMalformedInput;
    std::unique_lock lock(callbackMutex_);
    callback_ = callback;
    callbackContext_ = context;
    const std::uint64_t replaced = callbackEpoch_++;
    if (callbackRunningFor == this) return kStatusOk;  // a callback replacing itself cannot wait for itself
    callbackIdle_.wait(
        lock, [&] { return callbacksRunning_.empty() || callbacksRunning_.begin()->first > replaced; });
    return kStatusOk;
}

void Instance::emitTransition(const Transition &t) {
    std::array<std::byte, event_record::kSize> storage{};
    EventCallback *callback = nullptr;
    void *context = nullptr;
    std::uint64_t epoch = 0;
    {
        std::lock_guard lock(callbackMutex_);
        if (callback_ == nullptr) return;
        callback = callback_;
        context = callbackContext_;
        epoch = callbackEpoch_;
        ++callbacksRunning_[epoch];
        const Bytes r(storage);
        using namespace event_record;
        put32(r, kSizeOffset, kSize);
        put64(r, kSequence, eventSequence_.fetch_add(1) + 1);
        put64(r, kTimestampMicros, t.timestampMicros != 0 ? t.timestampMicros : steadyMicros());
        put32(r, kKind, t.kind);
        put32(r, kState, t.state);
        put32(r, kUnavailableReason, t.unavailableReason);
        put64(r, kSourceGeneration, t.sourceGeneration);
        put64(r, kTrackGeneration, t.trackGeneration);
        put64(r, kSenderGeneration, t.senderGeneration);
        put64(r, kRouteGeneration, t.routeGeneration);
        put64(r, kOperationId, t.operationId);
        put64(r, kCallHandle, t.callHandle);
        put64(r, kCallGeneration, t.callGeneration);
        put64(r, kSourceId, t.sourceId);
        put64(r, kLevelMillionths, t.levelMillionths);
        put64(r, kSampleTimeMicros, t.sampleTimeMicros);
        put64(r, kSampleSequence, t.sampleSequence);
        put64(r, kSampleStartMicros, t.sampleStartMicros);
    }
    const Instance *outer = callbackRunningFor;
    callbackRunningFor = this;
    callback(context, storage.data());
    callbackRunningFor = outer;
    std::lock_guard lock(callbackMutex_);
    if (--callbacksRunning_[epoch] == 0) callbacksRunning_.erase(epoch);
    callbackIdle_.notify_all();
}

std::uint32_t operationType(std::uint32_t kind) {
    switch (kind) {
        case call_command::kCreateOffer:
        case call_command::kCreateAnswer:
            return 3;  // createTrack
        case call_command::kSetMuted:
            return 5;  // setEncoding
        case call_command::kClose:
            return 8;  // close
        default:
            return 4;  // bindSender
    }
}

void Instance::readState(Bytes r) {
    using namespace state_record;
    EngineState state;
    core_->readState(state);
    put32(r, kRecordVersion, kRecordVersionValue);
    put64(r, kValidFieldMask, state.validFields);
    put64(r, kMonotonicMicros, static_cast<std::uint64_t>(steadyMicros()));
    put32(r, kCaptureState, state.captureState);
    put32(r, kCaptureFidelity, state.captureFidelity);
    put32(r, kCaptureUnavailableReason, state.captureUnavailableReason);
    put64(r, kCaptureSourceRef, state.captureSourceRef);
    put64(r, kCaptureSourceGeneration, state.captureSourceGeneration);
    put32(r, kCaptureSampleRateHz, state.captureSampleRateHz);
    put32(r, kCaptureChannelCount, state.captureChannelCount);
    put32(r, kSharedCaptureLeaseCount, state.sharedCaptureLeaseCount);
    put64(r, kCapturedSampleFrames, state.capturedSampleFrames);
    putI64(r, kCaptureLastProgressMicros, state.captureLastProgressMicros);
    put32(r, kRouteState, state.routeState);
    put32(r, kSenderState, state.senderState);
    put64(r, kSenderRef, state.senderRef);
    put64(r, kSenderGeneration, state.senderGeneration);
    put64(r, kPacketsSent, state.packetsSent);
    put64(r, kBytesSent, state.bytesSent);
    put32(r, kEncodingActive, state.encodingActive);
    putI64(r, kSenderLastProgressMicros, state.senderLastProgressMicros);
    std::lock_guard lock(mutex_);
    put64(r, kSequence, eventSequence_.fetch_add(1) + 1);
    std::uint32_t count = 0;
    for (const auto &[token, command] : pending_) {
        if (count == kMaxPendingOperations) break;
        const Bytes op = r.subspan(kPendingOperations + count * kPendingOperationSize, kPendingOperationSize);
        put32(op, kOperationType, operationType(command.kind));
        put32(op, kOperationState, 1);
        put64(op, kOperationId, command.pendingId);
        putI64(op, kOperationStartMicros, command.submittedMicros);
        putI64(op, kOperationDeadlineMicros, command.deadlineMicros);
        put64(op, kOperationTargetGeneration, static_cast<std::uint64_t>(command.callGeneration));
        ++count;
    }
    put32(r, kPendingOperationCount, count);
}

// ---- Handles: numbers, never addresses, so a destroyed handle is recognised and never reused ----

// Made on first use, under the guard of a local static: the library's initialisers run on the thread
// that loaded it, and a second loader's thread would otherwise meet the table ordered only by the
// dynamic loader's own lock.
struct Registry {
    std::mutex mutex;
    std::unordered_map<std::uint64_t, std::shared_ptr<Instance>> instances;  // null once destroyed
    std::uint64_t nextHandle = 1;
};
Registry &registry() {
    static Registry table;
    return table;
}

std::uint64_t handleNumber(EngineHandle handle) {
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
}

std::shared_ptr<Instance> find(EngineHandle handle) {
    Registry &table = registry();
    std::lock_guard lock(table.mutex);
    const auto it = table.instances.find(handleNumber(handle));
    return it == table.instances.end() ? nullptr : it->second;
}

// ---- Core functions ----

std::uint32_t getBuildRecord(void *buildRecord) {
    using namespace build_record;
    auto record = freshRecord(buildRecord, kSize, true);
    if (!record) return kStatusMalformedInput;
    const EngineCoreIdentity identity = engineCoreIdentity();
    const Bytes r = *record;
    put32(r, kRecordVersion, kRecordVersionValue);
    put32(r, kEngineAbiVersion, kEngineAbiVersionValue);
    put32(r, kLinkFlags, kLinkEngineLinked);
    put64(r, kCapabilities, kCapabilityRequired | identity.capabilities);
    putText(r, kIdentification, kIdentificationSize, "vexo_webrtc_native");
    putText(r, kImplementation, kImplementationSize, identity.implementation);
    putText(r, kWebRtcRevision, kWebRtcRevisionSize, VEXO_WEBRTC_REVISION);
    putText(r, kBuildIdentifier, kBuildIdentifierSize,
            std::string("vexo_webrtc_native ") + VEXO_WEBRTC_NATIVE_VERSION + " " + identity.implementation);
    putText(r, kArtifactSha256, kArtifactSha256Size, VEXO_WEBRTC_NATIVE_ARTIFACT_SHA256);
    return kStatusOk;
}

std::uint32_t createEngine(const void *parameters, EngineHandle *engine) {
    if (engine == nullptr) return kStatusMalformedInput;
    if (!freshRecord(const_cast<void *>(parameters), creation_parameters::kSize))
        return kStatusMalformedInput;
    try {
        auto instance = std::make_shared<Instance>();
        Registry &table = registry();
        std::lock_guard lock(table.mutex);
        const std::uint64_t number = table.nextHandle++;
        table.instances.emplace(number, std::move(instance));
        *engine = reinterpret_cast<EngineHandle>(static_cast<std::uintptr_t>(number));
        return kStatusOk;
    } catch (...) {
        return kStatusFailure;
    }
}

std::uint32_t setEventCallback(EngineHandle engine, EventCallback *callback, void *context) {
    const auto instance = find(engine);
    if (!instance) return kStatusNoSuchInstance;
    return instance->setEventCallback(callback, context);
}

std::uint32_t readState(EngineHandle engine, void *stateRecord) {
    const auto instance = find(engine);
    if (!instance) return kStatusNoSuchInstance;
    auto record = freshRecord(stateRecord, state_record::kSize);
    if (!record) return kStatusMalformedInput;
    instance->readState(*record);
    return kStatusOk;
}

// The engine's own: whether the handle names a live instance.
std::uint32_t checkEngine(EngineHandle engine) {
    return find(engine) ? kStatusOk : kStatusNoSuchInstance;
}

std::uint32_t destroyEngine(EngineHandle engine) {
    std::shared_ptr<Instance> instance;
    {
        Registry &table = registry();
        std::lock_guard lock(table.mutex);
        const auto it = table.instances.find(handleNumber(engine));
        if (it == table.instances.end()) return kStatusNoSuchInstance;
        if (!it->second) return kStatusAlreadyDestroyed;
        // Refused rather than deadlocked: the instance stays whole and usable, and is destroyed
        // from any thread that is not running one of its callbacks.
        if (it->second->callbackRunningOnThisThread()) return kStatusRejected;
        instance = std::move(it->second);  // the entry stays, empty, so the handle reads as destroyed
    }
    instance->shutdown();
    return kStatusOk;
}

std::uint32_t submitCallCommand(EngineHandle engine, const void *command, CallCompletionCallback *callback,
                                void *context) {
    const auto instance = find(engine);
    if (!instance) return kStatusNoSuchInstance;
    if (command == nullptr) return kStatusMalformedInput;
    std::uint32_t size = 0;
    std::memcpy(&size, command, sizeof size);
    if (size != call_command::kSizeV3) return kStatusMalformedInput;
    return instance->submit(ConstBytes(static_cast<const std::byte *>(command), size), callback, context);
}

// ---- Microphone test and recording ----

void writeTestReading(Bytes r, const MicrophoneTestReading &m) {
    using namespace microphone_test_record;
    put64(r, kGeneration, m.generation);
    put32(r, kState, m.state);
    put32(r, kPresentFlags, m.presentFlags);
    putF64(r, kInputLevel, m.inputLevel);
    putF64(r, kProcessedLevel, m.processedLevel);
    put32(r, kInputRateHz, m.inputRateHz);
    put32(r, kProcessedRateHz, m.processedRateHz);
    put32(r, kInputChannels, m.inputChannels);
    put32(r, kProcessedChannels, m.processedChannels);
    putText(r, kProfile, kProfileSize, m.profile);
    putText(r, kError, kErrorSize, m.error);
}

void writeRecordingReading(Bytes r, const RecordingReading &m) {
    using namespace microphone_recording_record;
    put64(r, kGeneration, m.generation);
    put32(r, kState, m.state);
    put32(r, kDurationMillis, m.durationMillis);
    put32(r, kRateHz, m.rateHz);
    put32(r, kChannels, m.channels);
    put32(r, kError, m.error);
    put32(r, kPresentFlags, m.presentFlags);
    putF64(r, kInputLevel, m.inputLevel);
    putF64(r, kProcessedLevel, m.processedLevel);
    put32(r, kInputRateHz, m.inputRateHz);
    put32(r, kInputChannels, m.inputChannels);
    putText(r, kProfile, kProfileSize, m.profile);
}

template <typename Call>
std::uint32_t testCall(EngineHandle engine, void *record, Call call) {
    const auto instance = find(engine);
    if (!instance) return kStatusNoSuchInstance;
    auto bytes = freshRecord(record, microphone_test_record::kSize);
    if (!bytes) return kStatusMalformedInput;
    MicrophoneTestReading reading;
    const std::uint32_t status = call(instance->core(), reading);
    writeTestReading(*bytes, reading);
    return status;
}

std::uint32_t microphoneTestStart(EngineHandle engine, void *record) {
    return testCall(engine, record,
                    [](EngineCore &core, auto &reading) { return core.startMicrophoneTest(reading); });
}
std::uint32_t microphoneTestSnapshot(EngineHandle engine, std::uint64_t generation, void *record) {
    if (generation == 0) return kStatusRejected;
    return testCall(engine, record, [&](EngineCore &core, auto &reading) {
        return core.microphoneTestSnapshot(generation, reading);
    });
}
std::uint32_t microphoneTestStop(EngineHandle engine, std::uint64_t generation, void *record) {
    if (generation == 0) return kStatusRejected;
    return testCall(engine, record, [&](EngineCore &core, auto &reading) {
        return core.stopMicrophoneTest(generation, reading);
    });
}

template <typename Call>
std::uint32_t recordingCall(EngineHandle engine, void *record, Call call) {
    const auto instance = find(engine);
    if (!instance) return kStatusNoSuchInstance;
    auto bytes = freshRecord(record, microphone_recording_record::kSize);
    if (!bytes) return kStatusMalformedInput;
    RecordingReading reading;
    const std::uint32_t status = call(instance->core(), reading, *bytes);
    writeRecordingReading(*bytes, reading);
    return status;
}

std::uint32_t recordingStart(EngineHandle engine, void *record) {
    return recordingCall(engine, record,
                         [](EngineCore &core, auto &reading, Bytes) { return core.startRecording(reading); });
}
std::uint32_t recordingSnapshot(EngineHandle engine, std::uint64_t generation, void *record) {
    if (generation == 0) return kStatusRejected;
    return recordingCall(engine, record, [&](EngineCore &core, auto &reading, Bytes) {
        return core.recordingSnapshot(generation, reading);
    });
}
std::uint32_t recordingDiscard(EngineHandle engine, std::uint64_t generation, void *record) {
    if (generation == 0) return kStatusRejected;
    return recordingCall(engine, record, [&](EngineCore &core, auto &reading, Bytes) {
        return core.discardRecording(generation, reading);
    });
}

constexpr std::uint32_t kRecordedSeconds = 5;

// A canonical 16-bit PCM WAV file: RIFF, a 16-byte fmt chunk and the data chunk.
void writeWav(Bytes out, const FinishedRecording &recording) {
    const std::uint32_t dataSize = static_cast<std::uint32_t>(recording.samples.size() * 2);
    const auto tag = [&](std::size_t offset, const char(&text)[5]) {
        std::memcpy(out.data() + offset, text, 4);
    };
    tag(0, "RIFF");
    put32(out, 4, 36 + dataSize);
    tag(8, "WAVE");
    tag(12, "fmt ");
    put32(out, 16, 16);
    (void)storeU16(out, 20, 1);
    (void)storeU16(out, 22, static_cast<std::uint16_t>(recording.channels));
    put32(out, 24, recording.rateHz);
    put32(out, 28, recording.rateHz * recording.channels * 2);
    (void)storeU16(out, 32, static_cast<std::uint16_t>(recording.channels * 2));
    (void)storeU16(out, 34, 16);
    tag(36, "data");
    put32(out, 40, dataSize);
    for (std::size_t i = 0; i < recording.samples.size(); ++i) {
        (void)storeU16(out, 44 + 2 * i, static_cast<std::uint16_t>(recording.samples[i]));
    }
}

std::uint32_t recordingFinish(EngineHandle engine, std::uint64_t generation, void *buffer,
                              std::uint32_t bufferSize, void *record) {
    if (buffer == nullptr && bufferSize != 0) return kStatusMalformedInput;
    if (generation == 0) return kStatusRejected;
    return recordingCall(engine, record, [&](EngineCore &core, RecordingReading &reading, Bytes bytes) {
        FinishedRecording recording;
        const std::uint32_t status = core.finishRecording(generation, reading, recording);
        if (status != kStatusOk) return status;
        // Exactly five seconds of samples, within the largest file the caller takes.
        const std::uint64_t frames = static_cast<std::uint64_t>(recording.rateHz) * kRecordedSeconds;
        const std::uint64_t wavSize =
            microphone_recording_record::kWavHeaderSize + recording.samples.size() * 2;
        if (recording.rateHz == 0 || recording.channels == 0 ||
            recording.samples.size() != frames * recording.channels ||
            wavSize > microphone_recording_record::kMaxWavSize) {
            return kStatusFailure;
        }
        put32(bytes, microphone_recording_record::kWavSize, static_cast<std::uint32_t>(wavSize));
        if (buffer == nullptr || bufferSize < wavSize) return kStatusBufferTooSmall;
        writeWav(Bytes(static_cast<std::byte *>(buffer), wavSize), recording);
        return kStatusOk;
    });
}

// ---- Tables ----

void putCoreFunctions(Bytes table) {
    (void)storeFunction<GetBuildRecordFunction>(table, table::coreFunction(table::kGetBuildRecord),
                                                getBuildRecord);
    (void)storeFunction<CreateEngineFunction>(table, table::coreFunction(table::kCreateEngine), createEngine);
    (void)storeFunction<SetEventCallbackFunction>(table, table::coreFunction(table::kSetEventCallback),
                                                  setEventCallback);
    (void)storeFunction<ReadStateFunction>(table, table::coreFunction(table::kReadState), readState);
    (void)storeFunction<CoreFunction5>(table, table::coreFunction(table::kCoreFunction5), checkEngine);
    (void)storeFunction<DestroyEngineFunction>(table, table::coreFunction(table::kDestroyEngine),
                                               destroyEngine);
}

std::uint32_t fillTable(std::uint32_t id, void *buffer) {
    if (buffer == nullptr) return kStatusMalformedInput;
    std::uint32_t asked = 0;
    std::memcpy(&asked, buffer, sizeof asked);
    std::uint32_t size = 0;
    switch (static_cast<TableId>(id)) {
        case TableId::core:
            size = table::kCoreSize;
            break;
        case TableId::callV3:
            size = table::kCallSize;
            break;
        case TableId::microphoneTest:
            size = table::kMicrophoneTestSize;
            break;
        case TableId::microphoneRecording:
            size = table::kMicrophoneRecordingSize;
            break;
        default:
            return kStatusNotOffered;
    }
    // The caller's buffer holds the size it asked for; table 1 may be asked with more room.
    if (id == static_cast<std::uint32_t>(TableId::core) ? asked < size : asked != size)
        return kStatusMalformedInput;
    const Bytes t(static_cast<std::byte *>(buffer), asked);
    std::fill(t.begin(), t.end(), std::byte{0});
    put32(t, kSizeOffset, size);
    put32(t, table::kId, id);
    putCoreFunctions(t);
    switch (static_cast<TableId>(id)) {
        case TableId::callV3:
            put64(t, table::kCallSupportedCommandMask, kSupportedCommandMask);
            (void)storeFunction<SubmitCallCommandFunction>(t, table::kCallSubmit, submitCallCommand);
            break;
        case TableId::microphoneTest:
            (void)storeFunction<MicrophoneTestStartFunction>(t, table::kMicrophoneTestStart,
                                                             microphoneTestStart);
            (void)storeFunction<MicrophoneTestSnapshotFunction>(t, table::kMicrophoneTestSnapshot,
                                                                microphoneTestSnapshot);
            (void)storeFunction<MicrophoneTestStopFunction>(t, table::kMicrophoneTestStop,
                                                            microphoneTestStop);
            break;
        case TableId::microphoneRecording:
            (void)storeFunction<MicrophoneRecordingStartFunction>(t, table::kMicrophoneRecordingStart,
                                                                  recordingStart);
            (void)storeFunction<MicrophoneRecordingSnapshotFunction>(t, table::kMicrophoneRecordingSnapshot,
                                                                     recordingSnapshot);
            (void)storeFunction<MicrophoneRecordingFinishFunction>(t, table::kMicrophoneRecordingFinish,
                                                                   recordingFinish);
            (void)storeFunction<MicrophoneRecordingDiscardFunction>(t, table::kMicrophoneRecordingDiscard,
                                                                    recordingDiscard);
            break;
        default:
            break;
    }
    return kStatusOk;
}

}  // namespace
}  // namespace vexo_webrtc_native

std::int32_t vexo_webrtc_native_abi_version_v1() {
    return vexo_webrtc_native::abi::kAbiVersion;
}

std::uint32_t vexo_webrtc_native_get_api_v1(std::uint32_t tableId, void *table) {
    return vexo_webrtc_native::fillTable(tableId, table);
}
