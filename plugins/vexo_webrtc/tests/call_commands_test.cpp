#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "plugins/vexo_webrtc/testing/plugin_harness.h"
#include "testing/support/qt_printers.h"

namespace vexo_webrtc {
namespace {

using testing::PluginHarness;
using testing::ScriptedStateRecord;
using testing::SubmittedCallCommand;
using vexo::value::MethodReply;
using vexo::value::Value;
using Reply = vexo::async::Future<std::optional<QByteArray>>;

constexpr char kPostcondition[] = "Native call command did not reach its postcondition.";
constexpr char kUnknownCall[] = "Unknown, stale, busy or closed call.";
constexpr char kNoRoom[] = "Duplicate call reference or call capacity reached.";
constexpr char kBadDescription[] = "Expected a bounded offer/answer description.";

// A call command's arguments: the envelope, then the given entries.
Value command(std::vector<std::pair<QString, Value>> entries, qint64 timeoutMicros = 10'000'000) {
    std::vector<std::pair<QString, Value>> all;
    const Value envelope = PluginHarness::envelope(7, timeoutMicros);
    for (const auto &[key, value] : envelope.asMap()) all.emplace_back(key, value);
    for (auto &entry : entries) all.push_back(std::move(entry));
    return Value::map(std::move(all));
}

Value description(const char *type, const std::string &sdp) {
    return Value::map({{"type", type}, {"sdp", QString::fromStdString(sdp)}});
}

Value createOffer(const char *callRef, bool shared = false) {
    return command({{"callRef", callRef}, {"sharedAudioCapture", shared}, {"held", false}});
}

Value setMuted(const char *callRef, Value generation, bool muted = true, qint64 timeoutMicros = 10'000'000) {
    return command(
        {{"callRef", callRef}, {"expectedCallGeneration", std::move(generation)}, {"muted", muted}},
        timeoutMicros);
}

void expectError(const MethodReply &reply, const char *code, const char *message) {
    EXPECT_EQ(reply.kind(), MethodReply::Kind::error);
    EXPECT_EQ(reply.error().code, QString::fromLatin1(code));
    EXPECT_EQ(reply.error().message, QString::fromLatin1(message));
    EXPECT_TRUE(reply.error().details.isNull());
}

// A call that a completed creation would have left: generation, handle and not busy.
CallEntry establishedCall(std::int64_t generation = 5, std::uint64_t handle = 77) {
    return CallEntry{.nativeCallHandle = handle, .callGeneration = generation};
}

// Expected records are written here with their literal offsets, little-endian.
struct Bytes {
    explicit Bytes(std::size_t size) : bytes(size, 0) {}
    Bytes &u32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
        return *this;
    }
    Bytes &u64(std::size_t at, std::uint64_t value) {
        for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
        return *this;
    }
    // A description: 72, type, 32, length (the pointer is checked apart).
    Bytes &description(std::size_t at, std::uint32_t type, std::uint32_t length) {
        return u32(at, 72).u32(at + 4, type).u32(at + 8, 32).u32(at + 12, length);
    }
    std::vector<unsigned char> bytes;
};

std::uint64_t pointerAt(const std::vector<unsigned char> &record, std::size_t at) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(record[at + i]) << (8 * i);
    return value;
}

// The record with its text pointers (first description at 48, second at 184) zeroed, after checking
// that each is set exactly when its text has a length.
std::vector<unsigned char> withoutPointers(std::vector<unsigned char> record) {
    for (const std::size_t at : {std::size_t{48}, std::size_t{184}}) {
        if (record.size() < at + 72) continue;
        const bool hasText = record[at + 12] != 0 || record[at + 13] != 0 || record[at + 14] != 0;
        EXPECT_EQ(pointerAt(record, at + 16) != 0, hasText) << "description at " << at;
        for (std::size_t i = at + 16; i < at + 24; ++i) record[i] = 0;
    }
    return record;
}

// Waits until the engine holds that many accepted commands.
bool engineHolds(PluginHarness &h, std::size_t count) {
    return h.runUntil([&] { return h.engine->heldCallCommands() == count; });
}

