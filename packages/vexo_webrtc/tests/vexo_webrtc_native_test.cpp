#include "vexo_webrtc/vexo_webrtc_native.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "vexo_webrtc/tests/webrtc_test_support.h"

namespace vexo::webrtc_test {
namespace {

using value::Value;

Value envelope(qint64 requestId, std::vector<std::pair<QString, Value>> fields) {
    std::vector<std::pair<QString, Value>> entries{{"protocolVersion", 2},
                                                   {"schemaVersion", 1},
                                                   {"requestId", requestId},
                                                   {"timeoutMicros", 10'000'000}};
    for (auto &field : fields) entries.push_back(std::move(field));
    return Value::map(std::move(entries));
}

TEST(VexoWebRtcNative, EachInstanceNumbersItsRequestsFromOneAndRefusedArgumentsTakeNoNumber) {
    Fixture f;
    VexoWebRtcNative second(f.engine.messenger());
    f.value(f.native.setMuted("call-1", 7, true));
    f.value(second.close("call-2", 7));
    f.value(f.native.close("call-1", 7));
    ASSERT_EQ(f.plugin.requests().size(), 3U);
    EXPECT_EQ(*f.plugin.requests()[0].arguments.find("requestId"), Value(1));
    EXPECT_EQ(*f.plugin.requests()[1].arguments.find("requestId"), Value(1));
    EXPECT_EQ(*f.plugin.requests()[2].arguments.find("requestId"), Value(2));

    EXPECT_EQ(f.failure(f.native.setMuted(" \t", 7, true)),
              R"(Invalid argument (callRef): Must not be empty.: " \t")");
    EXPECT_EQ(f.failure(f.native.close("call-1", 0)),
              "Invalid argument (expectedCallGeneration): Must be positive.: 0");
    EXPECT_EQ(f.plugin.requests().size(), 3U);  // nothing was sent
    f.value(f.native.setMuted("call-1", 7, false));
    EXPECT_EQ(*f.lastArguments().find("requestId"), Value(3));
}

TEST(VexoWebRtcNative, ArgumentsAreCheckedBeforeAnythingIsSent) {
    Fixture f;
    const std::vector<std::pair<std::function<async::Future<void>()>, QString>> rows{
        {[&] { return settled(f.native.createAnswer("call-1", answer(), false)); },
         "Invalid argument(s) (remoteOffer): An SDP offer is required."},
        {[&] { return settled(f.native.answerRemoteOffer("call-1", 7, answer())); },
         "Invalid argument(s) (remoteOffer): An SDP offer is required."},
        // The description is checked before the call reference.
        {[&] { return settled(f.native.answerRemoteOffer("", 7, answer())); },
         "Invalid argument(s) (remoteOffer): An SDP offer is required."},
        {[&] { return settled(f.native.applyReofferAnswer("call-1", 7, false, answer(), answer())); },
         "Invalid argument(s): applyReofferAnswer requires a local offer and remote answer."},
        {[&] { return settled(f.native.applyReofferAnswer("call-1", 7, false, offer(), offer())); },
         "Invalid argument(s): applyReofferAnswer requires a local offer and remote answer."},
        {[&] { return settled(f.native.createOffer("", true)); },
         R"(Invalid argument (callRef): Must not be empty.: "")"},
        {[&] { return settled(f.native.restoreHeldDirection("call-1", -3, true)); },
         "Invalid argument (expectedCallGeneration): Must be positive.: -3"},
    };
    for (const auto &[command, expected] : rows) {
        EXPECT_EQ(f.failure(command()), expected);
    }
    EXPECT_TRUE(f.plugin.requests().empty());
    f.value(f.native.close("call-1", 7));
    EXPECT_EQ(*f.lastArguments().find("requestId"), Value(1));
}

TEST(VexoWebRtcNative, EveryRequestCarriesTheEnvelopeAndItsFieldsInOrder) {
    Fixture f;
    const Value remoteOffer = Value::map({{"type", "offer"}, {"sdp", "v=0 offer"}});
    const Value remoteAnswer = Value::map({{"type", "answer"}, {"sdp", "v=0 answer"}});
    struct Row {
        std::function<async::Future<void>()> command;
        QString method;
        std::vector<std::pair<QString, Value>> fields;
    };
    const std::vector<Row> rows{
        {[&] { return settled(f.native.disposeEngine()); }, "engine.v1.dispose", {}},
        {[&] { return settled(f.native.createOffer("call-1", true)); },
         "call.v1.createOffer",
         {{"callRef", "call-1"}, {"held", false}, {"sharedAudioCapture", true}}},
        {[&] { return settled(f.native.createAnswer("call-1", offer(), false)); },
         "call.v1.createAnswer",
         {{"callRef", "call-1"}, {"remoteDescription", remoteOffer}, {"sharedAudioCapture", false}}},
        {[&] { return settled(f.native.createReoffer("call-1", 7, true)); },
         "call.v1.createReoffer",
         {{"callRef", "call-1"}, {"expectedCallGeneration", 7}, {"held", true}}},
        {[&] { return settled(f.native.answerRemoteOffer("call-1", 7, offer())); },
         "call.v1.answerRemoteOffer",
         {{"callRef", "call-1"}, {"expectedCallGeneration", 7}, {"remoteDescription", remoteOffer}}},
        {[&] { return settled(f.native.applyRemoteDescription("call-1", 7, answer())); },
         "call.v1.applyRemoteDescription",
         {{"callRef", "call-1"}, {"expectedCallGeneration", 7}, {"remoteDescription", remoteAnswer}}},
        {[&] { return settled(f.native.applyReofferAnswer("call-1", 7, true, offer(), answer())); },
         "call.v1.applyReofferAnswer",
         {{"callRef", "call-1"},
          {"expectedCallGeneration", 7},
          {"localOffer", remoteOffer},
          {"remoteAnswer", remoteAnswer},
          {"held", true}}},
        {[&] { return settled(f.native.restoreHeldDirection("call-1", 7, false)); },
         "call.v1.restoreHeldDirection",
         {{"callRef", "call-1"}, {"expectedCallGeneration", 7}, {"held", false}}},
        {[&] { return settled(f.native.setMuted("call-1", 7, true)); },
         "call.v1.setMuted",
         {{"callRef", "call-1"}, {"expectedCallGeneration", 7}, {"muted", true}}},
        {[&] { return settled(f.native.close("call-1", 7)); },
         "call.v1.close",
         {{"callRef", "call-1"}, {"expectedCallGeneration", 7}}},
    };
    qint64 requestId = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.method.toStdString());
        f.value(row.command());  // the valid reply of each is accepted
        ASSERT_FALSE(f.plugin.requests().empty());
        EXPECT_EQ(f.plugin.requests().back().method, row.method);
        EXPECT_EQ(f.lastArguments(), envelope(++requestId, row.fields));  // ordered comparison
    }
}

