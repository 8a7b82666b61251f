#include <gtest/gtest.h>

#include <algorithm>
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
using vexo::value::MethodReply;
using vexo::value::Value;

constexpr std::uint64_t kTwoTo63 = std::uint64_t{1} << 63;
constexpr std::uint64_t kAllFields = (std::uint64_t{1} << 20) - 1;

const Value kEmptySelectors = Value::map({});

// The map with one entry replaced; a section names the inner map to change instead.
Value withEntry(const Value &map, const QString &key, Value value) {
    std::vector<std::pair<QString, Value>> entries(map.asMap().begin(), map.asMap().end());
    entries.emplace_back(key, std::move(value));  // a repeated key keeps its place, takes the new value
    return Value::map(std::move(entries));
}

Value withEntry(const Value &map, const char *section, const char *key, Value value) {
    const QString name = QString::fromLatin1(section);
    return withEntry(map, name, withEntry(*map.find(name), QString::fromLatin1(key), std::move(value)));
}

long readStateCalls(const PluginHarness &h) {
    const auto calls = h.engine->calls();
    return std::count(calls.begin(), calls.end(), "readState");
}

TEST(AudioSnapshot, WithoutAnEngineEverySectionIsUnavailableAndSequencesCountFrom1) {
    PluginHarness h;
    h.engine->present = false;
    h.start();
    for (const qint64 sequence : {1, 2, 3}) {
        SCOPED_TRACE(sequence);
        h.clock->monotonic = 1'000'000 * sequence;
        const Value snapshot = h.result("audio.v1.snapshot", kEmptySelectors);
        EXPECT_EQ(snapshot, Value::map({
                                {"schemaVersion", 1},
                                {"sequence", sequence},
                                {"monotonicTimestampMicros", 1'000'000 * sequence},
                                {"backend", h.result("backend.v1.describe")},
                                {"capture", Value::map({
                                                {"state", "unavailable"},
                                                {"fidelity", "unavailable"},
                                                {"unavailableReason", "nativeEngineNotLinked"},
                                                {"sourceRef", Value()},
                                                {"sourceGeneration", Value()},
                                                {"capturedSampleFrames", Value()},
                                                {"sampleRateHz", Value()},
                                                {"channelCount", Value()},
                                                {"lastProgressMonotonicMicros", Value()},
                                                {"sharedLeaseCount", Value()},
                                                {"lastFailure", Value()},
                                            })},
                                {"adm", Value::map({
                                            {"recordingState", "unavailable"},
                                            {"playoutState", "unavailable"},
                                            {"fidelity", "unavailable"},
                                            {"unavailableReason", "nativeEngineNotLinked"},
                                            {"lastFailure", Value()},
                                        })},
                                {"route", Value::map({
                                              {"state", "unavailable"},
                                              {"fidelity", "unavailable"},
                                              {"unavailableReason", "nativeEngineNotLinked"},
                                              {"selectedDeviceRef", Value()},
                                              {"activeDeviceRef", Value()},
                                              {"routeGeneration", Value()},
                                              {"lastFailure", Value()},
                                          })},
                                {"sender", Value::map({
                                               {"state", "unavailable"},
                                               {"fidelity", "unavailable"},
                                               {"unavailableReason", "nativeEngineNotLinked"},
                                               {"senderRef", Value()},
                                               {"senderGeneration", Value()},
                                               {"trackRef", Value()},
                                               {"trackGeneration", Value()},
                                               {"boundSourceRef", Value()},
                                               {"boundSourceGeneration", Value()},
                                               {"packetsSent", Value()},
                                               {"bytesSent", Value()},
                                               {"encodingActive", Value()},
                                               {"lastProgressMonotonicMicros", Value()},
                                               {"lastFailure", Value()},
                                           })},
                                {"pendingOperations", Value::list({})},
                            }));
        EXPECT_EQ(snapshot.find("backend")->find("unavailableReason")->asString(), "nativeEngineNotLinked");
    }
}

