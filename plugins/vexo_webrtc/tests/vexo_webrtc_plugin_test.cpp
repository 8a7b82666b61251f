#include "plugins/vexo_webrtc/vexo_webrtc_plugin.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "plugins/vexo_webrtc/testing/plugin_harness.h"
#include "testing/support/qt_printers.h"

namespace vexo_webrtc {
namespace {

using testing::PluginHarness;
using vexo::value::MethodReply;
using vexo::value::Value;
using Kind = MethodReply::Kind;

// The envelope with one entry replaced (or removed, for a null value).
Value envelopeWith(const char *key, Value value) {
    std::vector<std::pair<QString, Value>> entries;
    const Value envelope = PluginHarness::envelope();
    for (const auto &[name, entry] : envelope.asMap()) {
        if (name == QLatin1String(key)) {
            if (!value.isNull()) entries.emplace_back(name, value);
        } else {
            entries.emplace_back(name, entry);
        }
    }
    return Value::map(std::move(entries));
}

Value withGeneration(Value envelope) {
    std::vector<std::pair<QString, Value>> entries(envelope.asMap().begin(), envelope.asMap().end());
    entries.emplace_back("generation", 3);
    return Value::map(std::move(entries));
}

void expectError(const MethodReply &reply, const char *code, const char *message) {
    EXPECT_EQ(reply.kind(), Kind::error);
    EXPECT_EQ(reply.error().code, QString::fromLatin1(code));
    EXPECT_EQ(reply.error().message, QString::fromLatin1(message));
    EXPECT_TRUE(reply.error().details.isNull());
}

QString text(const Value &map, const char *key) {
    const Value *value = map.find(QString::fromLatin1(key));
    return value != nullptr && value->isString() ? value->asString() : QStringLiteral("<none>");
}

std::vector<QString> capabilities(const Value &describe) {
    std::vector<QString> names;
    for (const Value &entry : describe.find("capabilities")->asList()) names.push_back(entry.asString());
    return names;
}

TEST(VexoWebRtcPlugin, WithoutAnEngineLibraryDescribeReportsTheLoaderStatus) {
    PluginHarness h;
    h.engine->present = false;
    h.start();
    const Value describe = h.result("backend.v1.describe");
    EXPECT_EQ(describe, Value::map({
                            {"backendName", "vexo_webrtc"},
                            {"platform", "linux"},
                            {"pluginVersion", "0.1.0"},
                            {"pluginAbiVersion", 2},
                            {"diagnosticSchemaVersion", 1},
                            {"implementation", "native-loader"},
                            {"nativeEngineLinked", false},
                            {"availability", "unavailable"},
                            {"unavailableReason", "nativeEngineNotLinked"},
                            {"libWebRtcRevision", Value()},
                            {"buildIdentifier", "library_not_found"},
                            {"artifactSha256", Value()},
                            {"capabilities", Value::list({})},
                        }));
}

TEST(VexoWebRtcPlugin, ALibraryTheSystemRefusesIsDescribedWithTheSystemsOwnText) {
    PluginHarness h;
    h.engine->loadFailure = "/opt/vexo/libvexo_webrtc_native.so: wrong ELF class: ELFCLASS32";
    h.start();
    const Value describe = h.result("backend.v1.describe");
    EXPECT_EQ(text(describe, "availability"), "unavailable");
    EXPECT_EQ(text(describe, "unavailableReason"), "nativeEngineNotLinked");
    EXPECT_EQ(text(describe, "buildIdentifier"), "load_failed");
    EXPECT_EQ(text(describe, "loadError"), "/opt/vexo/libvexo_webrtc_native.so: wrong ELF class: ELFCLASS32");
    // The audio snapshot's diagnostics carry the same description.
    const Value snapshot = h.result("audio.v1.snapshot", Value::map({}));
    ASSERT_NE(snapshot.find("backend"), nullptr);
    EXPECT_EQ(text(*snapshot.find("backend"), "loadError"),
              "/opt/vexo/libvexo_webrtc_native.so: wrong ELF class: ELFCLASS32");
}

TEST(VexoWebRtcPlugin, DescribeListsTheCapabilitiesOfTheBuildRecordAndTablesInOrder) {
    struct Case {
        const char *name;
        std::uint64_t capabilities;
        std::vector<std::uint32_t> tables;
        std::uint32_t createStatus;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {"everything",
         0x3 | 0x4 | 0x8 | 0x10 | 0x20 | 0x100 | 0x200 | 0x400 | 0x800,
         {2, 3, 4, 5, 6},
         0,
         {"microphoneTest", "microphoneRecording", "nativeCaptureLevel", "experimentalSingleCall",
          "experimentalMultiCall", "audioReadback", "audioTransitions", "nativeCaptureClock",
          "nativeSenderStats", "audioRouteReadback", "mute"}},
        {"call bits without their tables",
         0x3 | 0x200 | 0x400 | 0x1000,
         {2},
         0,
         {"nativeCaptureLevel", "audioReadback"}},
        {"call tables without their bits", 0x3, {3, 4, 6}, 0, {"microphoneRecording", "audioReadback"}},
        {"unavailable engine", 0x3 | 0x4 | 0x400, {4, 5}, 6, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PluginHarness h;
        h.engine->capabilities = c.capabilities;
        h.engine->offeredTables = c.tables;
        h.engine->createStatus = c.createStatus;
        h.start();
        const Value describe = h.result("backend.v1.describe");
        EXPECT_EQ(capabilities(describe), c.expected);
        EXPECT_EQ(text(describe, "availability"), c.createStatus == 0 ? "available" : "unavailable");
        if (c.createStatus != 0) {
            EXPECT_EQ(text(describe, "unavailableReason"), "nativeFailure");
        }
        EXPECT_EQ(text(describe, "implementation"), "scripted-native");
        EXPECT_EQ(text(describe, "buildIdentifier"), "scripted-build-1");
        EXPECT_EQ(text(describe, "libWebRtcRevision"), QString::fromLatin1(pluginWebRtcRevision()));
    }
}

TEST(VexoWebRtcPlugin, RefusesABadEnvelopeWithTheMessageOfTheMethodsFamily) {
    struct Family {
        const char *method;
        const char *message;
    };
    const Family families[] = {
        {"engine.v1.dispose", "Invalid versioned dispose request."},
        {"call.v1.createOffer", "Invalid versioned call request."},
        {"microphone.v1.start", "Invalid microphone request."},
        {"microphoneRecording.v1.start", "Invalid microphone recording request."},
    };
    const std::pair<const char *, Value> envelopes[] = {
        {"protocolVersion 3", envelopeWith("protocolVersion", 3)},
        {"schemaVersion 2", envelopeWith("schemaVersion", 2)},
        {"requestId 0", envelopeWith("requestId", 0)},
        {"requestId -1", envelopeWith("requestId", -1)},
        {"no requestId", envelopeWith("requestId", Value())},
        {"requestId as text", envelopeWith("requestId", "1")},
        {"timeoutMicros 0", envelopeWith("timeoutMicros", 0)},
        {"timeoutMicros 60,000,001", envelopeWith("timeoutMicros", 60'000'001)},
        {"a list", Value::list({PluginHarness::envelope()})},
    };
    PluginHarness h;
    h.start();
    for (const Family &family : families) {
        for (const auto &[name, arguments] : envelopes) {
            SCOPED_TRACE(std::string(family.method) + ": " + name);
            expectError(h.call(family.method, arguments), "invalid_argument", family.message);
        }
    }
}

TEST(VexoWebRtcPlugin, AcceptsTheTimeoutBoundsAndRoutesByExactFamilyNames) {
    PluginHarness h;
    h.start();
    for (const qint64 timeout : {qint64{1}, qint64{60'000'000}}) {
        SCOPED_TRACE(timeout);
        const Value envelope = envelopeWith("timeoutMicros", timeout);
        EXPECT_EQ(h.call("engine.v1.dispose", envelope).kind(), Kind::success);
        // The scripted engine offers no microphone table: each family refuses only after the router
        // let it pass.
        expectError(h.call("call.v1.createOffer", envelope), "invalid_argument", "Invalid call reference.");
        expectError(h.call("microphone.v1.stop", withGeneration(envelope)), "unsupported",
                    "WebRTC microphone test unavailable.");
        expectError(h.call("microphoneRecording.v1.finish", withGeneration(envelope)), "unsupported",
                    "WebRTC microphone recording unavailable.");
    }
    expectError(h.call("microphone.v1.stop", PluginHarness::envelope()), "invalid_argument",
                "Invalid microphone request.");
    expectError(h.call("call.v1.x", PluginHarness::envelope()), "invalid_argument",
                "Invalid call reference.");
    EXPECT_EQ(h.call("call.v1", PluginHarness::envelope()).kind(), Kind::notImplemented);
    EXPECT_EQ(h.call("microphone.v1.pause", PluginHarness::envelope()).kind(), Kind::notImplemented);
    EXPECT_EQ(h.call("backend.v1.describe", Value::list({})).kind(), Kind::success);
    expectError(h.call("audio.v1.snapshot", Value()), "invalid_argument",
                "Snapshot selectors must be a map.");
    expectError(h.call("audio.v1.snapshot", Value::map({{"senderRef", "sender-1"}})), "unsupported",
                "Exact audio selectors are not ready.");
}

TEST(VexoWebRtcPlugin, HoldsAtMost64PendingResultsAndARefusedCommandTakesNoId) {
    PluginHarness h;
    h.engine->hold("create");
    h.start();
    ASSERT_TRUE(h.engine->waitUntilHeld("create"));
    // Ids near the end of the counter show which command took one.
    const qint64 last = std::numeric_limits<qint64>::max();
    h.plugin->setNextPendingIdForTesting(last - 64);
    std::vector<vexo::async::Future<std::optional<QByteArray>>> waiting;
    for (int i = 0; i < 64; ++i) waiting.push_back(h.send("backend.v1.describe"));
    expectError(h.call("backend.v1.describe"), "operation_rejected", "The Windows command queue is full.");

    h.engine->release("create");
    for (auto &reply : waiting) {
        const auto answer = h.wait(reply);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->kind(), Kind::success);
    }
    // The refused command left the last id free; after it the counter is exhausted, not wrapped.
    EXPECT_EQ(h.call("backend.v1.describe").kind(), Kind::success);
    expectError(h.call("backend.v1.describe"), "operation_rejected", "The Windows command queue is full.");
}

TEST(VexoWebRtcPlugin, WithoutAViewEveryCommandIsRefusedAndNoTimerRuns) {
    PluginHarness h;
    h.start(/*withView=*/false);
    for (const auto &[method, arguments] :
         std::vector<std::pair<const char *, Value>>{{"backend.v1.describe", Value()},
                                                     {"engine.v1.dispose", PluginHarness::envelope()},
                                                     {"call.v1.close", PluginHarness::envelope()},
                                                     {"microphone.v1.start", PluginHarness::envelope()},
                                                     {"audio.v1.snapshot", Value::map({})}}) {
        SCOPED_TRACE(method);
        expectError(h.call(method, arguments), "backend_unavailable",
                    "The Windows dispatcher is unavailable.");
    }
    EXPECT_EQ(h.scheduler.pendingTimers(), 0u);
}

TEST(VexoWebRtcPlugin, WhenWakeUpsAreRefusedRepliesComeWithTheTimerAndDescribeReportsUnavailable) {
    PluginHarness h;
    h.start();
    EXPECT_EQ(text(h.result("backend.v1.describe"), "availability"), "available");

    h.wakeTarget->refuse = true;
    auto first = h.send("backend.v1.describe");
    ASSERT_TRUE(h.runUntil([&] { return h.wakeTarget->refused.load() > 0; }));
    h.scheduler.advance(std::chrono::milliseconds(49));
    EXPECT_FALSE(first.isCompleted());
    h.scheduler.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(first.isCompleted());
    // Built before its wake-up failed: still available.
    EXPECT_EQ(text(vexo::value::decodeReply(*first.value()).result(), "availability"), "available");

    auto second = h.send("backend.v1.describe");
    ASSERT_TRUE(h.runUntil([&] { return h.wakeTarget->refused.load() > 1; }));
    h.scheduler.advance(std::chrono::milliseconds(50));
    ASSERT_TRUE(second.isCompleted());
    EXPECT_EQ(text(vexo::value::decodeReply(*second.value()).result(), "availability"), "unavailable");

    h.wakeTarget->refuse = false;
    EXPECT_EQ(text(h.result("backend.v1.describe"), "availability"), "unavailable");  // built before its post
    EXPECT_EQ(text(h.result("backend.v1.describe"), "availability"), "available");
}

TEST(VexoWebRtcPlugin, TasksRunInPostingOrderFromStartUpToDestruction) {
    PluginHarness h;
    h.engine->hold("create");
    h.start();
    ASSERT_TRUE(h.engine->waitUntilHeld("create"));
    auto describe = h.send("backend.v1.describe");
    auto dispose = h.send("engine.v1.dispose", PluginHarness::envelope(17));
    auto later = h.send("backend.v1.describe");
    h.runUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_FALSE(describe.isCompleted());  // behind the start-up task

    h.engine->release("create");
    // Destroyed with all three still queued or unanswered: each is answered once, with its own result.
    h.destroy();
    for (auto *reply : {&describe, &dispose, &later}) {
        ASSERT_TRUE(reply->isCompleted());
        EXPECT_EQ(vexo::value::decodeReply(*reply->value()).kind(), Kind::success);
    }
    // The describe saw the engine that the start-up task created.
    EXPECT_EQ(text(vexo::value::decodeReply(*describe.value()).result(), "availability"), "available");
    EXPECT_EQ(h.engine->calls(), (std::vector<std::string>{"create", "removeCallback", "destroy", "create",
                                                           "removeCallback", "destroy"}));
}

TEST(VexoWebRtcPlugin, ADeferredStartRunsOnceAtTheHostsStartOrAheadOfTheFirstCommand) {
    for (const bool hostFirst : {true, false}) {
        SCOPED_TRACE(hostFirst ? "the host starts it" : "a command starts it");
        PluginHarness h;
        h.deferEngineStart = true;
        h.engine->hold("create");
        h.start();
        h.runUntil([] { return false; }, std::chrono::milliseconds(20));
        EXPECT_EQ(h.engine->loads(), 0);

        std::optional<vexo::async::Future<std::optional<QByteArray>>> describe;
        if (hostFirst) {
            h.plugin->StartEngine();
        } else {
            describe = h.send("backend.v1.describe");
            h.scheduler.advance(std::chrono::microseconds(0));  // the call reaches the plugin
        }
        ASSERT_TRUE(h.engine->waitUntilHeld("create"));
        if (describe) {
            h.runUntil([] { return false; }, std::chrono::milliseconds(20));
            EXPECT_FALSE(describe->isCompleted());  // behind the start it set off
        }
        h.plugin->StartEngine();
        h.engine->release("create");
        if (describe) {
            const auto reply = h.wait(*describe);
            ASSERT_TRUE(reply);
            EXPECT_EQ(text(reply->result(), "availability"), "available");
        }
        h.plugin->StartEngine();
        EXPECT_EQ(text(h.result("backend.v1.describe"), "availability"), "available");
        EXPECT_EQ(h.engine->loads(), 1);
        EXPECT_EQ(h.engine->calls(), (std::vector<std::string>{"create"}));
    }
}

TEST(VexoWebRtcPlugin, CommandsBeforeADeferredStartGetTheStartsOutcome) {
    PluginHarness h;
    h.deferEngineStart = true;
    h.engine->loadFailure = "/opt/vexo/libvexo_webrtc_native.so: cannot open shared object file";
    h.start();
    auto describe = h.send("backend.v1.describe");
    auto snapshot = h.send("audio.v1.snapshot", Value::map({}));
    auto microphone = h.send("microphone.v1.start", PluginHarness::envelope());
    h.plugin->StartEngine();
    for (auto *reply : {&describe, &snapshot}) {
        const auto answer = h.wait(*reply);
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->kind(), Kind::success);
        const Value &backend = reply == &describe ? answer->result() : *answer->result().find("backend");
        EXPECT_EQ(text(backend, "buildIdentifier"), "load_failed");
        EXPECT_EQ(text(backend, "loadError"),
                  "/opt/vexo/libvexo_webrtc_native.so: cannot open shared object file");
    }
    const auto refused = h.wait(microphone);
    ASSERT_TRUE(refused);
    expectError(*refused, "unsupported", "WebRTC microphone test unavailable.");
    EXPECT_EQ(h.engine->loads(), 1);
}

TEST(VexoWebRtcPlugin, DisposeAnswersAReceiptAndLeavesAFreshEngine) {
    PluginHarness h;
    h.clock->monotonic = 123'456;
    h.start();
    const Value receipt = h.result("engine.v1.dispose", PluginHarness::envelope(17));
    EXPECT_EQ(receipt, Value::map({
                           {"schemaVersion", 1},
                           {"requestId", 17},
                           {"operationId", "dispose-17"},
                           {"outcome", "completed"},
                           {"completedAtMonotonicMicros", 123'456},
                           {"postcondition", Value::map({{"callbackBarrierReached", true},
                                                         {"remainingObjects", 0},
                                                         {"sharedCaptureLeases", 0}})},
                       }));
    // A second sign-in in the same program finds a working engine.
    EXPECT_EQ(text(h.result("backend.v1.describe"), "availability"), "available");
    expectError(h.call("call.v1.createOffer", PluginHarness::envelope()), "invalid_argument",
                "Invalid call reference.");
    EXPECT_EQ(text(h.result("engine.v1.dispose", PluginHarness::envelope(18)), "outcome"), "completed");
    EXPECT_EQ(h.engine->calls(), (std::vector<std::string>{"create", "removeCallback", "destroy", "create",
                                                           "removeCallback", "destroy", "create"}));
}

TEST(VexoWebRtcPlugin, DisposeOutcomeFollowsTheEnginesDestroyAndRecreate) {
    struct Case {
        const char *name;
        std::uint32_t destroyStatus;
        std::uint32_t recreateStatus;
        bool succeeds;
        const char *availability;  // afterwards
        bool callsRefused;         // afterwards
    };
    const Case cases[] = {
        {"destroyed", 0, 0, true, "available", false},
        {"already destroyed", 5, 0, true, "available", false},
        {"destroy failed", 7, 0, false, "unavailable", true},
        {"recreate failed", 0, 6, true, "unavailable", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PluginHarness h;
        h.engine->destroyStatus = c.destroyStatus;
        h.start();
        ASSERT_EQ(text(h.result("backend.v1.describe"), "availability"), "available");
        h.engine->createStatus = c.recreateStatus;
        const MethodReply reply = h.call("engine.v1.dispose", PluginHarness::envelope());
        if (c.succeeds) {
            EXPECT_EQ(reply.kind(), Kind::success);
        } else {
            expectError(reply, "cleanup_failed", "Native engine destruction failed.");
        }
        const Value describe = h.result("backend.v1.describe");
        EXPECT_EQ(text(describe, "availability"), c.availability);
        if (std::string(c.availability) != "available") {
            EXPECT_EQ(text(describe, "unavailableReason"), "nativeFailure");
        }
        const MethodReply call = h.call("call.v1.close", PluginHarness::envelope());
        if (c.callsRefused) {
            expectError(call, "backend_unavailable", "The native engine was disposed.");
        } else {
            expectError(call, "invalid_argument", "Invalid call reference.");
        }
        h.engine->destroyStatus = 0;
    }
}

TEST(VexoWebRtcPlugin, ADisposeRefusedForAFullQueueDoesNotDispose) {
    PluginHarness h;
    h.engine->hold("create");
    h.start();
    ASSERT_TRUE(h.engine->waitUntilHeld("create"));
    std::vector<vexo::async::Future<std::optional<QByteArray>>> waiting;
    for (int i = 0; i < 64; ++i) waiting.push_back(h.send("backend.v1.describe"));
    expectError(h.call("engine.v1.dispose", PluginHarness::envelope()), "operation_rejected",
                "The Windows command queue is full.");
    h.engine->release("create");
    for (auto &reply : waiting) ASSERT_TRUE(h.wait(reply).has_value());
    expectError(h.call("call.v1.close", PluginHarness::envelope()), "invalid_argument",
                "Invalid call reference.");
    EXPECT_EQ(h.engine->calls(), std::vector<std::string>{"create"});
}

}  // namespace
}  // namespace vexo_webrtc