TEST(VexoWebRtcNative, DescribeIsSentWithoutArgumentsAndTakesNoRequestNumber) {
    Fixture f;
    const VexoWebRtcBackendInfo info = f.value(f.native.describeBackend());
    ASSERT_EQ(f.plugin.requests().size(), 1U);
    EXPECT_EQ(f.plugin.requests()[0].method, "backend.v1.describe");
    EXPECT_TRUE(f.plugin.requests()[0].arguments.isNull());
    EXPECT_EQ(info.platform, "linux");
    EXPECT_EQ(info.implementation, "scripted");
    EXPECT_TRUE(info.nativeEngineLinked);
    EXPECT_EQ(info.availability, VexoWebRtcBackendAvailability::available);
    EXPECT_EQ(info.unavailableReason, std::nullopt);
    EXPECT_EQ(info.capabilities,
              (QSet<QString>{"microphoneTest", "microphoneRecording", "experimentalMultiCall"}));
    f.value(f.native.disposeEngine());
    EXPECT_EQ(*f.lastArguments().find("requestId"), Value(1));
}

TEST(VexoWebRtcNative, DescribeRepliesOutsideTheProtocolAreRefused) {
    using Edit = std::function<Value(Value)>;
    const std::vector<std::pair<Edit, QString>> rows{
        // The ABI check runs on a reply that is otherwise valid, and has no label.
        {[](Value r) { return withEntry(r, "pluginAbiVersion", 3); },
         "Unsupported native plugin ABI 3; expected 2"},
        {[](Value r) { return withEntry(r, "diagnosticSchemaVersion", 2); },
         "backend uses diagnostic schema 2; expected 1"},
        {[](Value r) {
             return withEntry(r, "capabilities", Value::list({"microphoneTest", 4}));
         },
         "describeBackend: capabilities entries must be Strings"},
        {[](Value r) { return withEntry(r, "capabilities", "microphoneTest"); },
         "describeBackend: capabilities must be a list"},
        {[](Value r) { return withoutEntry(r, "buildIdentifier"); },
         "describeBackend: buildIdentifier must be a String"},
        {[](Value r) { return withEntry(r, "nativeEngineLinked", 1); },
         "describeBackend: nativeEngineLinked must be a bool"},
        {[](Value r) { return withEntry(r, "artifactSha256", 5); },
         "describeBackend: artifactSha256 must be a String or null"},
        // The parser runs in order: the first broken rule is the one reported.
        {[](Value r) { return withEntry(withEntry(r, "pluginAbiVersion", "2"), "backendName", 1); },
         "describeBackend: backendName must be a String"},
        {[](Value) { return Value::list({}); }, "describeBackend: payload must be a map"},
    };
    for (const auto &[edit, expected] : rows) {
        Fixture f;
        f.plugin.edit("backend.v1.describe",
                      [edit](Value reply, const value::MethodCall &) { return edit(reply); });
        EXPECT_EQ(f.failure(f.native.describeBackend()), protocol(expected));
    }
}