TEST(AudioSnapshot, SelectorsAreCheckedBeforeTheEngineIsAsked) {
    struct Case {
        const char *name;
        Value arguments;
        const char *code;  // nullptr: answered with a snapshot
        const char *message;
    };
    const Case cases[] = {
        {"an empty map", kEmptySelectors, nullptr, nullptr},
        {"a null source", Value::map({{"sourceRef", Value()}}), nullptr, nullptr},
        {"both null, and another key", Value::map({{"sourceRef", Value()}, {"senderRef", Value()}, {"x", 1}}),
         nullptr, nullptr},
        {"a sender text", Value::map({{"senderRef", "x"}}), "unsupported",
         "Exact audio selectors are not ready."},
        {"a source number", Value::map({{"sourceRef", 17}}), "unsupported",
         "Exact audio selectors are not ready."},
        {"a list", Value::list({kEmptySelectors}), "invalid_argument", "Snapshot selectors must be a map."},
        {"no argument", Value(), "invalid_argument", "Snapshot selectors must be a map."},
    };
    PluginHarness h;
    h.start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const long before = readStateCalls(h);
        const MethodReply reply = h.call("audio.v1.snapshot", c.arguments);
        if (c.code == nullptr) {
            ASSERT_EQ(reply.kind(), MethodReply::Kind::success);
            EXPECT_EQ(reply.result().find("schemaVersion")->asInt(), 1);
            EXPECT_EQ(readStateCalls(h), before + 1);
        } else {
            ASSERT_EQ(reply.kind(), MethodReply::Kind::error);
            EXPECT_EQ(reply.error().code, QString::fromLatin1(c.code));
            EXPECT_EQ(reply.error().message, QString::fromLatin1(c.message));
            EXPECT_TRUE(reply.error().details.isNull());
            EXPECT_EQ(readStateCalls(h), before);
        }
    }
}

// An engine state in which every field holds a value of its own, so that a field read from the
// wrong place or under the wrong bit shows.
ScriptedStateRecord fullState() {
    ScriptedStateRecord s;
    s.validMask = kAllFields;
    s.sequence = 900;
    s.monotonicMicros = 7'000'000;
    s.captureState = 3;
    s.captureFidelity = 1;
    s.captureUnavailableReason = 0;
    s.captureSourceRef = 17;
    s.captureSourceGeneration = 4;
    s.capturedSampleFrames = 96'000;
    s.sampleRateHz = 48'000;
    s.channelCount = 2;
    s.captureLastProgressMicros = 6'950'000;
    s.sharedLeaseCount = 3;
    s.recordingState = 3;
    s.playoutState = 2;
    s.deviceFidelity = 4;
    s.deviceUnavailableReason = 4;
    s.routeState = 3;
    s.routeFidelity = 2;
    s.routeUnavailableReason = 0;
    s.selectedDeviceRef = std::numeric_limits<std::uint64_t>::max();
    s.activeDeviceRef = 22;
    s.routeGeneration = 6;
    s.senderState = 3;
    s.senderFidelity = 3;
    s.senderUnavailableReason = 5;
    s.senderRef = 31;
    s.senderGeneration = 7;
    s.trackRef = 32;
    s.trackGeneration = 8;
    s.boundSourceRef = 18;
    s.boundSourceGeneration = 5;
    s.packetsSent = 1'500;
    s.bytesSent = 240'000;
    s.encodingActive = 1;
    s.senderLastProgressMicros = 6'900'000;
    return s;
}

