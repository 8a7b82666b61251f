#include "plugins/vexo_webrtc/microphone_commands.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "plugins/vexo_webrtc/testing/plugin_harness.h"
#include "testing/support/qt_printers.h"

namespace vexo_webrtc {
namespace {

using testing::PluginHarness;
using testing::ScriptedMicrophoneCall;
using testing::ScriptedMicrophoneRecordingRecord;
using testing::ScriptedMicrophoneTestRecord;
using vexo::value::MethodReply;
using vexo::value::Value;
using Kind = MethodReply::Kind;

// Above 32 bits, so that a generation cut to 32 bits anywhere shows.
constexpr qint64 kGeneration = (qint64{1} << 40) + 5;

constexpr char kTestRejected[] = "Microphone operation rejected.";
constexpr char kRecordingRejected[] = "Microphone recording operation rejected.";

struct Method {
    const char *name;
    const char *engineCall;  // the engine function it reaches first
    bool recording;
    bool start;
};
const Method kMethods[] = {
    {"microphone.v1.start", "microphoneStart", false, true},
    {"microphone.v1.snapshot", "microphoneSnapshot", false, false},
    {"microphone.v1.stop", "microphoneStop", false, false},
    {"microphoneRecording.v1.start", "recordingStart", true, true},
    {"microphoneRecording.v1.snapshot", "recordingSnapshot", true, false},
    {"microphoneRecording.v1.finish", "recordingFinishQuery", true, false},
    {"microphoneRecording.v1.discard", "recordingDiscard", true, false},
};

Value withEntry(const Value &map, const char *key, Value value) {
    std::vector<std::pair<QString, Value>> entries(map.asMap().begin(), map.asMap().end());
    entries.emplace_back(QString::fromLatin1(key), std::move(value));
    return Value::map(std::move(entries));
}

// The envelope, with a generation for the commands of a running session.
Value arguments(const Method &method, qint64 generation = kGeneration) {
    const Value envelope = PluginHarness::envelope();
    return method.start ? envelope : withEntry(envelope, "generation", generation);
}

void expectError(const MethodReply &reply, const char *code, const char *message) {
    ASSERT_EQ(reply.kind(), Kind::error);
    EXPECT_EQ(reply.error().code, QString::fromLatin1(code));
    EXPECT_EQ(reply.error().message, QString::fromLatin1(message));
    EXPECT_TRUE(reply.error().details.isNull());
}

std::vector<std::string> names(const std::vector<ScriptedMicrophoneCall> &calls) {
    std::vector<std::string> result;
    for (const ScriptedMicrophoneCall &call : calls) result.push_back(call.name);
    return result;
}

void startWithTables(PluginHarness &h) {
    h.engine->offeredTables = {5, 6};
    h.start();
}

ScriptedMicrophoneTestRecord fullTestRecord() {
    return {
        .generation = static_cast<std::uint64_t>(kGeneration),
        .state = 2,
        .presentFlags = 0x3,
        .inputLevel = 0.25,
        .processedLevel = -0.5,
        .inputRateHz = 48000,
        .processedRateHz = 16000,
        .inputChannels = 2,
        .processedChannels = 1,
        .profile = "voice",
        .error = "clipped",
    };
}

ScriptedMicrophoneRecordingRecord fullRecordingRecord() {
    return {
        .generation = static_cast<std::uint64_t>(kGeneration),
        .state = 2,
        .durationMillis = 1500,
        .rateHz = 48000,
        .channels = 1,
        .wavSize = std::nullopt,
        .error = 2,
        .presentFlags = 0x3,
        .inputLevel = 0.75,
        .processedLevel = 0.125,
        .inputRateHz = 44100,
        .inputChannels = 2,
        .profile = "studio",
    };
}

TEST(MicrophoneCommands, WithoutTheLibraryItsTableOrAnInstanceTheFamilyIsUnsupported) {
    struct Case {
        const char *name;
        bool present;
        std::vector<std::uint32_t> tables;
        std::uint32_t createStatus;
        bool linked;
        bool testReached;
        bool recordingReached;
    };
    const Case cases[] = {
        {"no library", false, {5, 6}, 0, true, false, false},
        {"neither table", true, {2, 3, 4}, 0, true, false, false},
        {"only the recording table", true, {6}, 0, true, false, true},
        {"only the test table", true, {5}, 0, true, true, false},
        {"create refused", true, {5, 6}, 7, true, false, false},
        {"a library with no engine linked", true, {5, 6}, 0, false, false, false},
        {"both tables", true, {5, 6}, 0, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PluginHarness h;
        h.engine->present = c.present;
        h.engine->offeredTables = c.tables;
        h.engine->createStatus = c.createStatus;
        if (!c.linked) {
            h.engine->linkFlags = 0;
            h.engine->webRtcRevision.clear();
            h.engine->artifactSha256.clear();
        }
        h.engine->setWav(std::vector<unsigned char>(44, 0));
        h.start();
        for (const Method &method : kMethods) {
            SCOPED_TRACE(method.name);
            const auto before = h.engine->microphoneCalls().size();
            const MethodReply reply = h.call(method.name, arguments(method));
            const bool reached = method.recording ? c.recordingReached : c.testReached;
            if (reached) {
                EXPECT_EQ(reply.kind(), Kind::success);
                ASSERT_GT(h.engine->microphoneCalls().size(), before);
                EXPECT_EQ(h.engine->microphoneCalls()[before].name, method.engineCall);
            } else {
                expectError(reply, "unsupported",
                            method.recording ? "WebRTC microphone recording unavailable."
                                             : "WebRTC microphone test unavailable.");
                EXPECT_EQ(h.engine->microphoneCalls().size(), before);
            }
        }
    }
}

TEST(MicrophoneCommands, AGenerationNotAboveZeroIsRefusedBeforeTheEngineAndStartsReadNone) {
    const std::pair<const char *, Value> generations[] = {
        {"0", 0},      {"-1", -1},        {"null", Value()},
        {"text", "7"}, {"a double", 7.0}, {"lowest", std::numeric_limits<qint64>::min()},
    };
    PluginHarness h;
    startWithTables(h);
    for (const Method &method : kMethods) {
        if (method.start) continue;
        for (const auto &[name, generation] : generations) {
            SCOPED_TRACE(std::string(method.name) + ", generation " + name);
            expectError(
                h.call(method.name, withEntry(PluginHarness::envelope(), "generation", generation)),
                "invalid_argument",
                method.recording ? "Invalid microphone recording request." : "Invalid microphone request.");
        }
        SCOPED_TRACE(std::string(method.name) + ", no generation");
        expectError(
            h.call(method.name, PluginHarness::envelope()), "invalid_argument",
            method.recording ? "Invalid microphone recording request." : "Invalid microphone request.");
    }
    EXPECT_TRUE(h.engine->microphoneCalls().empty());

    // A start names no session: a generation it carries, whatever it is, is neither checked nor sent.
    for (const Method &method : kMethods) {
        if (!method.start) continue;
        SCOPED_TRACE(method.name);
        for (const Value &generation : {Value(-1), Value("x")}) {
            EXPECT_EQ(
                h.call(method.name, withEntry(PluginHarness::envelope(), "generation", generation)).kind(),
                Kind::success);
        }
    }
    const auto calls = h.engine->microphoneCalls();
    ASSERT_EQ(names(calls), (std::vector<std::string>{"microphoneStart", "microphoneStart", "recordingStart",
                                                      "recordingStart"}));
    for (const ScriptedMicrophoneCall &call : calls) EXPECT_EQ(call.generation, 0u);
}

TEST(MicrophoneCommands, EachCommandCallsItsFunctionWithTheGenerationAndAFreshSizedRecord) {
    PluginHarness h;
    startWithTables(h);
    // Whatever an earlier call wrote must not reach the next one, not even within one finish.
    h.engine->setMicrophoneTestRecord(fullTestRecord());
    h.engine->setMicrophoneRecordingRecord(fullRecordingRecord());
    h.engine->setWav(std::vector<unsigned char>(44, 0x5A));
    for (const qint64 generation : {qint64{1}, kGeneration, std::numeric_limits<qint64>::max()}) {
        for (const Method &method : kMethods) {
            SCOPED_TRACE(std::string(method.name) + " " + std::to_string(generation));
            const auto before = h.engine->microphoneCalls().size();
            EXPECT_EQ(h.call(method.name, arguments(method, generation)).kind(), Kind::success);
            const auto all = h.engine->microphoneCalls();
            const std::vector<ScriptedMicrophoneCall> calls(all.begin() + static_cast<long>(before),
                                                            all.end());
            const bool finish = std::string(method.engineCall) == "recordingFinishQuery";
            ASSERT_EQ(calls.size(), finish ? 2u : 1u);
            EXPECT_EQ(calls[0].name, method.engineCall);
            for (const ScriptedMicrophoneCall &call : calls) {
                EXPECT_EQ(call.generation, method.start ? 0u : static_cast<std::uint64_t>(generation));
                EXPECT_EQ(call.recordSize, method.recording ? 192u : 152u);
                EXPECT_TRUE(call.recordZeroed) << call.name;
            }
            EXPECT_FALSE(calls[0].buffer);
            EXPECT_EQ(calls[0].bufferSize, 0u);
            if (finish) {
                EXPECT_EQ(calls[1].name, "recordingFinish");
                EXPECT_TRUE(calls[1].buffer);
                EXPECT_EQ(calls[1].bufferSize, 44u);
            }
        }
    }
}

TEST(MicrophoneCommands, ATestRecordBecomesItsMapWithValuesByThePresentFlags) {
    PluginHarness h;
    startWithTables(h);
    h.engine->setMicrophoneTestRecord(fullTestRecord());
    const Value full = Value::map({
        {"schemaVersion", 1},
        {"generation", kGeneration},
        {"state", "running"},
        {"inputLevel", 0.25},
        {"processedLevel", -0.5},
        {"inputRateHz", 48000},
        {"processedRateHz", 16000},
        {"inputChannels", 2},
        {"processedChannels", 1},
        {"profile", "voice"},
        {"error", "clipped"},
    });
    for (const char *method : {"microphone.v1.start", "microphone.v1.snapshot", "microphone.v1.stop"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(h.result(method, withEntry(PluginHarness::envelope(), "generation", 9)), full);
    }

    struct Case {
        const char *name;
        std::uint32_t flags;
        std::vector<const char *> nulls;
    };
    const Case cases[] = {
        {"only processed", 0x2, {"inputLevel", "inputRateHz", "inputChannels"}},
        {"only input", 0x1, {"processedLevel", "processedRateHz", "processedChannels"}},
        {"none, other bits set",
         ~0x3u,
         {"inputLevel", "inputRateHz", "inputChannels", "processedLevel", "processedRateHz",
          "processedChannels"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMicrophoneTestRecord record = fullTestRecord();
        record.presentFlags = c.flags;
        h.engine->setMicrophoneTestRecord(record);
        Value expected = full;
        for (const char *key : c.nulls) expected = withEntry(expected, key, Value());
        EXPECT_EQ(h.result("microphone.v1.snapshot", arguments(kMethods[1])), expected);
    }

    // Present values of 0 stay numbers; an empty error is none, an empty profile stays a text.
    ScriptedMicrophoneTestRecord zeros;
    zeros.presentFlags = 0x3;
    h.engine->setMicrophoneTestRecord(zeros);
    EXPECT_EQ(h.result("microphone.v1.stop", arguments(kMethods[2])), Value::map({
                                                                          {"schemaVersion", 1},
                                                                          {"generation", 0},
                                                                          {"state", "failed"},
                                                                          {"inputLevel", 0.0},
                                                                          {"processedLevel", 0.0},
                                                                          {"inputRateHz", 0},
                                                                          {"processedRateHz", 0},
                                                                          {"inputChannels", 0},
                                                                          {"processedChannels", 0},
                                                                          {"profile", ""},
                                                                          {"error", Value()},
                                                                      }));

    const std::pair<std::uint32_t, const char *> states[] = {
        {1, "starting"}, {2, "running"}, {3, "stopped"}, {9, "failed"}, {0, "failed"}, {4, "failed"},
    };
    for (const auto &[code, name] : states) {
        SCOPED_TRACE(code);
        ScriptedMicrophoneTestRecord record = fullTestRecord();
        record.state = code;
        h.engine->setMicrophoneTestRecord(record);
        EXPECT_EQ(*h.result("microphone.v1.start", PluginHarness::envelope()).find("state"), Value(name));
    }
}

TEST(MicrophoneCommands, ARecordingRecordBecomesItsMapWithNamedStatesAndErrors) {
    PluginHarness h;
    startWithTables(h);
    h.engine->setMicrophoneRecordingRecord(fullRecordingRecord());
    const Value full = Value::map({
        {"schemaVersion", 1},
        {"generation", kGeneration},
        {"durationMillis", 1500},
        {"rateHz", 48000},
        {"channels", 1},
        {"state", "recording"},
        {"inputLevel", 0.75},
        {"processedLevel", 0.125},
        {"inputRateHz", 44100},
        {"inputChannels", 2},
        {"profile", "studio"},
        {"error", "invalid_samples"},
    });
    for (const char *method : {"microphoneRecording.v1.start", "microphoneRecording.v1.snapshot",
                               "microphoneRecording.v1.discard"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(h.result(method, withEntry(PluginHarness::envelope(), "generation", 9)), full);
    }

    struct Case {
        const char *name;
        void (*change)(ScriptedMicrophoneRecordingRecord &);
        std::vector<std::pair<const char *, Value>> changed;
    };
    const Case cases[] = {
        {"no rate", [](auto &r) { r.rateHz = 0; }, {{"rateHz", Value()}}},
        {"no channels", [](auto &r) { r.channels = 0; }, {{"channels", Value()}}},
        {"only the processed level",
         [](auto &r) { r.presentFlags = 0x2; },
         {{"inputLevel", Value()}, {"inputRateHz", Value()}, {"inputChannels", Value()}}},
        {"only input values", [](auto &r) { r.presentFlags = 0x1; }, {{"processedLevel", Value()}}},
        {"error none", [](auto &r) { r.error = 0; }, {{"error", Value()}}},
        {"error 1", [](auto &r) { r.error = 1; }, {{"error", "format_changed"}}},
        {"error 3", [](auto &r) { r.error = 3; }, {{"error", "capture_timeout"}}},
        {"error 7", [](auto &r) { r.error = 7; }, {{"error", "capture_failed"}}},
        {"error 4", [](auto &r) { r.error = 4; }, {{"error", "capture_failed"}}},
        {"state 1", [](auto &r) { r.state = 1; }, {{"state", "starting"}}},
        {"state 3", [](auto &r) { r.state = 3; }, {{"state", "ready"}}},
        {"state 5", [](auto &r) { r.state = 5; }, {{"state", "stopped"}}},
        {"state 4", [](auto &r) { r.state = 4; }, {{"state", "failed"}}},
        {"state 0", [](auto &r) { r.state = 0; }, {{"state", "failed"}}},
        {"state 6", [](auto &r) { r.state = 6; }, {{"state", "failed"}}},
        {"empty profile", [](auto &r) { r.profile.clear(); }, {{"profile", ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMicrophoneRecordingRecord record = fullRecordingRecord();
        c.change(record);
        h.engine->setMicrophoneRecordingRecord(record);
        Value expected = full;
        for (const auto &[key, value] : c.changed) expected = withEntry(expected, key, value);
        EXPECT_EQ(h.result("microphoneRecording.v1.snapshot", arguments(kMethods[4])), expected);
    }
}

TEST(MicrophoneCommands, EngineStatusesBecomeTheFamilysErrors) {
    struct Case {
        const char *method;
        const char *engineCall;
        std::uint32_t status;
        const char *code;
    };
    const Case cases[] = {
        {"microphone.v1.start", "microphoneStart", 6, "microphone_busy"},
        {"microphone.v1.snapshot", "microphoneSnapshot", 6, "microphone_stale_generation"},
        {"microphone.v1.stop", "microphoneStop", 6, "microphone_stale_generation"},
        {"microphone.v1.start", "microphoneStart", 9, "microphone_failed"},
        {"microphone.v1.snapshot", "microphoneSnapshot", 3, "microphone_failed"},
        {"microphone.v1.stop", "microphoneStop", 2, "microphone_failed"},
        {"microphoneRecording.v1.start", "recordingStart", 6, "microphone_busy"},
        {"microphoneRecording.v1.snapshot", "recordingSnapshot", 6, "microphone_stale_generation"},
        {"microphoneRecording.v1.finish", "recordingFinishQuery", 6, "microphone_stale_generation"},
        {"microphoneRecording.v1.finish", "recordingFinish", 6, "microphone_stale_generation"},
        {"microphoneRecording.v1.discard", "recordingDiscard", 6, "microphone_stale_generation"},
        {"microphoneRecording.v1.start", "recordingStart", 9, "microphone_recording_not_ready"},
        {"microphoneRecording.v1.snapshot", "recordingSnapshot", 9, "microphone_recording_not_ready"},
        {"microphoneRecording.v1.finish", "recordingFinishQuery", 9, "microphone_recording_not_ready"},
        {"microphoneRecording.v1.finish", "recordingFinish", 9, "microphone_recording_not_ready"},
        {"microphoneRecording.v1.discard", "recordingDiscard", 9, "microphone_recording_not_ready"},
        {"microphoneRecording.v1.start", "recordingStart", 1, "microphone_failed"},
        {"microphoneRecording.v1.snapshot", "recordingSnapshot", 3, "microphone_failed"},
        {"microphoneRecording.v1.finish", "recordingFinishQuery", 7, "microphone_failed"},
        {"microphoneRecording.v1.finish", "recordingFinish", 2, "microphone_failed"},
        {"microphoneRecording.v1.discard", "recordingDiscard", 4, "microphone_failed"},
    };
    PluginHarness h;
    startWithTables(h);
    h.engine->setMicrophoneRecordingRecord(fullRecordingRecord());
    h.engine->setWav(std::vector<unsigned char>(100, 1));
    const Value generation = withEntry(PluginHarness::envelope(), "generation", 3);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.engineCall) + " " + std::to_string(c.status));
        h.engine->setMicrophoneStatus(c.engineCall, c.status);
        const bool recording = std::string(c.method).starts_with("microphoneRecording");
        expectError(h.call(c.method, generation), c.code, recording ? kRecordingRejected : kTestRejected);
        // A refusal of the size query ends the finish: the engine is not asked for the file.
        const auto calls = h.engine->microphoneCalls();
        EXPECT_EQ(calls.back().name, c.engineCall);
        h.engine->setMicrophoneStatus(c.engineCall,
                                      std::string(c.engineCall) == "recordingFinishQuery" ? 2 : 0);
    }
}

TEST(MicrophoneCommands, FinishTakesExactlyTheSizeTheEngineNamesWithinTheWavBounds) {
    struct Case {
        std::uint32_t size;
        bool accepted;
    };
    const Case cases[] = {{43, false},      {44, true}, {960'044, true},
                          {960'045, false}, {0, false}, {0xFFFFFFFF, false}};
    PluginHarness h;
    startWithTables(h);
    ScriptedMicrophoneRecordingRecord record = fullRecordingRecord();
    const Value generation = withEntry(PluginHarness::envelope(), "generation", kGeneration);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<unsigned char> wav(c.accepted ? c.size : 64);
        for (std::size_t i = 0; i < wav.size(); ++i) wav[i] = static_cast<unsigned char>(i * 7 + 3);
        h.engine->setWav(wav);
        record.wavSize = c.size;
        h.engine->setMicrophoneRecordingRecord(record);
        const auto before = h.engine->microphoneCalls().size();
        const MethodReply reply = h.call("microphoneRecording.v1.finish", generation);
        const auto calls = h.engine->microphoneCalls();
        if (!c.accepted) {
            expectError(reply, "microphone_failed", kRecordingRejected);
            EXPECT_EQ(calls.size(), before + 1) << "asked for a file of an impossible size";
            continue;
        }
        ASSERT_EQ(reply.kind(), Kind::success);
        EXPECT_EQ(reply.result(), Value::map({
                                      {"schemaVersion", 1},
                                      {"generation", kGeneration},
                                      {"durationMillis", 1500},
                                      {"rateHz", 48000},
                                      {"channels", 1},
                                      {"wav", QByteArray(reinterpret_cast<const char *>(wav.data()),
                                                         static_cast<qsizetype>(wav.size()))},
                                  }));
        ASSERT_EQ(calls.size(), before + 2);
        EXPECT_EQ(calls.back().bufferSize, c.size);
    }

    // A finish that needs no buffer answers at once, with no file.
    h.engine->setMicrophoneStatus("recordingFinishQuery", 0);
    record.rateHz = 0;
    record.channels = 0;
    h.engine->setMicrophoneRecordingRecord(record);
    const auto before = h.engine->microphoneCalls().size();
    EXPECT_EQ(h.result("microphoneRecording.v1.finish", generation), Value::map({
                                                                         {"schemaVersion", 1},
                                                                         {"generation", kGeneration},
                                                                         {"durationMillis", 1500},
                                                                         {"rateHz", Value()},
                                                                         {"channels", Value()},
                                                                         {"wav", QByteArray()},
                                                                     }));
    EXPECT_EQ(h.engine->microphoneCalls().size(), before + 1);
}

TEST(MicrophoneCommands, EngineTextsAreReadWithinTheirFieldsAndDecodedAsUtf8) {
    struct Case {
        const char *name;
        std::string testProfile;       // 32-byte field, followed by the error field
        std::string testError;         // 64-byte field, the last of the record
        std::string recordingProfile;  // 96-byte field, the last of the record
        QString expectedTestProfile;
        Value expectedTestError;
        QString expectedRecordingProfile;
    };
    const Case cases[] = {
        {"fields without a NUL are taken whole", std::string(32, 'p'), std::string(64, 'e'),
         std::string(96, 'r'), QString(32, QChar('p')), QString(64, QChar('e')), QString(96, QChar('r'))},
        {"a text ends at its NUL", std::string("ab\0cd", 5), std::string("x\0yz", 4),
         std::string("\0tail", 5), "ab", "x", ""},
        {"UTF-8 texts", "Шумоподавление", "Ошибка", "Студия", QString::fromUtf8("Шумоподавление"),
         QString::fromUtf8("Ошибка"), QString::fromUtf8("Студия")},
        {"bytes that are not UTF-8", "\xED\xA0\x80x", "bad \xFF\xFE text", "\xC0\xAF",
         QString::fromUtf16(u"\uFFFD\uFFFD\uFFFDx"), QString::fromUtf16(u"bad \uFFFD\uFFFD text"),
         QString::fromUtf16(u"\uFFFD\uFFFD")},
        {"a character cut by the field's end", std::string(31, 'a') + "\xD0\x9F", "ok",
         std::string(95, 'b') + "\xD0\x9F", QString(31, QChar('a')) + QChar(0xFFFD), "ok",
         QString(95, QChar('b')) + QChar(0xFFFD)},
    };
    PluginHarness h;
    startWithTables(h);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMicrophoneTestRecord test = fullTestRecord();
        test.profile = c.testProfile;
        test.error = c.testError;
        h.engine->setMicrophoneTestRecord(test);
        ScriptedMicrophoneRecordingRecord recording = fullRecordingRecord();
        recording.profile = c.recordingProfile;
        h.engine->setMicrophoneRecordingRecord(recording);

        const Value testReply = h.result("microphone.v1.snapshot", arguments(kMethods[1]));
        EXPECT_EQ(testReply.find("profile")->asString(), c.expectedTestProfile);
        EXPECT_EQ(*testReply.find("error"), c.expectedTestError);
        const Value recordingReply = h.result("microphoneRecording.v1.snapshot", arguments(kMethods[4]));
        EXPECT_EQ(recordingReply.find("profile")->asString(), c.expectedRecordingProfile);
    }
}

TEST(MicrophoneCommands, TheEngineIsAskedOnTheWorkerInTheOrderTheCommandsWereAdmitted) {
    PluginHarness h;
    startWithTables(h);
    h.engine->setWav(std::vector<unsigned char>(44, 1));
    h.engine->hold("microphoneStart");
    auto start = h.send("microphone.v1.start", PluginHarness::envelope());
    h.scheduler.advance(std::chrono::microseconds(0));  // the router admits it
    ASSERT_TRUE(h.engine->waitUntilHeld("microphoneStart"));
    auto finish =
        h.send("microphoneRecording.v1.finish", withEntry(PluginHarness::envelope(), "generation", 4));
    auto stop = h.send("microphone.v1.stop", withEntry(PluginHarness::envelope(), "generation", 5));
    // While the engine is busy the platform thread still answers what the router refuses.
    expectError(h.call("microphone.v1.stop", withEntry(PluginHarness::envelope(), "generation", 0)),
                "invalid_argument", "Invalid microphone request.");
    EXPECT_FALSE(start.isCompleted());
    h.engine->release("microphoneStart");
    for (auto *reply : {&start, &finish, &stop}) {
        const std::optional<MethodReply> answer = h.wait(*reply);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->kind(), Kind::success);
    }
    const auto calls = h.engine->microphoneCalls();
    EXPECT_EQ(names(calls), (std::vector<std::string>{"microphoneStart", "recordingFinishQuery",
                                                      "recordingFinish", "microphoneStop"}));
    EXPECT_EQ(calls.back().generation, 5u);
}

}  // namespace
}  // namespace vexo_webrtc