TEST(VexoWebRtcNative, DescribeReadsEnumerationsLeniently) {
    Fixture f;
    f.plugin.edit("backend.v1.describe", [](Value reply, const value::MethodCall &) {
        return withEntry(withEntry(reply, "availability", "degraded"), "unavailableReason", "nativeFailure");
    });
    VexoWebRtcBackendInfo info = f.value(f.native.describeBackend());
    EXPECT_EQ(info.availability, VexoWebRtcBackendAvailability::unknown);
    EXPECT_EQ(info.unavailableReason, VexoWebRtcUnavailableReason::nativeFailure);
    f.plugin.edit("backend.v1.describe", [](Value reply, const value::MethodCall &) {
        return withEntry(withEntry(reply, "availability", 1), "unavailableReason", "lost");
    });
    info = f.value(f.native.describeBackend());
    EXPECT_EQ(info.availability, VexoWebRtcBackendAvailability::unknown);
    EXPECT_EQ(info.unavailableReason, VexoWebRtcUnavailableReason::unknown);
}

TEST(VexoWebRtcNative, DisposeProvesACompletedTeardownWithNothingLeft) {
    using Edit = std::function<Value(Value)>;
    const std::vector<std::pair<Edit, QString>> rows{
        {[](Value r) { return r; }, ""},
        {[](Value r) { return withEntry(r, "outcome", "alreadyClosed"); }, ""},
        {[](Value r) { return withEntry(r, "outcome", "unknown"); },
         "engine.v1.dispose did not prove a completed or alreadyClosed teardown outcome"},
        {[](Value r) { return withEntry(r, "outcome", "deferred"); },
         "engine.v1.dispose did not prove a completed or alreadyClosed teardown outcome"},
        {[](Value r) { return withPostcondition(r, "callbackBarrierReached", false); },
         "engine.v1.dispose did not prove a callback barrier with no remaining native objects or capture "
         "leases"},
        {[](Value r) { return withPostcondition(r, "sharedCaptureLeases", 1); },
         "engine.v1.dispose did not prove a callback barrier with no remaining native objects or capture "
         "leases"},
        {[](Value r) { return withEntry(r, "requestId", 2); },
         "engine.v1.dispose completed request 2; expected 1"},
        {[](Value r) { return withEntry(withEntry(r, "schemaVersion", 2), "requestId", 2); },
         "engine.v1.dispose uses call schema 2; expected 1"},
        {[](Value r) { return withPostcondition(r, "remainingObjects", Value()); },
         "engine.v1.dispose: remainingObjects must be an int"},
        {[](Value r) { return withEntry(r, "operationId", " "); },
         "engine.v1.dispose: operationId must not be empty"},
        {[](Value r) { return withEntry(r, "postcondition", Value::list({})); },
         "engine.v1.dispose: postcondition must be a map"},
    };
    for (const auto &[edit, expected] : rows) {
        Fixture f;
        f.plugin.edit("engine.v1.dispose",
                      [edit](Value reply, const value::MethodCall &) { return edit(reply); });
        auto result = f.native.disposeEngine();
        if (expected.isEmpty()) {
            EXPECT_TRUE(f.value(result).callbackBarrierReached);
        } else {
            EXPECT_EQ(f.failure(result), protocol(expected));
        }
    }
}

