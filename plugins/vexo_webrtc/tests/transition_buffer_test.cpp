#include "plugins/vexo_webrtc/transition_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "native/vexo_webrtc_native/abi/byte_io.h"
#include "plugins/vexo_webrtc/testing/scripted_native_engine.h"
#include "plugins/vexo_webrtc/transition_event.h"
#include "testing/support/qt_printers.h"

namespace vexo_webrtc {
namespace {

using testing::ScriptedEventRecord;
using vexo::value::Value;
namespace abi = vexo_webrtc_native::abi;

constexpr std::uint64_t kTooBig = std::uint64_t{1} << 63;

EngineTransitionRecord recordOf(const ScriptedEventRecord &scripted) {
    const std::vector<unsigned char> bytes = scripted.bytes();
    EngineTransitionRecord record;
    std::memcpy(record.data(), bytes.data(), record.size());
    return record;
}

EngineTransitionRecord peer(std::uint64_t sequence, std::uint64_t callHandle = 0) {
    return recordOf({.sequence = sequence,
                     .timestampMicros = 1000 + sequence,
                     .kind = 2,
                     .state = 3,
                     .unavailableReason = 4,
                     .sourceGeneration = 11,
                     .trackGeneration = 12,
                     .senderGeneration = 13,
                     .routeGeneration = 14,
                     .operationId = 15,
                     .callHandle = callHandle,
                     .callGeneration = 16,
                     .sourceId = 17});
}

EngineTransitionRecord level(std::uint64_t sequence, std::uint64_t callHandle, std::uint64_t millionths = 0,
                             std::uint32_t kind = 9) {
    return recordOf({.sequence = sequence,
                     .kind = kind,
                     .state = 1,
                     .callHandle = callHandle,
                     .levelMillionths = millionths});
}

std::uint64_t sequenceOf(const BufferedTransition &buffered) {
    return abi::loadU64(buffered.record, abi::event_record::kSequence).value_or(0);
}

// Everything the buffer hands out, in order.
std::vector<BufferedTransition> drain(TransitionBuffer &buffer) {
    std::vector<BufferedTransition> out;
    while (auto next = buffer.Pop()) out.push_back(*next);
    return out;
}

TEST(TransitionBuffer, AFullRingDropsTheOldestIntoOneGapRecordThatComesFirst) {
    TransitionBuffer buffer;
    for (std::uint64_t sequence = 1; sequence <= 200; ++sequence)
        (void)buffer.Push(peer(sequence), 100 + sequence);
    const std::vector<BufferedTransition> out = drain(buffer);
    ASSERT_EQ(out.size(), 129u);

    // The gap is the last dropped record (72) turned into a count with its call and generations gone.
    const BufferedTransition &gap = out[0];
    EngineTransitionRecord expected = peer(72);
    (void)abi::storeU32(expected, abi::event_record::kKind, abi::event_record::kKindGap);
    (void)abi::storeU32(expected, abi::event_record::kState, 72);
    std::memset(expected.data() + 40, 0, 56);
    EXPECT_EQ(gap.record, expected);
    EXPECT_EQ(gap.token, 172u);
    for (std::size_t i = 1; i < out.size(); ++i) {
        EXPECT_EQ(sequenceOf(out[i]), 72 + i);
        EXPECT_EQ(out[i].token, 172 + i);
        EXPECT_EQ(out[i].record, peer(72 + i));
    }
}

TEST(TransitionBuffer, AGapIsCountedAgainFromOneOnceItWasTaken) {
    TransitionBuffer buffer;
    for (std::uint64_t sequence = 1; sequence <= 130; ++sequence) (void)buffer.Push(peer(sequence), 1);
    auto gap = buffer.Pop();
    ASSERT_TRUE(gap);
    EXPECT_EQ(abi::loadU32(gap->record, abi::event_record::kState), 2u);
    (void)buffer.Push(peer(131), 1);  // the ring is full again: 3 goes
    gap = buffer.Pop();
    ASSERT_TRUE(gap);
    EXPECT_EQ(abi::loadU32(gap->record, abi::event_record::kKind), abi::event_record::kKindGap);
    EXPECT_EQ(abi::loadU32(gap->record, abi::event_record::kState), 1u);
    EXPECT_EQ(sequenceOf(*gap), 3u);
    EXPECT_EQ(sequenceOf(*buffer.Pop()), 4u);
}

TEST(TransitionBuffer, CaptureLevelsKeepOnlyTheNewestPerCallAndComeAfterTheRing) {
    TransitionBuffer buffer;
    (void)buffer.Push(level(5, 77, 100), 1);
    (void)buffer.Push(peer(6), 1);
    (void)buffer.Push(level(7, 77, 200, 10), 2);  // kind 10 shares the call's slot
    const std::vector<BufferedTransition> out = drain(buffer);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(sequenceOf(out[0]), 6u);
    EXPECT_EQ(out[1].record, level(7, 77, 200, 10));
    EXPECT_EQ(out[1].token, 2u);
}

TEST(TransitionBuffer, ANinthCallReplacesTheLevelWithTheSmallestSequence) {
    TransitionBuffer buffer;
    const std::uint64_t sequences[] = {50, 40, 60, 20, 70, 20, 80, 90};  // two share the smallest
    for (std::uint64_t i = 0; i < 8; ++i) (void)buffer.Push(level(sequences[i], 100 + i), 1);
    (void)buffer.Push(level(95, 200), 1);
    std::vector<std::uint64_t> handles;
    for (const BufferedTransition &buffered : drain(buffer)) {
        handles.push_back(abi::loadU64(buffered.record, abi::event_record::kCallHandle).value_or(0));
    }
    // The call at index 3 gave way (the lower index of the tie); the others come by sequence.
    EXPECT_EQ(handles, (std::vector<std::uint64_t>{105, 101, 100, 102, 104, 106, 107, 200}));
}

TEST(TransitionBuffer, ALevelWithoutACallTakesASlotButIsNeverHandedOut) {
    TransitionBuffer buffer;
    (void)buffer.Push(level(1, 0), 1);
    EXPECT_FALSE(buffer.Pop());
    EXPECT_FALSE(buffer.FinishDelivery());
    // With every slot taken it pushes out the oldest call's level.
    for (std::uint64_t i = 0; i < 8; ++i) (void)buffer.Push(level(10 + i, 100 + i), 1);
    (void)buffer.Push(level(30, 0), 1);
    EXPECT_EQ(drain(buffer).size(), 7u);
}

TEST(TransitionBuffer, OnlyTheFirstPushAfterADeliveryAsksForAWake) {
    TransitionBuffer buffer;
    EXPECT_TRUE(buffer.Push(peer(1), 1));
    EXPECT_FALSE(buffer.Push(peer(2), 1));
    EXPECT_FALSE(buffer.Push(level(3, 7), 1));
    (void)buffer.Pop();
    EXPECT_TRUE(buffer.FinishDelivery());  // records left: the wake stays outstanding
    EXPECT_FALSE(buffer.Push(peer(4), 1));
    (void)drain(buffer);
    EXPECT_FALSE(buffer.FinishDelivery());
    EXPECT_TRUE(buffer.Push(peer(5), 1));
    EXPECT_FALSE(buffer.Push(peer(6), 1));

    buffer.ClearWakePending();  // the wake could not be posted
    EXPECT_TRUE(buffer.Push(peer(7), 1));
    buffer.Clear();
    EXPECT_FALSE(buffer.Pop());
    EXPECT_TRUE(buffer.Push(peer(8), 1));
}

TEST(TransitionBuffer, ClearForgetsTheRingTheGapAndTheLevels) {
    TransitionBuffer buffer;
    for (std::uint64_t sequence = 1; sequence <= 130; ++sequence) (void)buffer.Push(peer(sequence), 1);
    (void)buffer.Push(level(200, 7), 1);
    buffer.Clear();
    EXPECT_FALSE(buffer.Pop());
    EXPECT_FALSE(buffer.FinishDelivery());
    (void)buffer.Push(peer(300), 2);
    const auto out = drain(buffer);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(sequenceOf(out[0]), 300u);
}

// ---- the event map ----

constexpr std::int64_t kNow = 5'000'000;
constexpr std::int64_t kWallClock = 1'704'067'200'000'000;

Value eventOf(const ScriptedEventRecord &scripted, std::optional<std::string> callRef = {}) {
    return transitionEvent(recordOf(scripted), callRef, kNow, kWallClock);
}

TEST(TransitionEvent, APeerConnectionRecordBecomesTheWholeMap) {
    EXPECT_EQ(eventOf({.sequence = 9,
                       .timestampMicros = 4'000'000,
                       .kind = 2,
                       .state = 3,
                       .unavailableReason = 4,
                       .sourceGeneration = 11,
                       .trackGeneration = 12,
                       .senderGeneration = 13,
                       .routeGeneration = 14,
                       .operationId = 42,
                       .callHandle = 77,
                       .callGeneration = 5,
                       .sourceId = 3,
                       .levelMillionths = 250'000},
                      "call-a"),
              Value::map({{"schemaVersion", 1},
                          {"sequence", 9},
                          {"monotonicTimestampMicros", 4'000'000},
                          {"kind", "peerConnection"},
                          {"state", "connected"},
                          {"unavailableReason", "notReady"},
                          {"sourceGeneration", 11},
                          {"trackGeneration", 12},
                          {"senderGeneration", 13},
                          {"routeGeneration", 14},
                          {"operationId", "42"},
                          {"callRef", "call-a"},
                          {"callGeneration", 5}}));
}

TEST(TransitionEvent, ACaptureLevelAddsItsSampleKeys) {
    EXPECT_EQ(eventOf({.sequence = 9,
                       .timestampMicros = 4'000'000,
                       .kind = 10,
                       .state = 2,
                       .callHandle = 77,
                       .callGeneration = 5,
                       .sourceId = 3,
                       .levelMillionths = 250'000,
                       .sampleTimeMicros = 4'900'000,
                       .sampleSequence = 31,
                       .sampleStartMicros = 4'880'000}),
              Value::map({{"schemaVersion", 1},
                          {"sequence", 9},
                          {"monotonicTimestampMicros", 4'000'000},
                          {"kind", "captureLevel"},
                          {"state", "suppressed"},
                          {"unavailableReason", Value()},
                          {"sourceGeneration", Value()},
                          {"trackGeneration", Value()},
                          {"senderGeneration", Value()},
                          {"routeGeneration", Value()},
                          {"operationId", Value()},
                          {"callRef", Value()},
                          {"callGeneration", 5},
                          {"sourceRef", "source-3"},
                          {"captureLevel", 0.25},
                          {"sampleTimeMicros", 4'900'000},
                          {"sampleSequence", 31},
                          {"sampleStartMicros", 4'880'000},
                          {"sampleAgeMicros", 100'000},
                          {"deliveryTimeUnixMicros", kWallClock}}));
}

TEST(TransitionEvent, EachKeyFollowsItsRule) {
    struct Case {
        const char *what;
        ScriptedEventRecord record;
        const char *key;
        Value expected;
    };
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    for (const Case &c : std::initializer_list<Case>{
             {"sequence 2^63", {.sequence = kTooBig, .kind = 2}, "sequence", Value()},
             {"sequence 2^63-1",
              {.sequence = kTooBig - 1, .kind = 2},
              "sequence",
              qint64{0x7FFFFFFFFFFFFFFF}},
             {"timestamp 2^64-1", {.timestampMicros = max, .kind = 2}, "monotonicTimestampMicros", Value()},
             {"generation 0", {.kind = 6, .senderGeneration = 0}, "senderGeneration", Value()},
             {"generation 2^63", {.kind = 6, .routeGeneration = kTooBig}, "routeGeneration", Value()},
             {"call generation 2^63", {.kind = 2, .callGeneration = kTooBig}, "callGeneration", Value()},
             {"operation 0", {.kind = 7, .operationId = 0}, "operationId", Value()},
             {"operation 2^64-1", {.kind = 7, .operationId = max}, "operationId", "18446744073709551615"},
             {"reason 0", {.kind = 1, .unavailableReason = 0}, "unavailableReason", Value()},
             {"reason 9", {.kind = 1, .unavailableReason = 9}, "unavailableReason", "nativeEngineNotLinked"},
             {"backend 2", {.kind = 1, .state = 2}, "state", "unavailable"},
             {"capture 3", {.kind = 3, .state = 3}, "state", "running"},
             {"capture 0", {.kind = 3, .state = 0}, "state", "unavailable"},
             {"adm 3", {.kind = 4, .state = 3}, "state", "unknown"},
             {"adm kind", {.kind = 4}, "kind", "adm"},
             {"route 1", {.kind = 5, .state = 1}, "state", "idle"},
             {"sender 1", {.kind = 6, .state = 1}, "state", "unbound"},
             {"operation 5", {.kind = 7, .state = 5}, "state", "timedOut"},
             {"gap", {.kind = 8, .state = 12}, "state", "overflow"},
             {"level 1", {.kind = 9, .state = 1}, "state", "measured"},
             {"level 3", {.kind = 9, .state = 3}, "state", "unavailable"},
             {"kind 0", {.kind = 0, .state = 1}, "kind", "unknown"},
             {"kind 11", {.kind = 11, .state = 1}, "state", "unknown"},
             {"source 2^64-1", {.kind = 9, .sourceId = max}, "sourceRef", "source-18446744073709551615"},
             {"level 1.5", {.kind = 9, .levelMillionths = 1'500'000}, "captureLevel", 1.5},
             {"sample now", {.kind = 9, .sampleTimeMicros = kNow}, "sampleAgeMicros", 0},
             {"sample after now", {.kind = 9, .sampleTimeMicros = kNow + 1}, "sampleAgeMicros", Value()},
             {"sample 2^63", {.kind = 9, .sampleTimeMicros = kTooBig}, "sampleTimeMicros", Value()},
             {"sample age 2^63", {.kind = 9, .sampleTimeMicros = kTooBig}, "sampleAgeMicros", Value()},
             {"sample sequence 2^63", {.kind = 10, .sampleSequence = kTooBig}, "sampleSequence", Value()},
             {"sample start 2^64-1", {.kind = 10, .sampleStartMicros = max}, "sampleStartMicros", Value()},
         }) {
        const Value event = eventOf(c.record);
        const Value *value = event.find(QString::fromLatin1(c.key));
        ASSERT_NE(value, nullptr) << c.what;
        EXPECT_EQ(*value, c.expected) << c.what;
    }
}

TEST(TransitionEvent, OnlyCaptureLevelsCarrySampleKeys) {
    for (std::uint32_t kind : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 11u}) {
        const Value event = eventOf({.kind = kind, .sourceId = 3, .sampleTimeMicros = 1});
        EXPECT_EQ(event.find(QStringLiteral("sourceRef")), nullptr) << kind;
        EXPECT_EQ(event.find(QStringLiteral("deliveryTimeUnixMicros")), nullptr) << kind;
        EXPECT_EQ(event.asMap().size(), 13u) << kind;
    }
}

TEST(TransitionEvent, TheCallIsTheLiveOneUnderThatHandleAndGeneration) {
    const std::map<std::string, CallEntry> calls{
        {"closed", CallEntry{.nativeCallHandle = 77, .callGeneration = 5, .closed = true}},
        {"live", CallEntry{.nativeCallHandle = 77, .callGeneration = 6}},
        {"other", CallEntry{.nativeCallHandle = 78, .callGeneration = 5}},
        {"creating", CallEntry{}},
    };
    struct Case {
        std::uint64_t handle;
        std::uint64_t generation;
        std::optional<std::string> callRef;
    };
    for (const Case &c : std::initializer_list<Case>{
             {77, 6, "live"}, {78, 5, "other"}, {77, 5, {}}, {77, 7, {}}, {79, 6, {}}, {0, 0, {}}}) {
        EXPECT_EQ(liveCallReference(calls, c.handle, c.generation), c.callRef)
            << c.handle << "/" << c.generation;
    }
}

TEST(TransitionEvent, TheSynthesizedBackendEventHasNoCallGeneration) {
    EXPECT_EQ(synthesizedBackendEvent(1, kNow, false, false),
              Value::map({{"schemaVersion", 1},
                          {"sequence", 1},
                          {"monotonicTimestampMicros", kNow},
                          {"kind", "backend"},
                          {"state", "unavailable"},
                          {"unavailableReason", "nativeEngineNotLinked"},
                          {"sourceGeneration", Value()},
                          {"trackGeneration", Value()},
                          {"senderGeneration", Value()},
                          {"routeGeneration", Value()},
                          {"operationId", Value()},
                          {"callRef", Value()}}));
    EXPECT_EQ(*synthesizedBackendEvent(2, kNow, false, true).find(QStringLiteral("unavailableReason")),
              Value("nativeFailure"));
    const Value available = synthesizedBackendEvent(3, kNow, true, true);
    EXPECT_EQ(*available.find(QStringLiteral("state")), Value("available"));
    EXPECT_EQ(*available.find(QStringLiteral("unavailableReason")), Value());
}

}  // namespace
}  // namespace vexo_webrtc
