#include "plugins/vexo_webrtc/audio_state_vocabulary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "testing/support/qt_printers.h"

namespace vexo_webrtc {
namespace {

using vexo::value::Value;

constexpr std::uint64_t kTwoTo63 = std::uint64_t{1} << 63;
constexpr std::uint64_t kMaxSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

TEST(AudioStateVocabulary, EveryCodeHasANameAndCodesOutsideATableGetItsFallback) {
    struct Case {
        const char *vocabulary;
        const Vocabulary &table;
        std::uint32_t code;
        Value name;
    };
    const Case cases[] = {
        {"backend", kBackendAvailability, 0, "unknown"},
        {"backend", kBackendAvailability, 2, "unavailable"},
        {"backend", kBackendAvailability, 3, "unknown"},
        {"peer connection", kPeerConnectionState, 0, "unknown"},
        {"peer connection", kPeerConnectionState, 6, "closed"},
        {"peer connection", kPeerConnectionState, 7, "unknown"},
        {"capture", kCaptureState, 0, "unavailable"},
        {"capture", kCaptureState, 1, "idle"},
        {"capture", kCaptureState, 8, "closed"},
        {"capture", kCaptureState, 9, "unavailable"},
        {"route", kRouteState, 0, "unavailable"},
        {"route", kRouteState, 1, "idle"},
        {"route", kRouteState, 6, "closed"},
        {"route", kRouteState, 7, "unavailable"},
        {"sender", kSenderState, 0, "unavailable"},
        {"sender", kSenderState, 1, "unbound"},
        {"sender", kSenderState, 7, "closed"},
        {"sender", kSenderState, 8, "unavailable"},
        {"operation state", kOperationState, 0, "unknown"},
        {"operation state", kOperationState, 6, "stale"},
        {"operation state", kOperationState, 7, "unknown"},
        {"operation type", kOperationType, 0, "unknown"},
        {"operation type", kOperationType, 8, "close"},
        {"operation type", kOperationType, 9, "unknown"},
        {"recording and playout", kDeviceState, 0, "unavailable"},
        {"recording and playout", kDeviceState, 1, "stopped"},
        {"recording and playout", kDeviceState, 6, "closed"},
        {"recording and playout", kDeviceState, 7, "unavailable"},
        {"fidelity", kFidelity, 0, "unavailable"},
        {"fidelity", kFidelity, 4, "estimated"},
        {"fidelity", kFidelity, 5, "unavailable"},
        {"unavailable reason", kUnavailableReason, 0, Value()},
        {"unavailable reason", kUnavailableReason, 1, "nativeEngineNotLinked"},
        {"unavailable reason", kUnavailableReason, 6, "nativeFailure"},
        {"unavailable reason", kUnavailableReason, 7, "nativeEngineNotLinked"},
        {"unavailable reason", kUnavailableReason, 0xFFFFFFFF, "nativeEngineNotLinked"},
        {"capture level", kCaptureLevelState, 0, "unavailable"},
        {"capture level", kCaptureLevelState, 1, "measured"},
        {"capture level", kCaptureLevelState, 2, "suppressed"},
        {"capture level", kCaptureLevelState, 3, "unavailable"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.vocabulary) + " " + std::to_string(c.code));
        EXPECT_EQ(c.table.name(c.code), c.name);
    }
}

TEST(AudioStateVocabulary, NumbersThatDoNotFitASigned64BitIntegerAreNullAndEventGenerationsAlsoAt0) {
    struct Case {
        std::uint64_t value;
        Value number;
        Value generation;
    };
    const Case cases[] = {
        {0, 0, Value()},
        {1, 1, 1},
        {kMaxSigned, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
        {kTwoTo63, Value(), Value()},
        {std::numeric_limits<std::uint64_t>::max(), Value(), Value()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(optionalNumber(c.value), c.number);
        EXPECT_EQ(eventGeneration(c.value), c.generation);
    }
}

TEST(AudioStateVocabulary, ReferencesArePrefixedInEventsAndReceiptsAndPlainInSnapshots) {
    EXPECT_EQ(sourceReference(7), "source-7");
    EXPECT_EQ(senderReference(7), "sender-7");
    EXPECT_EQ(snapshotReference(7), "7");
    // A reference is a name, not a number: all 64 bits of it, never a negative text.
    EXPECT_EQ(sourceReference(std::numeric_limits<std::uint64_t>::max()), "source-18446744073709551615");
    EXPECT_EQ(snapshotReference(kTwoTo63), "9223372036854775808");
}

}  // namespace
}  // namespace vexo_webrtc
