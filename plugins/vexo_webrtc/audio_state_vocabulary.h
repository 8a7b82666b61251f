#pragma once

// The names that the engine's state codes carry when they leave the plugin, in transition events,
// call receipts and audio snapshots, with the rules for the numbers and object references beside
// them. Each vocabulary is one table, the names of codes 1, 2, ... in order, and its name function is
// total: a code the table does not list (0 included) gets the vocabulary's fallback, so an engine
// newer than the plugin never makes a reply fail. Only the unavailable reason has no name for 0: it
// means "none" and travels as null.
//
//     kCaptureState.name(3);          // "running"
//     kSenderState.name(0);           // "unavailable"
//     kUnavailableReason.name(0);     // null
//     sourceReference(7);             // "source-7" (events and receipts); snapshotReference(7): "7"

#include <QString>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/value/value.h"

namespace vexo_webrtc {

struct Vocabulary {
    std::span<const std::string_view> names;  // names[i] is the name of code i + 1
    std::string_view fallback;                // the name of every other code
    bool zeroIsNone = false;                  // code 0 names nothing: null

    // The name of code (a string), or null for code 0 of a vocabulary where 0 is none.
    vexo::value::Value name(std::uint32_t code) const;
};

namespace vocabulary_tables {
inline constexpr std::string_view backendAvailability[] = {"available", "unavailable"};
inline constexpr std::string_view peerConnectionState[] = {"new",          "connecting", "connected",
                                                           "disconnected", "failed",     "closed"};
inline constexpr std::string_view captureState[] = {"idle",     "starting", "running", "stalled",
                                                    "stopping", "stopped",  "failed",  "closed"};
inline constexpr std::string_view routeState[] = {"idle",     "selecting", "active",
                                                  "changing", "failed",    "closed"};
inline constexpr std::string_view senderState[] = {"unbound", "binding", "active", "inactive",
                                                   "stalled", "failed",  "closed"};
inline constexpr std::string_view operationState[] = {"pending",   "succeeded", "failed",
                                                      "cancelled", "timedOut",  "stale"};
inline constexpr std::string_view operationType[] = {"acquireCapture", "releaseCapture", "createTrack",
                                                     "bindSender",     "setEncoding",    "replaceSource",
                                                     "switchRoute",    "close"};
inline constexpr std::string_view deviceState[] = {"stopped",  "starting", "running",
                                                   "stopping", "failed",   "closed"};
inline constexpr std::string_view fidelity[] = {"nativeExact", "selectorExact", "standardStats", "estimated"};
inline constexpr std::string_view unavailableReason[] = {"nativeEngineNotLinked", "unsupportedPlatform",
                                                         "notInitialized",        "notReady",
                                                         "staleGeneration",       "nativeFailure"};
inline constexpr std::string_view captureLevelState[] = {"measured", "suppressed"};
}  // namespace vocabulary_tables

inline constexpr Vocabulary kBackendAvailability{vocabulary_tables::backendAvailability, "unknown"};
inline constexpr Vocabulary kPeerConnectionState{vocabulary_tables::peerConnectionState, "unknown"};
inline constexpr Vocabulary kCaptureState{vocabulary_tables::captureState, "unavailable"};
inline constexpr Vocabulary kRouteState{vocabulary_tables::routeState, "unavailable"};
inline constexpr Vocabulary kSenderState{vocabulary_tables::senderState, "unavailable"};
inline constexpr Vocabulary kOperationState{vocabulary_tables::operationState, "unknown"};
inline constexpr Vocabulary kOperationType{vocabulary_tables::operationType, "unknown"};
// The audio device's recording and playout.
inline constexpr Vocabulary kDeviceState{vocabulary_tables::deviceState, "unavailable"};
// How exactly a snapshot value was measured.
inline constexpr Vocabulary kFidelity{vocabulary_tables::fidelity, "unavailable"};
inline constexpr Vocabulary kUnavailableReason{vocabulary_tables::unavailableReason, "nativeEngineNotLinked",
                                               /*zeroIsNone=*/true};
// The state of a capture-level transition event.
inline constexpr Vocabulary kCaptureLevelState{vocabulary_tables::captureLevelState, "unavailable"};

// An unsigned 64-bit number of the engine: the integer when it fits a signed 64-bit one, else null.
// A signed field read through it is null when negative.
vexo::value::Value optionalNumber(std::uint64_t value);
// A generation in a transition event, where 0 means "none": null also for 0.
vexo::value::Value eventGeneration(std::uint64_t value);

// Native object numbers as call receipts and transition events write them ("source-7", "sender-7"),
// and as audio snapshots write them ("7").
QString sourceReference(std::uint64_t number);
QString senderReference(std::uint64_t number);
QString snapshotReference(std::uint64_t number);

// The sections of an audio snapshot while no engine can report: every state and fidelity
// "unavailable", the reason "nativeEngineNotLinked", every other key null. Their keys, in order, are
// those of the live sections.
vexo::value::Value unavailableDeviceRecord();
vexo::value::Value unavailableCaptureRecord();
vexo::value::Value unavailableRouteRecord();
vexo::value::Value unavailableSenderRecord();

}  // namespace vexo_webrtc