TEST(VexoWebRtcNative, AnErrorReplyBecomesANativeExceptionAndAMissingPluginPassesUnchanged) {
    Fixture f;
    f.plugin.answerError("call.v1.setMuted", "timeout",
                         "Native call command did not reach its postcondition.");
    auto muted = f.native.setMuted("call-1", 7, true);
    f.scheduler.runUntilIdle();
    ASSERT_TRUE(muted.hasError());
    try {
        std::rethrow_exception(muted.error().exception);
    } catch (const VexoWebRtcNativeException &error) {
        EXPECT_EQ(error.toString(),
                  "VexoWebRtcNativeException(timeout): Native call command did not reach its postcondition.");
        EXPECT_EQ(error.code(), "timeout");
        EXPECT_TRUE(error.details().empty());
    }

    f.plugin.answerError("engine.v1.dispose", "cleanup_failed", std::nullopt, Value::map({{"remaining", 2}}));
    const auto dispose = f.native.disposeEngine();
    f.scheduler.runUntilIdle();
    try {
        std::rethrow_exception(dispose.error().exception);
    } catch (const VexoWebRtcNativeException &error) {
        EXPECT_EQ(error.toString(),
                  "VexoWebRtcNativeException(cleanup_failed): Native VEXO WebRTC operation failed.");
        EXPECT_EQ(Value(error.details()), Value::map({{"remaining", 2}}));
    }

    async::FakeScheduler scheduler;
    engine::Engine bare(scheduler);
    VexoWebRtcNative alone(bare.messenger());
    const auto describe = alone.describeBackend();
    scheduler.runUntilIdle();
    ASSERT_TRUE(describe.hasError());
    EXPECT_EQ(async::errorText(describe.error().exception),
              "MissingPluginException(No implementation found for method backend.v1.describe on channel "
              "com.kordel.vexo_webrtc/native_methods)");
    try {
        std::rethrow_exception(describe.error().exception);
    } catch (const engine::MissingPluginException &error) {
        EXPECT_EQ(error.reason(), engine::MissingPluginException::Reason::noHandler);
    }
}

TEST(VexoWebRtcNative, AReceiptIsDecodedWithEveryFieldTheProofsRelyOn) {
    Fixture f;
    const VexoWebRtcDescriptionResult result = f.value(f.native.createOffer("call-1", true));
    VexoWebRtcOperationReceipt expected;
    expected.schemaVersion = 1;
    expected.requestId = 1;
    expected.outcome = VexoWebRtcOperationOutcome::completed;
    expected.completedAtMonotonicMicros = 5'000'000;
    expected.callRef = "call-1";
    expected.callGeneration = 7;
    expected.sourceRef = "source-3";
    expected.senderRef = "sender-4";
    expected.postcondition = {.signalingState = "haveLocalOffer",
                              .iceGatheringState = "complete",
                              .peerConnectionState = "connected",
                              .held = false,
                              .mutedPreference = false,
                              .trackEnabled = true,
                              .senderEncodingActive = true,
                              .sharedCaptureLeases = 1,
                              .remainingObjects = 3,
                              .pendingHeld = std::nullopt,
                              .unmuteDeferred = false,
                              .preferredDirection = "sendrecv",
                              .sharedAudioCapture = true,
                              .sourceGeneration = 1};
    EXPECT_EQ(result.receipt, expected);
    EXPECT_EQ(result.description.type(), VexoWebRtcSessionDescriptionType::offer);
    EXPECT_TRUE(result.description.sdp().startsWith("v=0\r\n"));
}

TEST(VexoWebRtcNative, AReplyReachesItsCallerAfterTheInstanceIsGone) {
    Fixture f;
    auto native = std::make_unique<VexoWebRtcNative>(f.engine.messenger());
    auto offer = native->createOffer("call-1", false);
    auto closed = native->close("call-1", 7);
    native.reset();
    EXPECT_EQ(f.value(offer).receipt.requestId, 1);
    EXPECT_EQ(f.value(closed).requestId, 2);
}

TEST(VexoWebRtcSessionDescription, RefusesAnUnknownTypeAndABlankSdp) {
    EXPECT_THROW(VexoWebRtcSessionDescription(VexoWebRtcSessionDescriptionType::unknown, "v=0"), FormatError);
    try {
        VexoWebRtcSessionDescription(VexoWebRtcSessionDescriptionType::offer, " \r\n");
        ADD_FAILURE() << "a blank SDP was accepted";
    } catch (const FormatError &error) {
        EXPECT_EQ(error.message(), "session description SDP must not be empty");
    }
    EXPECT_EQ(answer(" v=0 ").toValue(), Value::map({{"type", "answer"}, {"sdp", " v=0 "}}));
}

}  // namespace
}  // namespace vexo::webrtc_test