TEST(CallCommands, RefusesABadCommandAtOnceAndSubmitsNothing) {
    struct Case {
        const char *name;
        const char *method;
        Value arguments;
        const char *code;
        const char *message;
    };
    const std::string ref1025(1025, 'r');
    const QString twoByteRef(513, QChar(0xE9));  // 1026 UTF-8 bytes in 513 characters
    const std::string sdp262145(262'145, 's');
    const QString twoByteSdp(131'073, QChar(0xE9));  // 262,146 bytes
    const Value offer = description("offer", "v=0");
    const std::vector<Case> cases = {
        {"callRef of 1025 bytes", "call.v1.createOffer",
         command(
             {{"callRef", QString::fromStdString(ref1025)}, {"sharedAudioCapture", false}, {"held", false}}),
         "invalid_argument", "Invalid call reference."},
        {"callRef of 1026 bytes in 513 characters", "call.v1.createOffer",
         command({{"callRef", twoByteRef}, {"sharedAudioCapture", false}, {"held", false}}),
         "invalid_argument", "Invalid call reference."},
        {"empty callRef", "call.v1.createOffer", createOffer(""), "invalid_argument",
         "Invalid call reference."},
        {"callRef of blanks", "call.v1.createOffer", createOffer(" \t\r\n "), "invalid_argument",
         "Invalid call reference."},
        {"callRef with a NUL", "call.v1.createOffer",
         command({{"callRef", QString::fromUtf8("a\0b", 3)}, {"sharedAudioCapture", false}, {"held", false}}),
         "invalid_argument", "Invalid call reference."},
        {"callRef missing", "call.v1.close", command({{"expectedCallGeneration", 1}}), "invalid_argument",
         "Invalid call reference."},
        {"callRef a number", "call.v1.close", command({{"callRef", 12}, {"expectedCallGeneration", 1}}),
         "invalid_argument", "Invalid call reference."},
        {"unknown method, bad callRef", "call.v1.bogus", command({{"callRef", ""}}), "invalid_argument",
         "Invalid call reference."},
        {"unknown method", "call.v1.bogus", command({{"callRef", "c1"}}), "unsupported",
         "Unknown call command."},
        {"method names match exactly", "call.v1.setmuted", setMuted("c1", 1), "unsupported",
         "Unknown call command."},
        {"createOffer without held", "call.v1.createOffer",
         command({{"callRef", "c1"}, {"sharedAudioCapture", false}}), "unsupported",
         "Initial hold is not implemented."},
        {"createOffer held", "call.v1.createOffer",
         command({{"callRef", "c1"}, {"sharedAudioCapture", false}, {"held", true}}), "unsupported",
         "Initial hold is not implemented."},
        {"createOffer held as text", "call.v1.createOffer",
         command({{"callRef", "c1"}, {"sharedAudioCapture", false}, {"held", "false"}}), "unsupported",
         "Initial hold is not implemented."},
        {"shared capture is read before held", "call.v1.createOffer", command({{"callRef", "c1"}}),
         "invalid_argument", "Expected a boolean shared capture mode."},
        {"createAnswer without shared capture", "call.v1.createAnswer",
         command({{"callRef", "c1"}, {"remoteDescription", offer}}), "invalid_argument",
         "Expected a boolean shared capture mode."},
        {"createAnswer shared capture as a number", "call.v1.createAnswer",
         command({{"callRef", "c1"}, {"sharedAudioCapture", 1}, {"remoteDescription", offer}}),
         "invalid_argument", "Expected a boolean shared capture mode."},
        {"createReoffer without held", "call.v1.createReoffer",
         command({{"callRef", "c1"}, {"expectedCallGeneration", 1}}), "invalid_argument",
         "Expected a boolean hold target."},
        {"restoreHeldDirection held as text", "call.v1.restoreHeldDirection",
         command({{"callRef", "c1"}, {"expectedCallGeneration", 1}, {"held", "true"}}), "invalid_argument",
         "Expected a boolean hold target."},
        {"setMuted without muted", "call.v1.setMuted",
         command({{"callRef", "c1"}, {"expectedCallGeneration", 1}}), "invalid_argument",
         "Expected a boolean mute preference."},
        {"SDP of 262,145 bytes", "call.v1.createAnswer",
         command({{"callRef", "c1"},
                  {"sharedAudioCapture", false},
                  {"remoteDescription", description("offer", sdp262145)}}),
         "invalid_argument", kBadDescription},
        {"SDP of 262,146 bytes in 131,073 characters", "call.v1.createAnswer",
         command({{"callRef", "c1"},
                  {"sharedAudioCapture", false},
                  {"remoteDescription", Value::map({{"type", "offer"}, {"sdp", twoByteSdp}})}}),
         "invalid_argument", kBadDescription},
        {"empty SDP", "call.v1.createAnswer",
         command({{"callRef", "c1"},
                  {"sharedAudioCapture", false},
                  {"remoteDescription", description("offer", "")}}),
         "invalid_argument", kBadDescription},
        {"SDP with a NUL", "call.v1.answerRemoteOffer",
         command({{"callRef", "c1"},
                  {"expectedCallGeneration", 1},
                  {"remoteDescription", description("offer", std::string("v=0\0x", 5))}}),
         "invalid_argument", kBadDescription},
        {"an answer where an offer belongs", "call.v1.createAnswer",
         command({{"callRef", "c1"},
                  {"sharedAudioCapture", false},
                  {"remoteDescription", description("answer", "v=0")}}),
         "invalid_argument", kBadDescription},
        {"an offer where an answer belongs", "call.v1.applyRemoteDescription",
         command({{"callRef", "c1"}, {"expectedCallGeneration", 1}, {"remoteDescription", offer}}),
         "invalid_argument", kBadDescription},
        {"description not a map", "call.v1.createAnswer",
         command({{"callRef", "c1"}, {"sharedAudioCapture", false}, {"remoteDescription", "v=0"}}),
         "invalid_argument", kBadDescription},
        {"type in another letter case", "call.v1.createAnswer",
         command({{"callRef", "c1"},
                  {"sharedAudioCapture", false},
                  {"remoteDescription", description("Offer", "v=0")}}),
         "invalid_argument", kBadDescription},
        {"reoffer answer without its local offer", "call.v1.applyReofferAnswer",
         command({{"callRef", "c1"},
                  {"expectedCallGeneration", 1},
                  {"held", true},
                  {"remoteAnswer", description("answer", "v=0")}}),
         "invalid_argument", kBadDescription},
        {"reoffer answer whose local offer is an answer", "call.v1.applyReofferAnswer",
         command({{"callRef", "c1"},
                  {"expectedCallGeneration", 1},
                  {"held", true},
                  {"remoteAnswer", description("answer", "v=0")},
                  {"localOffer", description("answer", "v=0")}}),
         "invalid_argument", kBadDescription},
        {"a call that does not exist", "call.v1.close",
         command({{"callRef", "c1"}, {"expectedCallGeneration", 1}}), "operation_rejected", kUnknownCall},
    };
    PluginHarness h;
    h.engine->offeredTables = {2, 3, 4};
    h.start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectError(h.call(c.method, c.arguments), c.code, c.message);
    }
    EXPECT_TRUE(h.engine->submittedCallCommands().empty());
    EXPECT_EQ(h.engine->calls(), std::vector<std::string>{"create"});
}

TEST(CallCommands, AdmitsTheLongestReferenceAndTextInBytes) {
    PluginHarness h;
    h.engine->offeredTables = {4};
    h.start();
    const QString ref1024(512, QChar(0xE9));  // 1024 UTF-8 bytes
    const std::string sdp(262'144, 's');
    std::vector<Reply> replies;
    replies.push_back(
        h.send("call.v1.createOffer",
               command({{"callRef", ref1024}, {"sharedAudioCapture", false}, {"held", false}})));
    replies.push_back(
        h.send("call.v1.createAnswer", command({{"callRef", "answer"},
                                                {"sharedAudioCapture", false},
                                                {"remoteDescription", description("offer", sdp)}})));
    ASSERT_TRUE(engineHolds(h, 2));
    const auto submitted = h.engine->submittedCallCommands();
    ASSERT_EQ(submitted.size(), 2u);
    EXPECT_EQ(submitted[1].firstText, sdp);
    for (auto &reply : replies) EXPECT_FALSE(reply.isCompleted());  // held by the engine, not refused
}

TEST(CallCommands, NineLiveCallsDoNotFitAndAReferenceIsTakenOnce) {
    PluginHarness h;
    h.engine->offeredTables = {4};
    h.start();
    std::vector<Reply> held;
    for (int i = 1; i <= 8; ++i) {
        held.push_back(h.send("call.v1.createOffer", createOffer(("call-" + std::to_string(i)).c_str())));
    }
    ASSERT_TRUE(engineHolds(h, 8));
    expectError(h.call("call.v1.createOffer", createOffer("call-9")), "operation_rejected", kNoRoom);
    expectError(h.call("call.v1.createOffer", createOffer("call-3")), "operation_rejected", kNoRoom);
    // The creation still in the engine is a call of its own: generation 0 addresses nothing, and
    // another generation neither.
    expectError(h.call("call.v1.setMuted", setMuted("call-3", 0)), "operation_rejected", kUnknownCall);
    expectError(h.call("call.v1.setMuted", setMuted("call-3", 1)), "operation_rejected", kUnknownCall);
    EXPECT_EQ(h.engine->submittedCallCommands().size(), 8u);

    // The engine ends with the plugin; every held command is answered.
    h.destroy();
    for (auto &reply : held) {
        ASSERT_TRUE(reply.isCompleted());
        expectError(vexo::value::decodeReply(*reply.value()), "cancelled", kPostcondition);
    }
}

TEST(CallCommands, OneCommandAtATimeForTheGenerationOfTheCall) {
    PluginHarness h;
    h.engine->offeredTables = {4};
    h.start();
    h.plugin->insertCallForTesting("c", establishedCall(5));
    h.plugin->insertCallForTesting("gone",
                                   CallEntry{.nativeCallHandle = 9, .callGeneration = 2, .closed = true});

    const struct {
        const char *name;
        Value generation;
    } stale[] = {{"generation 0", 0}, {"an earlier generation", 4}, {"a later one", 6},
                 {"as text", "5"},    {"as a double", 5.0},         {"missing", Value()}};
    for (const auto &c : stale) {
        SCOPED_TRACE(c.name);
        Value arguments = c.generation.isNull() ? command({{"callRef", "c"}, {"muted", true}})
                                                : setMuted("c", c.generation);
        expectError(h.call("call.v1.setMuted", arguments), "operation_rejected", kUnknownCall);
    }

    auto first = h.send("call.v1.setMuted", setMuted("c", 5));
    ASSERT_TRUE(engineHolds(h, 1));
    expectError(h.call("call.v1.setMuted", setMuted("c", 5, false)), "operation_rejected", kUnknownCall);
    expectError(h.call("call.v1.close", command({{"callRef", "c"}, {"expectedCallGeneration", 5}})),
                "operation_rejected", kUnknownCall);

    // A closed call takes only another close.
    expectError(h.call("call.v1.setMuted", setMuted("gone", 2)), "operation_rejected", kUnknownCall);
    auto close = h.send("call.v1.close", command({{"callRef", "gone"}, {"expectedCallGeneration", 2}}));
    ASSERT_TRUE(engineHolds(h, 2));
    EXPECT_EQ(h.engine->submittedCallCommands().size(), 2u);
    EXPECT_FALSE(first.isCompleted());
    EXPECT_FALSE(close.isCompleted());
}

TEST(CallCommands, CreateOfferOnTheThirdTableCarriesItsDeadlineAndSharedCapture) {
    PluginHarness h;
    h.engine->offeredTables = {2, 3, 4};
    ScriptedStateRecord state;
    state.monotonicMicros = 1'000'000;
    h.engine->setState(state);
    h.start();
    h.plugin->setNextPendingIdForTesting(0x0102030405060708);
    auto reply =
        h.send("call.v1.createOffer",
               command({{"callRef", "c"}, {"sharedAudioCapture", true}, {"held", false}}, 4'000'000));
    ASSERT_TRUE(engineHolds(h, 1));
    const SubmittedCallCommand submitted = h.engine->submittedCallCommands().at(0);
    EXPECT_EQ(submitted.table, 4u);
    const Bytes expected = Bytes(400)
                               .u32(0, 400)
                               .u32(4, 1)
                               .u64(8, 0x0102030405060708)
                               .u64(16, 5'000'000)  // 1,000,000 on the engine's clock + 4 s left
                               .description(48, 0, 0)
                               .description(184, 0, 0)
                               .u32(328, 1);
    EXPECT_EQ(withoutPointers(submitted.record), expected.bytes);
    EXPECT_EQ(h.engine->calls(), (std::vector<std::string>{"create", "readState", "submit"}));
}

TEST(CallCommands, ApplyReofferAnswerOnTheSecondTableCarriesBothDescriptionsAndTheHoldTarget) {
    PluginHarness h;
    h.engine->offeredTables = {2, 3};
    ScriptedStateRecord state;
    state.monotonicMicros = 70'000'000;
    h.engine->setState(state);
    h.start();
    h.plugin->insertCallForTesting("c", establishedCall(9, 0x1122334455667788));
    h.plugin->setNextPendingIdForTesting(40);
    const std::string answer = "v=0\r\no=- 2 2 IN IP4 127.0.0.1\r\na=sendrecv\r\n";
    const std::string localOffer = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\na=sendonly\r\n";
    auto reply =
        h.send("call.v1.applyReofferAnswer", command({{"callRef", "c"},
                                                      {"expectedCallGeneration", 9},
                                                      {"held", true},
                                                      {"remoteAnswer", description("answer", answer)},
                                                      {"localOffer", description("offer", localOffer)}}));
    ASSERT_TRUE(engineHolds(h, 1));
    const SubmittedCallCommand submitted = h.engine->submittedCallCommands().at(0);
    EXPECT_EQ(submitted.table, 3u);
    const Bytes expected = Bytes(328)
                               .u32(0, 328)
                               .u32(4, 6)
                               .u64(8, 40)
                               .u64(16, 80'000'000)
                               .u64(24, 0x1122334455667788)
                               .u64(32, 9)
                               .description(48, 3, static_cast<std::uint32_t>(answer.size()))
                               .description(184, 1, static_cast<std::uint32_t>(localOffer.size()))
                               .u32(256, 1);
    EXPECT_EQ(withoutPointers(submitted.record), expected.bytes);
    EXPECT_EQ(submitted.firstText, answer);
    EXPECT_EQ(submitted.secondText, localOffer);
}

TEST(CallCommands, SetMutedOnTheFirstTableCarriesTheMuteTargetAndNoSecondDescription) {
    PluginHarness h;
    h.engine->offeredTables = {2};
    h.start();
    h.plugin->insertCallForTesting("c", establishedCall(3, 12));
    h.plugin->setNextPendingIdForTesting(41);
    auto reply = h.send("call.v1.setMuted", setMuted("c", 3));
    ASSERT_TRUE(engineHolds(h, 1));
    const SubmittedCallCommand submitted = h.engine->submittedCallCommands().at(0);
    EXPECT_EQ(submitted.table, 2u);
    const Bytes expected = Bytes(184)
                               .u32(0, 184)
                               .u32(4, 8)
                               .u64(8, 41)
                               .u64(16, 10'000'000)  // the engine's clock at 0
                               .u64(24, 12)
                               .u64(32, 3)
                               .u32(40, 1)
                               .description(48, 0, 0);
    EXPECT_EQ(withoutPointers(submitted.record), expected.bytes);
}

TEST(CallCommands, TimeSpentQueuedCountsAgainstTheCommandsTimeout) {
    PluginHarness h;
    h.engine->offeredTables = {4};
    ScriptedStateRecord state;
    state.monotonicMicros = 2'000'000;
    h.engine->setState(state);
    h.start();
    for (const char *ref : {"first", "late", "just-in-time"})
        h.plugin->insertCallForTesting(ref, establishedCall());
    h.engine->hold("submit");
    auto first = h.send("call.v1.setMuted", setMuted("first", 5));
    h.scheduler.advance(std::chrono::microseconds(0));  // delivers it to the plugin
    ASSERT_TRUE(h.engine->waitUntilHeld("submit"));
    auto late = h.send("call.v1.setMuted", setMuted("late", 5, true, 1'000'000));
    auto justInTime = h.send("call.v1.setMuted", setMuted("just-in-time", 5, true, 1'000'001));
    h.scheduler.advance(std::chrono::microseconds(0));  // both admitted, queued behind the first
    h.clock->monotonic += 1'000'000;
    h.engine->release("submit");

    const auto answer = h.wait(late);
    ASSERT_TRUE(answer.has_value());
    expectError(*answer, "timeout", kPostcondition);
    ASSERT_TRUE(engineHolds(h, 2));
    const auto submitted = h.engine->submittedCallCommands();
    ASSERT_EQ(submitted.size(), 2u);  // the late one never reached the engine
    EXPECT_EQ(withoutPointers(submitted[1].record), Bytes(400)
                                                        .u32(0, 400)
                                                        .u32(4, 8)
                                                        .u64(8, 3)
                                                        .u64(16, 2'000'001)
                                                        .u64(24, 77)
                                                        .u64(32, 5)
                                                        .u32(40, 1)
                                                        .description(48, 0, 0)
                                                        .description(184, 0, 0)
                                                        .bytes);
    // The timed-out call is free for its next command.
    auto again = h.send("call.v1.setMuted", setMuted("late", 5));
    ASSERT_TRUE(engineHolds(h, 3));
}

TEST(CallCommands, AnEngineClockAtTheEndOfItsRangeGivesTheFarthestDeadline) {
    PluginHarness h;
    h.engine->offeredTables = {2};
    ScriptedStateRecord state;
    state.monotonicMicros = std::numeric_limits<std::int64_t>::max() - 10;
    h.engine->setState(state);
    h.start();
    h.plugin->insertCallForTesting("c", establishedCall());
    auto reply = h.send("call.v1.setMuted", setMuted("c", 5));
    ASSERT_TRUE(engineHolds(h, 1));
    EXPECT_EQ(pointerAt(h.engine->submittedCallCommands().at(0).record, 16),
              static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
}

TEST(CallCommands, ACommandThatFailsBeforeTheEngineAcceptsItLeavesTheRegistryFree) {
    struct Case {
        const char *name;
        bool present;
        std::uint32_t createStatus;
        std::vector<std::uint32_t> tables;
        std::uint64_t mask;  // of every offered table
        bool shared;
        std::uint32_t readStateStatus;
        std::uint32_t submitStatus;
        const char *code;
    };
    constexpr std::uint64_t kAll = 0x3FE;
    const Case cases[] = {
        {"no engine library", false, 0, {2, 3, 4}, kAll, false, 0, 0, "backend_unavailable"},
        {"engine creation failed", true, 6, {2, 3, 4}, kAll, false, 0, 0, "backend_unavailable"},
        {"shared capture on the first table", true, 0, {2}, kAll, true, 0, 0, "unsupported"},
        {"shared capture on the second table", true, 0, {2, 3}, kAll, true, 0, 0, "unsupported"},
        {"kinds not in the mask",
         true,
         0,
         {4},
         kAll & ~std::uint64_t{0x2 | 0x100},
         false,
         0,
         0,
         "unsupported"},
        {"no call table", true, 0, {}, kAll, false, 0, 0, "unsupported"},
        {"read state rejected", true, 0, {4}, kAll, false, 6, 0, "operation_rejected"},
        {"read state unsupported", true, 0, {4}, kAll, false, 3, 0, "unsupported"},
        {"read state failed", true, 0, {4}, kAll, false, 7, 0, "native_failure"},
        {"submit refused", true, 0, {4}, kAll, false, 0, 7, "native_failure"},
        {"submit rejected", true, 0, {4}, kAll, false, 0, 6, "operation_rejected"},
        {"submit without engine", true, 0, {2}, kAll, false, 0, 4, "backend_unavailable"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PluginHarness h;
        h.engine->present = c.present;
        h.engine->createStatus = c.createStatus;
        h.engine->offeredTables = c.tables;
        h.engine->callCommandMasks = {c.mask, c.mask, c.mask};
        h.engine->readStateStatus = c.readStateStatus;
        h.engine->submitStatus = c.submitStatus;
        h.start();
        h.plugin->insertCallForTesting("c", establishedCall());
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Nothing was left behind: the same reference is created again, the same call addressed.
            SCOPED_TRACE(attempt);
            expectError(h.call("call.v1.createOffer", createOffer("new", c.shared)), c.code, kPostcondition);
            if (!c.shared) expectError(h.call("call.v1.setMuted", setMuted("c", 5)), c.code, kPostcondition);
        }
        EXPECT_EQ(h.engine->heldCallCommands(), 0u);
    }
}

TEST(CallCommands, TheEnginesFailedCompletionComesBackThroughTheTablesCallback) {
    struct Case {
        const char *name;
        std::vector<std::uint32_t> tables;
        std::size_t recordSize;
        std::uint64_t pendingId;  // the command's is 100
        std::uint32_t resultCode;
        std::uint32_t closed;
        const char *code;
        bool referenceFree;  // afterwards
    };
    const Case cases[] = {
        {"rejected and closed on the first table", {2}, 224, 100, 1, 1, "operation_rejected", true},
        {"timed out, still open", {2}, 224, 100, 4, 0, "timeout", false},
        {"cancelled on the second table", {3}, 312, 100, 3, 1, "cancelled", true},
        {"a record of the second table's size on the first", {2}, 312, 100, 1, 1, "native_failure", false},
        {"another command's record", {3}, 312, 101, 1, 1, "native_failure", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PluginHarness h;
        h.engine->offeredTables = c.tables;
        h.start();
        h.plugin->setNextPendingIdForTesting(100);
        auto reply = h.send("call.v1.createOffer", createOffer("c"));
        ASSERT_TRUE(engineHolds(h, 1));
        h.engine->completeCallCommand(0, Bytes(c.recordSize)
                                             .u32(0, static_cast<std::uint32_t>(c.recordSize))
                                             .u32(4, c.resultCode)
                                             .u64(8, c.pendingId)
                                             .u32(56, c.closed)
                                             .description(88, 0, 0)
                                             .bytes);
        const auto answer = h.wait(reply);
        ASSERT_TRUE(answer.has_value());
        expectError(*answer, c.code, kPostcondition);
        // A creation the engine closed is gone; one it may still hold keeps its reference.
        if (c.referenceFree) {
            auto again = h.send("call.v1.createOffer", createOffer("c"));
            EXPECT_TRUE(engineHolds(h, 1));
        } else {
            expectError(h.call("call.v1.createOffer", createOffer("c")), "operation_rejected", kNoRoom);
        }
    }
}

TEST(CallCommands, DisposeForgetsEveryCall) {
    PluginHarness h;
    h.engine->offeredTables = {4};
    h.start();
    h.plugin->insertCallForTesting("c", establishedCall());
    h.plugin->insertCallForTesting("gone",
                                   CallEntry{.nativeCallHandle = 9, .callGeneration = 2, .closed = true});
    auto creating = h.send("call.v1.createOffer", createOffer("creating"));
    ASSERT_TRUE(engineHolds(h, 1));
    EXPECT_EQ(h.call("engine.v1.dispose", PluginHarness::envelope()).kind(), MethodReply::Kind::success);
    const auto cancelled = h.wait(creating);
    ASSERT_TRUE(cancelled.has_value());
    expectError(*cancelled, "cancelled", kPostcondition);

    expectError(h.call("call.v1.setMuted", setMuted("c", 5)), "operation_rejected", kUnknownCall);
    for (const char *ref : {"gone", "creating"}) (void)h.send("call.v1.createOffer", createOffer(ref));
    ASSERT_TRUE(engineHolds(h, 2));
}

}  // namespace
}  // namespace vexo_webrtc
