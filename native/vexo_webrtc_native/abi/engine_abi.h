#pragma once

// The interface of the engine library vexo_webrtc_native, as the plugin calls it and as the engine
// serves it: the two exports, the function tables, the status values, and the size and byte offset
// of every field of every record that crosses between them. Records are little-endian byte buffers
// that begin with their size as a 32-bit word; they are read and written only through byte_io.h,
// never as structs, so a record of another engine version is read by its offsets, not by a layout
// the compiler chose. Tables hold 64-bit function pointers.
//
// The caller of vexo_webrtc_native_get_api_v1 zeroes a table buffer, writes the size it expects
// into the first word and passes it; the library writes the whole table, size and id included.
// Engine functions are called on one thread of the caller's (the plugin's worker); the engine calls
// back (events, call completions) on threads of its own.
//
//     std::array<std::byte, table::kCommonSize> core{};
//     (void)storeU32(core, kSizeOffset, table::kCoreSize);
//     if (getApi(static_cast<std::uint32_t>(TableId::core), core.data()) == kStatusOk) { ... }

#include <cstddef>
#include <cstdint>

namespace vexo_webrtc_native::abi {

// ---- Exports ----

inline constexpr char kAbiVersionExport[] = "vexo_webrtc_native_abi_version_v1";
inline constexpr char kGetApiExport[] = "vexo_webrtc_native_get_api_v1";
inline constexpr std::int32_t kAbiVersion = 1;

using EngineHandle = void *;

extern "C" {
// vexo_webrtc_native_abi_version_v1: must return kAbiVersion.
using AbiVersionFunction = std::int32_t();
// vexo_webrtc_native_get_api_v1(table id, table buffer): kStatusOk = filled, kStatusNotOffered = not
// offered, anything else = refused.
using GetApiFunction = std::uint32_t(std::uint32_t tableId, void *table);

// Core functions (every table starts with them).
using GetBuildRecordFunction = std::uint32_t(void *buildRecord);
using CreateEngineFunction = std::uint32_t(const void *creationParameters, EngineHandle *engine);
using EventCallback = void(void *context, const void *eventRecord);
// A null callback with a null context removes the callback; no call follows once that returns.
using SetEventCallbackFunction = std::uint32_t(EngineHandle engine, EventCallback *callback, void *context);
using ReadStateFunction = std::uint32_t(EngineHandle engine, void *stateRecord);
// Core function 5 is the engine's own; the plugin only checks that it is there.
using CoreFunction5 = std::uint32_t(EngineHandle engine);
// kStatusOk and kStatusAlreadyDestroyed both mean the instance is gone. Called from inside one of the
// instance's own callbacks (event or completion) it answers kStatusRejected and the instance stays.
using DestroyEngineFunction = std::uint32_t(EngineHandle engine);

// Call tables: submit(engine, call command record, completion callback, context). For an accepted
// command (kStatusOk) the callback runs exactly once, on any thread; for a refused one never.
using CallCompletionCallback = void(void *context, const void *completionRecord);
using SubmitCallCommandFunction = std::uint32_t(EngineHandle engine, const void *command,
                                                CallCompletionCallback *callback, void *context);

// Microphone test table.
using MicrophoneTestStartFunction = std::uint32_t(EngineHandle engine, void *testRecord);
using MicrophoneTestSnapshotFunction = std::uint32_t(EngineHandle engine, std::uint64_t generation,
                                                     void *testRecord);
using MicrophoneTestStopFunction = std::uint32_t(EngineHandle engine, std::uint64_t generation,
                                                 void *testRecord);

// Microphone recording table. finish with a null buffer and size 0 answers kStatusBufferTooSmall
// with the needed size in the record's wavSize field.
using MicrophoneRecordingStartFunction = std::uint32_t(EngineHandle engine, void *recordingRecord);
using MicrophoneRecordingSnapshotFunction = std::uint32_t(EngineHandle engine, std::uint64_t generation,
                                                          void *recordingRecord);
using MicrophoneRecordingFinishFunction = std::uint32_t(EngineHandle engine, std::uint64_t generation,
                                                        void *buffer, std::uint32_t bufferSize,
                                                        void *recordingRecord);
using MicrophoneRecordingDiscardFunction = std::uint32_t(EngineHandle engine, std::uint64_t generation,
                                                         void *recordingRecord);
}

// ---- Status values returned by engine functions ----

inline constexpr std::uint32_t kStatusOk = 0;
// Microphone recording finish: the buffer is too small; the record holds the needed size.
inline constexpr std::uint32_t kStatusBufferTooSmall = 2;
// A table that is not offered; a command or mode the engine does not support.
inline constexpr std::uint32_t kStatusNotOffered = 3;
// The plugin's own status for "no engine instance" (and the result code of a call command whose
// time ran out before it reached the engine).
inline constexpr std::uint32_t kStatusNoEngine = 4;
// From the engine: a handle that names no instance.
inline constexpr std::uint32_t kStatusNoSuchInstance = 4;
// Destroy: the instance was already gone.
inline constexpr std::uint32_t kStatusAlreadyDestroyed = 5;
// Busy (a start while a session runs) or stale (a generation that is not the current one); for a
// call command: rejected; for destroy: called from one of the instance's own callbacks.
inline constexpr std::uint32_t kStatusRejected = 6;
// The engine's own failure.
inline constexpr std::uint32_t kStatusFailure = 7;
// The plugin's own status for a malformed engine record; from the engine: a record the caller
// passed breaks its layout.
inline constexpr std::uint32_t kStatusMalformedRecord = 8;
inline constexpr std::uint32_t kStatusMalformedInput = 8;
// Microphone recording: not ready to be finished yet.
inline constexpr std::uint32_t kStatusNotReady = 9;

// Every record and table begins with its size as a 32-bit word.
inline constexpr std::size_t kSizeOffset = 0;

// ---- Function tables ----

enum class TableId : std::uint32_t {
    core = 1,
    callV1 = 2,
    callV2 = 3,
    callV3 = 4,
    microphoneTest = 5,
    microphoneRecording = 6,
};

namespace table {
inline constexpr std::size_t kId = 4;
// Core function n (1-6) of every table.
constexpr std::size_t coreFunction(int n) {
    return 8 + 8 * static_cast<std::size_t>(n - 1);
}
inline constexpr int kCoreFunctionCount = 6;
inline constexpr std::size_t kCoreFunctions = 8;
inline constexpr std::size_t kCoreFunctionsSize = 48;
inline constexpr std::size_t kReservedSlots = 56;  // 16 pointer slots, zero in the call tables
inline constexpr std::size_t kReservedSlotsSize = 128;
inline constexpr std::size_t kCommonSize = 184;

inline constexpr int kGetBuildRecord = 1;
inline constexpr int kCreateEngine = 2;
inline constexpr int kSetEventCallback = 3;
inline constexpr int kReadState = 4;
inline constexpr int kCoreFunction5 = 5;
inline constexpr int kDestroyEngine = 6;

// Table 1: at least this size.
inline constexpr std::uint32_t kCoreSize = 184;
// Tables 2-4: exactly this size.
inline constexpr std::uint32_t kCallSize = 264;
inline constexpr std::size_t kCallSupportedCommandMask = 184;  // u64, bit k = call command kind k
inline constexpr std::size_t kCallSubmit = 192;
inline constexpr std::size_t kCallTrailingSlots = 200;  // 8 pointer slots, zero
inline constexpr std::size_t kCallTrailingSlotsSize = 64;
// Table 5: exactly this size.
inline constexpr std::uint32_t kMicrophoneTestSize = 208;
inline constexpr std::size_t kMicrophoneTestStart = 184;
inline constexpr std::size_t kMicrophoneTestSnapshot = 192;
inline constexpr std::size_t kMicrophoneTestStop = 200;
// Table 6: exactly this size.
inline constexpr std::uint32_t kMicrophoneRecordingSize = 216;
inline constexpr std::size_t kMicrophoneRecordingStart = 184;
inline constexpr std::size_t kMicrophoneRecordingSnapshot = 192;
inline constexpr std::size_t kMicrophoneRecordingFinish = 200;
inline constexpr std::size_t kMicrophoneRecordingDiscard = 208;
}  // namespace table

// ---- Build record (core function 1) ----

namespace build_record {
inline constexpr std::uint32_t kSize = 272;
inline constexpr std::size_t kRecordVersion = 4;     // u32, 1
inline constexpr std::size_t kEngineAbiVersion = 8;  // u32, 1
inline constexpr std::size_t kLinkFlags = 12;        // u32
inline constexpr std::size_t kCapabilities = 16;     // u64
// Single-byte texts, NUL-terminated inside their fields.
inline constexpr std::size_t kIdentification = 24;
inline constexpr std::size_t kIdentificationSize = 32;
inline constexpr std::size_t kImplementation = 56;
inline constexpr std::size_t kImplementationSize = 32;
inline constexpr std::size_t kWebRtcRevision = 88;
inline constexpr std::size_t kWebRtcRevisionSize = 41;
inline constexpr std::size_t kBuildIdentifier = 129;
inline constexpr std::size_t kBuildIdentifierSize = 64;
inline constexpr std::size_t kArtifactSha256 = 193;
inline constexpr std::size_t kArtifactSha256Size = 65;
inline constexpr std::size_t kReserved = 258;  // 14 bytes, not read

inline constexpr std::uint32_t kRecordVersionValue = 1;
inline constexpr std::uint32_t kEngineAbiVersionValue = 1;
inline constexpr std::uint32_t kLinkEngineLinked = 1u << 0;
inline constexpr std::uint32_t kLinkNoEngine = 1u << 1;
inline constexpr std::size_t kWebRtcRevisionLength = 40;
inline constexpr std::size_t kArtifactSha256Length = 64;

// Capability bits; bits 0 and 1 are always set.
inline constexpr std::uint64_t kCapabilityRequired = 0x3;
inline constexpr std::uint64_t kCapabilityAudioReadback = 1u << 1;
inline constexpr std::uint64_t kCapabilityAudioTransitions = 1u << 2;
inline constexpr std::uint64_t kCapabilityNativeCaptureClock = 1u << 3;
inline constexpr std::uint64_t kCapabilityNativeSenderStats = 1u << 4;
inline constexpr std::uint64_t kCapabilityAudioRouteReadback = 1u << 5;
inline constexpr std::uint64_t kCapabilityMute = 1u << 8;
inline constexpr std::uint64_t kCapabilitySingleCall = 1u << 9;
inline constexpr std::uint64_t kCapabilityMultiCall = 1u << 10;
inline constexpr std::uint64_t kCapabilityNativeCaptureLevel = (1u << 11) | (1u << 12);
}  // namespace build_record

// ---- Engine creation parameters (core function 2): the size, all other bytes zero ----

namespace creation_parameters {
inline constexpr std::uint32_t kSize = 72;
}

// ---- Event record (passed to the event callback) ----

namespace event_record {
inline constexpr std::uint32_t kSize = 144;             // shorter records are ignored
inline constexpr std::size_t kSequence = 8;             // u64
inline constexpr std::size_t kTimestampMicros = 16;     // u64, monotonic
inline constexpr std::size_t kKind = 24;                // u32
inline constexpr std::size_t kState = 28;               // u32; gap: number of records dropped
inline constexpr std::size_t kUnavailableReason = 32;   // u32, 0 = none
inline constexpr std::size_t kSourceGeneration = 40;    // u64
inline constexpr std::size_t kTrackGeneration = 48;     // u64
inline constexpr std::size_t kSenderGeneration = 56;    // u64
inline constexpr std::size_t kRouteGeneration = 64;     // u64
inline constexpr std::size_t kOperationId = 72;         // u64
inline constexpr std::size_t kCallHandle = 80;          // u64; coalescing key of capture-level records
inline constexpr std::size_t kCallGeneration = 88;      // u64
inline constexpr std::size_t kSourceId = 96;            // u64
inline constexpr std::size_t kLevelMillionths = 104;    // u64
inline constexpr std::size_t kSampleTimeMicros = 112;   // u64
inline constexpr std::size_t kSampleSequence = 120;     // u64
inline constexpr std::size_t kSampleStartMicros = 128;  // u64
// A gap record clears [kGapClearedFrom, kGapClearedFrom + kGapClearedSize): generations to callGeneration.
inline constexpr std::size_t kGapClearedFrom = 40;
inline constexpr std::size_t kGapClearedSize = 56;

inline constexpr std::uint32_t kKindBackend = 1;
inline constexpr std::uint32_t kKindPeerConnection = 2;
inline constexpr std::uint32_t kKindCapture = 3;
inline constexpr std::uint32_t kKindAdm = 4;
inline constexpr std::uint32_t kKindRoute = 5;
inline constexpr std::uint32_t kKindSender = 6;
inline constexpr std::uint32_t kKindOperation = 7;
inline constexpr std::uint32_t kKindGap = 8;
inline constexpr std::uint32_t kKindCaptureLevel = 9;
inline constexpr std::uint32_t kKindCaptureLevel2 = 10;
}  // namespace event_record

// ---- Session description (inside the call command and completion records) ----

namespace description {
inline constexpr std::uint32_t kSize = 72;
inline constexpr std::size_t kType = 4;               // u32
inline constexpr std::size_t kTextReferenceSize = 8;  // u32, kTextReferenceSizeValue
inline constexpr std::size_t kTextLength = 12;        // u32, bytes
inline constexpr std::size_t kText = 16;              // pointer, null when the length is 0
inline constexpr std::uint32_t kTextReferenceSizeValue = 32;
inline constexpr std::uint32_t kTypeNone = 0;
inline constexpr std::uint32_t kTypeOffer = 1;
inline constexpr std::uint32_t kTypeAnswer = 3;
inline constexpr std::uint32_t kMaxTextLength = 262144;
}  // namespace description

// ---- Call command record (submit of tables 2-4) ----

namespace call_command {
inline constexpr std::uint32_t kSizeV1 = 184;
inline constexpr std::uint32_t kSizeV2 = 328;
inline constexpr std::uint32_t kSizeV3 = 400;
inline constexpr std::size_t kKind = 4;                  // u32, 1-9
inline constexpr std::size_t kPendingId = 8;             // u64
inline constexpr std::size_t kDeadlineMicros = 16;       // i64, engine monotonic clock
inline constexpr std::size_t kCallHandle = 24;           // u64
inline constexpr std::size_t kCallGeneration = 32;       // u64
inline constexpr std::size_t kMuteTarget = 40;           // u32
inline constexpr std::size_t kFirstDescription = 48;     // description, 72 bytes
inline constexpr std::size_t kSecondDescription = 184;   // V2 and V3
inline constexpr std::size_t kHoldTarget = 256;          // u32, V2 and V3
inline constexpr std::size_t kSharedAudioCapture = 328;  // u32, V3

inline constexpr std::uint32_t kCreateOffer = 1;
inline constexpr std::uint32_t kCreateAnswer = 2;
inline constexpr std::uint32_t kCreateReoffer = 3;
inline constexpr std::uint32_t kAnswerRemoteOffer = 4;
inline constexpr std::uint32_t kApplyRemoteDescription = 5;
inline constexpr std::uint32_t kApplyReofferAnswer = 6;
inline constexpr std::uint32_t kRestoreHeldDirection = 7;
inline constexpr std::uint32_t kSetMuted = 8;
inline constexpr std::uint32_t kClose = 9;
}  // namespace call_command

// ---- Call completion record (argument of the completion callback) ----

namespace call_completion {
inline constexpr std::uint32_t kSizeV1 = 224;
inline constexpr std::uint32_t kSizeV2 = 312;             // adds the hold and mute extension
inline constexpr std::uint32_t kSizeV3 = 392;             // adds the shared-capture extension
inline constexpr std::size_t kResultCode = 4;             // u32
inline constexpr std::size_t kPendingId = 8;              // u64
inline constexpr std::size_t kCompletedAtMicros = 16;     // i64, engine monotonic clock
inline constexpr std::size_t kCallHandle = 24;            // u64
inline constexpr std::size_t kCallGeneration = 32;        // i64
inline constexpr std::size_t kSourceRef = 40;             // u64
inline constexpr std::size_t kSenderRef = 48;             // u64
inline constexpr std::size_t kCallClosed = 56;            // u32
inline constexpr std::size_t kMutePreference = 60;        // u32
inline constexpr std::size_t kTrackEnabled = 64;          // u32, tri-state
inline constexpr std::size_t kSenderEncodingActive = 68;  // u32, tri-state
inline constexpr std::size_t kSignalingState = 72;        // u32
inline constexpr std::size_t kIceGatheringState = 76;     // u32
inline constexpr std::size_t kPeerConnectionState = 80;   // u32
inline constexpr std::size_t kRemainingObjects = 84;      // u32
inline constexpr std::size_t kDescription = 88;           // description, 72 bytes
inline constexpr std::size_t kReservedV1 = 160;           // 64 bytes, zero
inline constexpr std::size_t kReservedV1Size = 64;
inline constexpr std::size_t kHeld = 224;                // u32, tri-state
inline constexpr std::size_t kPendingHeld = 228;         // u32, tri-state
inline constexpr std::size_t kUnmuteDeferred = 232;      // u32, tri-state
inline constexpr std::size_t kPreferredDirection = 236;  // u32
inline constexpr std::size_t kCurrentDirection = 240;    // u32
inline constexpr std::size_t kReservedV2Word = 244;      // u32, zero
inline constexpr std::size_t kReservedV2 = 248;          // 64 bytes, zero
inline constexpr std::size_t kReservedV2Size = 64;
inline constexpr std::size_t kSharedCaptureMode = 312;    // u32
inline constexpr std::size_t kSharedCaptureLeases = 316;  // u32, 0-8
inline constexpr std::size_t kSourceGeneration = 320;     // u64
inline constexpr std::size_t kReservedV3 = 328;           // 64 bytes, zero
inline constexpr std::size_t kReservedV3Size = 64;

inline constexpr std::uint32_t kResultSuccess = 0;
inline constexpr std::uint32_t kResultRejected = 1;
inline constexpr std::uint32_t kResultCancelled = 3;
inline constexpr std::uint32_t kResultTimedOut = 4;

// Tri-states: 0 no value, 1 false, 2 true.
inline constexpr std::uint32_t kTriNone = 0;
inline constexpr std::uint32_t kTriFalse = 1;
inline constexpr std::uint32_t kTriTrue = 2;

inline constexpr std::uint32_t kSignalingStable = 1;
inline constexpr std::uint32_t kSignalingHaveLocalOffer = 2;
inline constexpr std::uint32_t kSignalingClosed = 4;
inline constexpr std::uint32_t kIceGatheringNew = 1;
inline constexpr std::uint32_t kIceGatheringGathering = 2;
inline constexpr std::uint32_t kIceGatheringComplete = 3;
inline constexpr std::uint32_t kPeerConnectionNew = 1;
inline constexpr std::uint32_t kPeerConnectionConnecting = 2;
inline constexpr std::uint32_t kPeerConnectionConnected = 3;
inline constexpr std::uint32_t kPeerConnectionDisconnected = 4;
inline constexpr std::uint32_t kPeerConnectionFailed = 5;
inline constexpr std::uint32_t kPeerConnectionClosed = 6;
inline constexpr std::uint32_t kDirectionNone = 0;
inline constexpr std::uint32_t kDirectionSendRecv = 1;
inline constexpr std::uint32_t kDirectionSendOnly = 2;
inline constexpr std::uint32_t kDirectionRecvOnly = 3;
inline constexpr std::uint32_t kDirectionInactive = 4;
inline constexpr std::uint32_t kDirectionStopped = 5;
inline constexpr std::uint32_t kSharedCaptureNone = 0;
inline constexpr std::uint32_t kSharedCapturePerCall = 1;
inline constexpr std::uint32_t kSharedCaptureShared = 2;
}  // namespace call_completion

// ---- Engine state record (core function 4) ----

namespace state_record {
inline constexpr std::uint32_t kSize = 2944;
inline constexpr std::size_t kRecordVersion = 4;               // u32, 1
inline constexpr std::size_t kValidFieldMask = 8;              // u64
inline constexpr std::size_t kSequence = 16;                   // u64
inline constexpr std::size_t kMonotonicMicros = 24;            // i64, engine clock
inline constexpr std::size_t kCaptureState = 32;               // u32
inline constexpr std::size_t kCaptureFidelity = 36;            // u32
inline constexpr std::size_t kCaptureUnavailableReason = 40;   // u32
inline constexpr std::size_t kCaptureSourceRef = 48;           // u64, bit 0
inline constexpr std::size_t kCaptureSourceGeneration = 56;    // u64, bit 1
inline constexpr std::size_t kCapturedSampleFrames = 64;       // u64, bit 2
inline constexpr std::size_t kCaptureSampleRateHz = 72;        // u32, bit 3
inline constexpr std::size_t kCaptureChannelCount = 76;        // u32, bit 4
inline constexpr std::size_t kCaptureLastProgressMicros = 80;  // i64, bit 5
inline constexpr std::size_t kSharedCaptureLeaseCount = 88;    // u32, bit 6
inline constexpr std::size_t kAdmRecordingState = 96;          // u32
inline constexpr std::size_t kAdmPlayoutState = 100;           // u32
inline constexpr std::size_t kAdmFidelity = 104;               // u32
inline constexpr std::size_t kAdmUnavailableReason = 108;      // u32
inline constexpr std::size_t kRouteState = 120;                // u32
inline constexpr std::size_t kRouteFidelity = 124;             // u32
inline constexpr std::size_t kRouteUnavailableReason = 128;    // u32
inline constexpr std::size_t kSelectedDeviceRef = 136;         // u64, bit 7
inline constexpr std::size_t kActiveDeviceRef = 144;           // u64, bit 8
inline constexpr std::size_t kRouteGeneration = 152;           // u64, bit 9
inline constexpr std::size_t kSenderState = 160;               // u32
inline constexpr std::size_t kSenderFidelity = 164;            // u32
inline constexpr std::size_t kSenderUnavailableReason = 168;   // u32
inline constexpr std::size_t kSenderRef = 176;                 // u64, bit 10
inline constexpr std::size_t kSenderGeneration = 184;          // u64, bit 11
inline constexpr std::size_t kTrackRef = 192;                  // u64, bit 12
inline constexpr std::size_t kTrackGeneration = 200;           // u64, bit 13
inline constexpr std::size_t kBoundSourceRef = 208;            // u64, bit 14
inline constexpr std::size_t kBoundSourceGeneration = 216;     // u64, bit 15
inline constexpr std::size_t kPacketsSent = 224;               // u64, bit 16
inline constexpr std::size_t kBytesSent = 232;                 // u64, bit 17
inline constexpr std::size_t kSenderLastProgressMicros = 240;  // i64, bit 19
inline constexpr std::size_t kEncodingActive = 248;            // u32, bit 18
inline constexpr std::size_t kPendingOperationCount = 252;     // u32
inline constexpr std::size_t kPendingOperations = 256;  // kMaxPendingOperations x kPendingOperationSize
inline constexpr std::size_t kMaxPendingOperations = 32;
inline constexpr std::size_t kPendingOperationSize = 80;

inline constexpr std::uint32_t kRecordVersionValue = 1;

// Within one pending operation.
inline constexpr std::size_t kOperationType = 4;               // u32
inline constexpr std::size_t kOperationState = 8;              // u32
inline constexpr std::size_t kOperationId = 16;                // u64
inline constexpr std::size_t kOperationStartMicros = 24;       // i64
inline constexpr std::size_t kOperationDeadlineMicros = 32;    // i64, 0 = none
inline constexpr std::size_t kOperationTargetGeneration = 40;  // u64, 0 = none

// Bits of the valid-field mask.
inline constexpr std::uint64_t kValidCaptureSourceRef = 1ull << 0;
inline constexpr std::uint64_t kValidCaptureSourceGeneration = 1ull << 1;
inline constexpr std::uint64_t kValidCapturedSampleFrames = 1ull << 2;
inline constexpr std::uint64_t kValidCaptureSampleRate = 1ull << 3;
inline constexpr std::uint64_t kValidCaptureChannelCount = 1ull << 4;
inline constexpr std::uint64_t kValidCaptureLastProgress = 1ull << 5;
inline constexpr std::uint64_t kValidSharedCaptureLeaseCount = 1ull << 6;
inline constexpr std::uint64_t kValidSelectedDeviceRef = 1ull << 7;
inline constexpr std::uint64_t kValidActiveDeviceRef = 1ull << 8;
inline constexpr std::uint64_t kValidRouteGeneration = 1ull << 9;
inline constexpr std::uint64_t kValidSenderRef = 1ull << 10;
inline constexpr std::uint64_t kValidSenderGeneration = 1ull << 11;
inline constexpr std::uint64_t kValidTrackRef = 1ull << 12;
inline constexpr std::uint64_t kValidTrackGeneration = 1ull << 13;
inline constexpr std::uint64_t kValidBoundSourceRef = 1ull << 14;
inline constexpr std::uint64_t kValidBoundSourceGeneration = 1ull << 15;
inline constexpr std::uint64_t kValidPacketsSent = 1ull << 16;
inline constexpr std::uint64_t kValidBytesSent = 1ull << 17;
inline constexpr std::uint64_t kValidEncodingActive = 1ull << 18;
inline constexpr std::uint64_t kValidSenderLastProgress = 1ull << 19;
}  // namespace state_record

// ---- Audio state codes (state record and transition events) ----

namespace audio_state {
inline constexpr std::uint32_t kCaptureIdle = 1;
inline constexpr std::uint32_t kCaptureRunning = 3;
inline constexpr std::uint32_t kCaptureStopped = 6;
inline constexpr std::uint32_t kCaptureFailed = 7;
inline constexpr std::uint32_t kRouteIdle = 1;
inline constexpr std::uint32_t kRouteActive = 3;
inline constexpr std::uint32_t kSenderUnbound = 1;
inline constexpr std::uint32_t kSenderActive = 3;
inline constexpr std::uint32_t kSenderInactive = 4;
inline constexpr std::uint32_t kFidelityNativeExact = 1;
inline constexpr std::uint32_t kReasonNativeFailure = 6;
// Capture-level transitions.
inline constexpr std::uint32_t kLevelMeasured = 1;
inline constexpr std::uint32_t kLevelSuppressed = 2;
}  // namespace audio_state

// ---- Microphone test result record ----

namespace microphone_test_record {
inline constexpr std::uint32_t kSize = 152;
inline constexpr std::size_t kGeneration = 8;          // u64
inline constexpr std::size_t kState = 16;              // u32: 1 starting, 2 running, 3 stopped, else failed
inline constexpr std::size_t kPresentFlags = 20;       // u32: bit 0 input, bit 1 processed
inline constexpr std::size_t kInputLevel = 24;         // f64
inline constexpr std::size_t kProcessedLevel = 32;     // f64
inline constexpr std::size_t kInputRateHz = 40;        // u32
inline constexpr std::size_t kProcessedRateHz = 44;    // u32
inline constexpr std::size_t kInputChannels = 48;      // u32
inline constexpr std::size_t kProcessedChannels = 52;  // u32
inline constexpr std::size_t kProfile = 56;            // NUL-terminated text
inline constexpr std::size_t kProfileSize = 32;
inline constexpr std::size_t kError = 88;  // NUL-terminated text, empty when none
inline constexpr std::size_t kErrorSize = 64;

inline constexpr std::uint32_t kStateStarting = 1;
inline constexpr std::uint32_t kStateRunning = 2;
inline constexpr std::uint32_t kStateStopped = 3;
inline constexpr std::uint32_t kPresentInput = 1u << 0;
inline constexpr std::uint32_t kPresentProcessed = 1u << 1;
}  // namespace microphone_test_record

// ---- Microphone recording result record ----

namespace microphone_recording_record {
inline constexpr std::uint32_t kSize = 192;
inline constexpr std::size_t kGeneration = 8;  // u64
inline constexpr std::size_t kState = 16;  // u32: 1 starting, 2 recording, 3 ready, 5 stopped, else failed
inline constexpr std::size_t kDurationMillis = 20;  // u32
inline constexpr std::size_t kRateHz = 24;          // u32, 0 = none
inline constexpr std::size_t kChannels = 28;        // u32, 0 = none
inline constexpr std::size_t kWavSize = 32;         // u32, set by finish when the buffer is too small
inline constexpr std::size_t kError = 36;  // u32: 0 none, 1 format changed, 2 invalid samples, 3 time-out
inline constexpr std::size_t kPresentFlags = 60;    // u32: bit 0 input, bit 1 processed level
inline constexpr std::size_t kInputLevel = 64;      // f64
inline constexpr std::size_t kProcessedLevel = 72;  // f64
inline constexpr std::size_t kInputRateHz = 80;     // u32
inline constexpr std::size_t kInputChannels = 88;   // u32
inline constexpr std::size_t kProfile = 96;         // NUL-terminated text
inline constexpr std::size_t kProfileSize = 96;

inline constexpr std::uint32_t kStateStarting = 1;
inline constexpr std::uint32_t kStateRecording = 2;
inline constexpr std::uint32_t kStateReady = 3;
inline constexpr std::uint32_t kStateStopped = 5;
inline constexpr std::uint32_t kErrorNone = 0;
inline constexpr std::uint32_t kErrorFormatChanged = 1;
inline constexpr std::uint32_t kErrorInvalidSamples = 2;
inline constexpr std::uint32_t kErrorCaptureTimeout = 3;
inline constexpr std::uint32_t kPresentInput = 1u << 0;
inline constexpr std::uint32_t kPresentProcessed = 1u << 1;
// A finished WAV file: a 44-byte header and at most 960,000 bytes of samples.
inline constexpr std::uint32_t kWavHeaderSize = 44;
inline constexpr std::uint32_t kMaxWavSize = 960044;
}  // namespace microphone_recording_record

}  // namespace vexo_webrtc_native::abi