Value fullSnapshot(const Value &backend) {
    return Value::map({
        {"schemaVersion", 1},
        {"sequence", 900},
        {"monotonicTimestampMicros", 7'000'000},
        {"backend", backend},
        {"capture", Value::map({
                        {"state", "running"},
                        {"fidelity", "nativeExact"},
                        {"unavailableReason", Value()},
                        {"sourceRef", "17"},
                        {"sourceGeneration", 4},
                        {"capturedSampleFrames", 96'000},
                        {"sampleRateHz", 48'000},
                        {"channelCount", 2},
                        {"lastProgressMonotonicMicros", 6'950'000},
                        {"sharedLeaseCount", 3},
                        {"lastFailure", Value()},
                    })},
        {"adm", Value::map({
                    {"recordingState", "running"},
                    {"playoutState", "starting"},
                    {"fidelity", "estimated"},
                    {"unavailableReason", "notReady"},
                    {"lastFailure", Value()},
                })},
        {"route", Value::map({
                      {"state", "active"},
                      {"fidelity", "selectorExact"},
                      {"unavailableReason", Value()},
                      {"selectedDeviceRef", "18446744073709551615"},
                      {"activeDeviceRef", "22"},
                      {"routeGeneration", 6},
                      {"lastFailure", Value()},
                  })},
        {"sender", Value::map({
                       {"state", "active"},
                       {"fidelity", "standardStats"},
                       {"unavailableReason", "staleGeneration"},
                       {"senderRef", "31"},
                       {"senderGeneration", 7},
                       {"trackRef", "32"},
                       {"trackGeneration", 8},
                       {"boundSourceRef", "18"},
                       {"boundSourceGeneration", 5},
                       {"packetsSent", 1'500},
                       {"bytesSent", 240'000},
                       {"encodingActive", true},
                       {"lastProgressMonotonicMicros", 6'900'000},
                       {"lastFailure", Value()},
                   })},
        {"pendingOperations", Value::list({})},
    });
}

TEST(AudioSnapshot, ALiveSnapshotReadsEveryFieldOfTheEnginesRecord) {
    PluginHarness h;
    h.engine->setState(fullState());
    h.start();
    const Value backend = h.result("backend.v1.describe");
    ASSERT_EQ(backend.find("availability")->asString(), "available");
    EXPECT_EQ(h.result("audio.v1.snapshot", kEmptySelectors), fullSnapshot(backend));
    EXPECT_EQ(h.engine->lastStateRecordSize(), 2944u);
}

TEST(AudioSnapshot, AFieldWhoseBitIsClearIsNull) {
    struct Case {
        int bit;
        const char *section;
        const char *key;
    };
    const Case cases[] = {
        {0, "capture", "sourceRef"},
        {1, "capture", "sourceGeneration"},
        {2, "capture", "capturedSampleFrames"},
        {3, "capture", "sampleRateHz"},
        {4, "capture", "channelCount"},
        {5, "capture", "lastProgressMonotonicMicros"},
        {6, "capture", "sharedLeaseCount"},
        {7, "route", "selectedDeviceRef"},
        {8, "route", "activeDeviceRef"},
        {9, "route", "routeGeneration"},
        {10, "sender", "senderRef"},
        {11, "sender", "senderGeneration"},
        {12, "sender", "trackRef"},
        {13, "sender", "trackGeneration"},
        {14, "sender", "boundSourceRef"},
        {15, "sender", "boundSourceGeneration"},
        {16, "sender", "packetsSent"},
        {17, "sender", "bytesSent"},
        {18, "sender", "encodingActive"},
        {19, "sender", "lastProgressMonotonicMicros"},
    };
    PluginHarness h;
    h.start();
    const Value full = fullSnapshot(h.result("backend.v1.describe"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bit);
        ScriptedStateRecord state = fullState();
        state.validMask &= ~(std::uint64_t{1} << c.bit);
        h.engine->setState(state);
        EXPECT_EQ(h.result("audio.v1.snapshot", kEmptySelectors), withEntry(full, c.section, c.key, Value()));
    }
}

TEST(AudioSnapshot, ValuesAreReadAsTheirFieldsAreTyped) {
    struct Case {
        const char *name;
        void (*change)(ScriptedStateRecord &);
        const char *section;  // nullptr: the snapshot's own key
        const char *key;
        Value value;
    };
    const Case cases[] = {
        {"a generation of 0 with its bit set", [](ScriptedStateRecord &s) { s.senderGeneration = 0; },
         "sender", "senderGeneration", 0},
        {"a count of 0 with its bit set", [](ScriptedStateRecord &s) { s.packetsSent = 0; }, "sender",
         "packetsSent", 0},
        {"a reference of 0 with its bit set", [](ScriptedStateRecord &s) { s.captureSourceRef = 0; },
         "capture", "sourceRef", "0"},
        {"encoding 0", [](ScriptedStateRecord &s) { s.encodingActive = 0; }, "sender", "encodingActive",
         false},
        {"encoding 2", [](ScriptedStateRecord &s) { s.encodingActive = 2; }, "sender", "encodingActive",
         true},
        {"a negative progress", [](ScriptedStateRecord &s) { s.captureLastProgressMicros = -1; }, "capture",
         "lastProgressMonotonicMicros", Value()},
        {"a counter past the signed range", [](ScriptedStateRecord &s) { s.bytesSent = kTwoTo63; }, "sender",
         "bytesSent", Value()},
        {"the largest 32-bit rate", [](ScriptedStateRecord &s) { s.sampleRateHz = 0xFFFFFFFF; }, "capture",
         "sampleRateHz", qint64{0xFFFFFFFF}},
        {"a reason past the table", [](ScriptedStateRecord &s) { s.senderUnavailableReason = 7; }, "sender",
         "unavailableReason", "nativeEngineNotLinked"},
        {"a state of 0", [](ScriptedStateRecord &s) { s.senderState = 0; }, "sender", "state", "unavailable"},
        {"an engine time before 0", [](ScriptedStateRecord &s) { s.monotonicMicros = -5; }, nullptr,
         "monotonicTimestampMicros", Value()},
        {"a sequence past the signed range", [](ScriptedStateRecord &s) { s.sequence = kTwoTo63; }, nullptr,
         "sequence", Value()},
    };
    PluginHarness h;
    h.start();
    const Value full = fullSnapshot(h.result("backend.v1.describe"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedStateRecord state = fullState();
        c.change(state);
        h.engine->setState(state);
        const Value expected = c.section != nullptr ? withEntry(full, c.section, c.key, c.value)
                                                    : withEntry(full, QString::fromLatin1(c.key), c.value);
        EXPECT_EQ(h.result("audio.v1.snapshot", kEmptySelectors), expected);
    }
}

TEST(AudioSnapshot, PendingOperationsAreTheFirst32TheEngineReports) {
    ScriptedStateRecord state;
    state.operations = {
        {.type = 4, .state = 1, .id = std::numeric_limits<std::uint64_t>::max(), .startMicros = 6'000'000},
        {.type = 9,
         .state = 5,
         .id = 77,
         .startMicros = -1,
         .deadlineMicros = -3,
         .targetGeneration = kTwoTo63},
        {.type = 8,
         .state = 2,
         .id = 0,
         .startMicros = 0,
         .deadlineMicros = 9'000'000,
         .targetGeneration = 12},
    };
    for (std::uint64_t id = 4; id <= 40; ++id) state.operations.push_back({.type = 1, .state = 1, .id = id});
    PluginHarness h;
    h.engine->setState(state);
    h.start();
    const Value snapshot = h.result("audio.v1.snapshot", kEmptySelectors);
    const auto &operations = snapshot.find("pendingOperations")->asList();
    ASSERT_EQ(operations.size(), 32u);
    EXPECT_EQ(operations[0], Value::map({
                                 {"operationId", "18446744073709551615"},
                                 {"kind", "bindSender"},
                                 {"state", "pending"},
                                 {"startedMonotonicMicros", 6'000'000},
                                 {"deadlineMonotonicMicros", Value()},
                                 {"targetGeneration", Value()},
                                 {"failure", Value()},
                             }));
    EXPECT_EQ(operations[1], Value::map({
                                 {"operationId", "77"},
                                 {"kind", "unknown"},
                                 {"state", "timedOut"},
                                 {"startedMonotonicMicros", Value()},
                                 {"deadlineMonotonicMicros", Value()},
                                 {"targetGeneration", Value()},
                                 {"failure", Value()},
                             }));
    EXPECT_EQ(operations[2], Value::map({
                                 {"operationId", "0"},
                                 {"kind", "close"},
                                 {"state", "succeeded"},
                                 {"startedMonotonicMicros", 0},
                                 {"deadlineMonotonicMicros", 9'000'000},
                                 {"targetGeneration", 12},
                                 {"failure", Value()},
                             }));
    EXPECT_EQ(operations[31].find("operationId")->asString(), "32");

    // A count far beyond the record's room reads only its 32 places (all empty here).
    state.operations.clear();
    state.operationCount = 0xFFFFFFFF;
    h.engine->setState(state);
    const Value flooded = h.result("audio.v1.snapshot", kEmptySelectors);
    const auto &empty = flooded.find("pendingOperations")->asList();
    ASSERT_EQ(empty.size(), 32u);
    EXPECT_EQ(empty[31], Value::map({
                             {"operationId", "0"},
                             {"kind", "unknown"},
                             {"state", "unknown"},
                             {"startedMonotonicMicros", 0},
                             {"deadlineMonotonicMicros", Value()},
                             {"targetGeneration", Value()},
                             {"failure", Value()},
                         }));
}

TEST(AudioSnapshot, AnEngineThatCannotReportGivesTheUnavailableSnapshot) {
    struct Case {
        const char *name;
        std::uint32_t createStatus;
        std::uint32_t readStatus;
        std::uint32_t version;
        const char *availability;  // of the backend section and of later describes
        bool readAsked;
    };
    const Case cases[] = {
        {"a failed read", 0, 7, 1, "unavailable", true},
        {"a record of version 2", 0, 0, 2, "available", true},
        {"a record of version 0", 0, 0, 0, "available", true},
        {"no engine instance", 6, 0, 1, "unavailable", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PluginHarness h;
        h.engine->createStatus = c.createStatus;
        h.engine->setState(fullState());
        h.clock->monotonic = 8'000'000;
        h.start();
        if (c.createStatus == 0) {
            // A live snapshot takes its sequence from the engine and leaves the plugin's count alone.
            ASSERT_EQ(h.result("audio.v1.snapshot", kEmptySelectors).find("sequence")->asInt(), 900);
        }
        ScriptedStateRecord state = fullState();
        state.version = c.version;
        h.engine->setState(state);
        h.engine->readStateStatus = c.readStatus;
        const long readsBefore = readStateCalls(h);

        const Value snapshot = h.result("audio.v1.snapshot", kEmptySelectors);
        EXPECT_EQ(readStateCalls(h), readsBefore + (c.readAsked ? 1 : 0));
        EXPECT_EQ(snapshot.find("sequence")->asInt(), 1);
        EXPECT_EQ(snapshot.find("monotonicTimestampMicros")->asInt(), 8'000'000);
        EXPECT_EQ(snapshot.find("capture")->find("state")->asString(), "unavailable");
        EXPECT_TRUE(snapshot.find("sender")->find("senderRef")->isNull());
        EXPECT_TRUE(snapshot.find("pendingOperations")->asList().empty());
        const Value &backend = *snapshot.find("backend");
        EXPECT_EQ(backend.find("availability")->asString(), QString::fromLatin1(c.availability));
        const Value describe = h.result("backend.v1.describe");
        EXPECT_EQ(describe, backend);
        if (std::string(c.availability) != "available") {
            EXPECT_EQ(describe.find("unavailableReason")->asString(), "nativeFailure");
        }
    }
}

}  // namespace
}  // namespace vexo_webrtc
