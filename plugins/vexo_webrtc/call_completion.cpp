#include "plugins/vexo_webrtc/call_completion.h"

#include <cstring>
#include <span>

#include "native/vexo_webrtc_native/abi/byte_io.h"
#include "plugins/vexo_webrtc/audio_state_vocabulary.h"

namespace vexo_webrtc {

namespace completion = abi::call_completion;

CallCompletion localCallFailure(std::uint64_t pendingId, std::uint32_t status, std::uint32_t resultCode) {
    CallCompletion done;
    done.pendingId = pendingId;
    done.status = status;
    done.resultCode = resultCode;
    return done;
}

namespace {

// One lease per call that shares the capture, and at most 8 calls have media.
constexpr std::uint32_t kMaxSharedCaptureLeases = 8;

std::uint32_t u32(std::span<const std::byte> bytes, std::size_t offset) {
    return abi::loadU32(bytes, offset).value_or(0);
}

// Hold and mute consistency of a record that carries the extension (312 bytes or more). shared is
// whether the call's capture is shared, which lets the track stay enabled while an unmute waits.
bool holdAndMuteConsistent(std::span<const std::byte> bytes, bool shared) {
    const std::uint32_t mute = u32(bytes, completion::kMutePreference);
    const std::uint32_t track = u32(bytes, completion::kTrackEnabled);
    const std::uint32_t sender = u32(bytes, completion::kSenderEncodingActive);
    const std::uint32_t held = u32(bytes, completion::kHeld);
    const std::uint32_t pendingHeld = u32(bytes, completion::kPendingHeld);
    const std::uint32_t unmuteDeferred = u32(bytes, completion::kUnmuteDeferred);
    const std::uint32_t preferred = u32(bytes, completion::kPreferredDirection);
    const std::uint32_t current = u32(bytes, completion::kCurrentDirection);
    if (held > completion::kTriTrue || pendingHeld > completion::kTriTrue ||
        unmuteDeferred > completion::kTriTrue || preferred > completion::kDirectionStopped ||
        current > completion::kDirectionStopped) {
        return false;
    }
    if (u32(bytes, completion::kReservedV2Word) != 0 ||
        !abi::allZero(bytes, completion::kReservedV2, completion::kReservedV2Size)) {
        return false;
    }
    if (u32(bytes, completion::kCallClosed) == 1) {
        return held == completion::kTriNone && pendingHeld == completion::kTriNone &&
               unmuteDeferred == completion::kTriNone && preferred == completion::kDirectionNone &&
               current == completion::kDirectionNone;
    }
    if (held == completion::kTriNone || unmuteDeferred == completion::kTriNone ||
        preferred != completion::kDirectionSendRecv) {
        return false;
    }
    const auto tri = [](bool value) { return value ? completion::kTriTrue : completion::kTriFalse; };
    const bool unmuted = mute == 0;
    const std::uint32_t expectedTrack = tri(unmuted && (shared || unmuteDeferred == completion::kTriFalse));
    const std::uint32_t expectedSender =
        tri(held == completion::kTriFalse && unmuted && unmuteDeferred == completion::kTriFalse);
    const bool settled = u32(bytes, completion::kSignalingState) == completion::kSignalingStable &&
                         u32(bytes, completion::kIceGatheringState) == completion::kIceGatheringComplete &&
                         track == expectedTrack && sender == expectedSender;
    if (pendingHeld != completion::kTriNone) {
        if (pendingHeld == held) return false;
        const bool offering =
            u32(bytes, completion::kSignalingState) == completion::kSignalingHaveLocalOffer &&
            sender == completion::kTriFalse;
        if (!offering && !settled) return false;
    }
    if (unmuteDeferred == completion::kTriTrue) {
        if (held != completion::kTriTrue || !unmuted || sender != completion::kTriFalse) return false;
        if (!shared && track != completion::kTriFalse) return false;
    }
    return true;
}

// The shared-capture extension of a 392-byte record, and what it says of the call's capture.
bool sharedCaptureConsistent(std::span<const std::byte> bytes) {
    const std::uint32_t mode = u32(bytes, completion::kSharedCaptureMode);
    const std::uint32_t leases = u32(bytes, completion::kSharedCaptureLeases);
    const std::uint64_t sourceGeneration = abi::loadU64(bytes, completion::kSourceGeneration).value_or(0);
    if (mode > completion::kSharedCaptureShared || leases > kMaxSharedCaptureLeases) return false;
    if (leases != 0 && mode != completion::kSharedCaptureShared) return false;
    if (!abi::allZero(bytes, completion::kReservedV3, completion::kReservedV3Size)) return false;
    const bool shared = mode == completion::kSharedCaptureShared;
    if (!holdAndMuteConsistent(bytes, shared)) return false;
    if (u32(bytes, completion::kCallClosed) == 1) return sourceGeneration == 0;
    if (sourceGeneration == 0 || mode == completion::kSharedCaptureNone) return false;
    if (shared) {
        const bool muted = u32(bytes, completion::kMutePreference) == 1;
        const std::uint32_t track = u32(bytes, completion::kTrackEnabled);
        if (leases < 1 || track != (muted ? completion::kTriFalse : completion::kTriTrue)) return false;
    }
    return true;
}

// Everything of a record of the table's size that does not depend on the command it completes.
bool wellFormed(std::span<const std::byte> bytes) {
    if (u32(bytes, completion::kMutePreference) > 1 ||
        u32(bytes, completion::kTrackEnabled) > completion::kTriTrue ||
        u32(bytes, completion::kSenderEncodingActive) > completion::kTriTrue) {
        return false;
    }
    if (u32(bytes, completion::kDescription) != abi::description::kSize ||
        u32(bytes, completion::kDescription + abi::description::kTextReferenceSize) !=
            abi::description::kTextReferenceSizeValue) {
        return false;
    }
    if (!abi::allZero(bytes, completion::kReservedV1, completion::kReservedV1Size)) return false;
    const std::uint32_t length = u32(bytes, completion::kDescription + abi::description::kTextLength);
    const void *text =
        abi::loadPointer(bytes, completion::kDescription + abi::description::kText).value_or(nullptr);
    if (length > abi::description::kMaxTextLength || (length != 0 && text == nullptr)) return false;
    if (bytes.size() == completion::kSizeV3) return sharedCaptureConsistent(bytes);
    if (bytes.size() == completion::kSizeV2) return holdAndMuteConsistent(bytes, false);
    return true;
}

}  // namespace

CallCompletion readCallCompletion(const void *record, std::uint32_t tableRecordSize,
                                  std::uint64_t pendingId) {
    CallCompletion done;
    done.pendingId = pendingId;
    done.recordArrived = true;
    done.status = abi::kStatusMalformedRecord;
    if (record == nullptr || tableRecordSize > done.record.size()) return done;
    // The size word comes first: only a record that claims the table's size is read any further.
    std::array<std::byte, 4> size{};
    std::memcpy(size.data(), record, size.size());
    if (abi::loadU32(size, abi::kSizeOffset) != tableRecordSize) return done;
    const auto bytes = std::span<const std::byte>(static_cast<const std::byte *>(record), tableRecordSize);
    if (abi::loadU64(bytes, completion::kPendingId) != pendingId || !wellFormed(bytes)) return done;
    std::memcpy(done.record.data(), bytes.data(), bytes.size());
    done.recordSize = tableRecordSize;
    done.resultCode = u32(bytes, completion::kResultCode);
    // The text is the engine's and lives only as long as this callback: it is copied now.
    const std::uint32_t length = u32(bytes, completion::kDescription + abi::description::kTextLength);
    if (length != 0) {
        const auto *text = static_cast<const char *>(
            abi::loadPointer(bytes, completion::kDescription + abi::description::kText).value_or(nullptr));
        done.sdp.assign(text, length);
    }
    done.status = abi::kStatusOk;
    return done;
}

namespace {

namespace command = abi::call_command;

std::span<const std::byte> delivered(const CallCompletion &done) {
    return std::span<const std::byte>(done.record).first(done.recordSize);
}

bool createsDescription(std::uint32_t kind) {
    return kind >= command::kCreateOffer && kind <= command::kAnswerRemoteOffer;
}

vexo::value::Value tri(std::uint32_t value) {
    if (value == completion::kTriNone) return {};
    return value == completion::kTriTrue;
}

vexo::value::Value named(std::uint32_t code, std::initializer_list<const char *> names) {
    if (code >= 1 && code <= names.size()) return *(names.begin() + (code - 1));
    return "unknown";
}

vexo::value::Value direction(std::uint32_t code) {
    return named(code, {"sendrecv", "sendonly", "recvonly", "inactive", "stopped"});
}

}  // namespace

bool callEvidenceHolds(const CallCompletion &done, const CallCompletionTarget &target,
                       const CallEntry &entry) {
    const auto bytes = delivered(done);
    const std::uint64_t handle = abi::loadU64(bytes, completion::kCallHandle).value_or(0);
    const std::int64_t generation = abi::loadI64(bytes, completion::kCallGeneration).value_or(0);
    const std::int64_t completedAt = abi::loadI64(bytes, completion::kCompletedAtMicros).value_or(0);
    if (abi::loadU64(bytes, completion::kPendingId) != done.pendingId) return false;
    if (handle == 0 || generation <= 0 || completedAt <= 0) return false;
    const bool creates = target.kind == command::kCreateOffer || target.kind == command::kCreateAnswer;
    if (!creates && (handle != entry.nativeCallHandle || generation != entry.callGeneration)) return false;

    const bool closed = u32(bytes, completion::kCallClosed) == 1;
    const std::uint64_t source = abi::loadU64(bytes, completion::kSourceRef).value_or(0);
    const std::uint64_t sender = abi::loadU64(bytes, completion::kSenderRef).value_or(0);
    const std::uint32_t peer = u32(bytes, completion::kPeerConnectionState);
    if (target.kind == command::kClose) {
        return closed && u32(bytes, completion::kSignalingState) == completion::kSignalingClosed &&
               peer == completion::kPeerConnectionClosed && u32(bytes, completion::kRemainingObjects) == 0;
    }
    const bool sharedExtension = done.recordSize == completion::kSizeV3;
    const std::uint32_t mode = u32(bytes, completion::kSharedCaptureMode);
    if (target.sharedCapture && (!sharedExtension || mode != completion::kSharedCaptureShared)) return false;
    if (!target.sharedCapture && sharedExtension && mode != completion::kSharedCapturePerCall) return false;
    if (!creates && sharedExtension &&
        (source != entry.sourceReference ||
         abi::loadU64(bytes, completion::kSourceGeneration).value_or(0) != entry.sourceGeneration)) {
        return false;
    }
    if (u32(bytes, completion::kCallClosed) != 0 || source == 0 || sender == 0) return false;
    if (peer < completion::kPeerConnectionNew || peer > completion::kPeerConnectionDisconnected) return false;
    if (createsDescription(target.kind)) {
        const bool wantsOffer =
            target.kind == command::kCreateOffer || target.kind == command::kCreateReoffer;
        const std::uint32_t type = u32(bytes, completion::kDescription + abi::description::kType);
        if (done.sdp.empty() || done.sdp.find('\0') != std::string::npos) return false;
        if (type != (wantsOffer ? abi::description::kTypeOffer : abi::description::kTypeAnswer)) return false;
    }
    return true;
}

bool unmuteDeferred(const CallCompletion &done) {
    return done.recordSize >= completion::kSizeV2 &&
           u32(delivered(done), completion::kUnmuteDeferred) == completion::kTriTrue;
}

// Growing these vectors entry by entry, GCC 12 at -O3 reports a write out of the bounds of the
// empty vector's storage on the second entry, which it never reaches (its own false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
vexo::value::Value callReceipt(const CallCompletion &done, const CallCompletionTarget &target,
                               const char *outcome) {
    using vexo::value::Value;
    const auto bytes = delivered(done);
    const bool holdAndMute = done.recordSize >= completion::kSizeV2;
    const bool sharedExtension = done.recordSize == completion::kSizeV3;
    const bool close = target.kind == command::kClose;
    const auto reference = [](QString text, std::uint64_t number) {
        return number == 0 ? Value() : Value(std::move(text));
    };
    const std::uint64_t source = abi::loadU64(bytes, completion::kSourceRef).value_or(0);
    const std::uint64_t sender = abi::loadU64(bytes, completion::kSenderRef).value_or(0);

    // Built entry by entry: GCC 12 at -O2 reports a maybe-uninitialised read when a list of these
    // pairs is copied out of an initializer list of conditional temporaries.
    std::vector<std::pair<QString, Value>> postcondition;
    postcondition.emplace_back("signalingState", named(u32(bytes, completion::kSignalingState),
                                                       {"stable", "haveLocalOffer", "unknown", "closed"}));
    postcondition.emplace_back("iceGatheringState", named(u32(bytes, completion::kIceGatheringState),
                                                          {"new", "gathering", "complete"}));
    postcondition.emplace_back("peerConnectionState",
                               kPeerConnectionState.name(u32(bytes, completion::kPeerConnectionState)));
    if (close) {
        postcondition.emplace_back("held", Value());
        postcondition.emplace_back("mutedPreference", Value());
    } else {
        postcondition.emplace_back("held", holdAndMute ? tri(u32(bytes, completion::kHeld)) : Value(false));
        postcondition.emplace_back("mutedPreference", Value(u32(bytes, completion::kMutePreference) == 1));
    }
    postcondition.emplace_back("trackEnabled", tri(u32(bytes, completion::kTrackEnabled)));
    postcondition.emplace_back("senderEncodingActive", tri(u32(bytes, completion::kSenderEncodingActive)));
    postcondition.emplace_back("remainingObjects", qint64{u32(bytes, completion::kRemainingObjects)});
    if (holdAndMute) {
        postcondition.emplace_back("pendingHeld", tri(u32(bytes, completion::kPendingHeld)));
        postcondition.emplace_back("unmuteDeferred", tri(u32(bytes, completion::kUnmuteDeferred)));
        postcondition.emplace_back("preferredDirection",
                                   direction(u32(bytes, completion::kPreferredDirection)));
        postcondition.emplace_back("currentDirection", direction(u32(bytes, completion::kCurrentDirection)));
    }
    if (sharedExtension) {
        const std::uint32_t mode = u32(bytes, completion::kSharedCaptureMode);
        postcondition.emplace_back("sharedAudioCapture", tri(mode));
        if (mode == completion::kSharedCaptureShared) {
            postcondition.emplace_back("sharedCaptureLeases",
                                       qint64{u32(bytes, completion::kSharedCaptureLeases)});
        }
        postcondition.emplace_back(
            "sourceGeneration",
            static_cast<qint64>(abi::loadU64(bytes, completion::kSourceGeneration).value_or(0)));
    }

    std::vector<std::pair<QString, Value>> receipt;
    receipt.emplace_back("schemaVersion", 1);
    receipt.emplace_back("requestId", qint64{target.requestId});
    receipt.emplace_back("operationId", QString::number(done.pendingId));
    receipt.emplace_back("outcome", outcome);
    receipt.emplace_back("completedAtMonotonicMicros",
                         qint64{abi::loadI64(bytes, completion::kCompletedAtMicros).value_or(0)});
    receipt.emplace_back("callRef", QString::fromStdString(target.callRef));
    receipt.emplace_back("callGeneration",
                         qint64{abi::loadI64(bytes, completion::kCallGeneration).value_or(0)});
    receipt.emplace_back("sourceRef", reference(sourceReference(source), source));
    receipt.emplace_back("senderRef", reference(senderReference(sender), sender));
    receipt.emplace_back("postcondition", Value::map(std::move(postcondition)));
    if (createsDescription(target.kind)) {
        const bool offer =
            u32(bytes, completion::kDescription + abi::description::kType) == abi::description::kTypeOffer;
        receipt.emplace_back("description", Value::map({{"type", offer ? "offer" : "answer"},
                                                        {"sdp", QString::fromStdString(done.sdp)}}));
    }
    return Value::map(std::move(receipt));
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

QString callFailureCode(std::uint32_t status, std::uint32_t resultCode) {
    if (status == abi::kStatusNoEngine) return QStringLiteral("backend_unavailable");
    if (status == abi::kStatusNotOffered) return QStringLiteral("unsupported");
    if (resultCode == completion::kResultTimedOut) return QStringLiteral("timeout");
    if (resultCode == completion::kResultCancelled) return QStringLiteral("cancelled");
    if (resultCode == completion::kResultRejected || status == abi::kStatusRejected) {
        return QStringLiteral("operation_rejected");
    }
    return QStringLiteral("native_failure");
}

}  // namespace vexo_webrtc
