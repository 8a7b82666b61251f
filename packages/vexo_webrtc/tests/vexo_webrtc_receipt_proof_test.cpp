// What a call command's reply must prove before its caller sees it.
#include <gtest/gtest.h>

#include <functional>

#include "vexo_webrtc/tests/webrtc_test_support.h"

namespace vexo::webrtc_test {
namespace {

using value::Value;
using Edit = std::function<Value(Value)>;
using Command = std::function<async::Future<void>(VexoWebRtcNative &)>;

const Command setMutedOn = [](VexoWebRtcNative &n) { return settled(n.setMuted("call-1", 7, true)); };
const Command setMutedOff = [](VexoWebRtcNative &n) { return settled(n.setMuted("call-1", 7, false)); };
const Command closeCall = [](VexoWebRtcNative &n) { return settled(n.close("call-1", 7)); };
const Command createOffer = [](VexoWebRtcNative &n) { return settled(n.createOffer("call-1", false)); };
const Command createSharedOffer = [](VexoWebRtcNative &n) { return settled(n.createOffer("call-1", true)); };
const Command createAnswer = [](VexoWebRtcNative &n) {
    return settled(n.createAnswer("call-1", offer(), false));
};
const Command createReoffer = [](VexoWebRtcNative &n) { return settled(n.createReoffer("call-1", 7, true)); };
const Command applyOffer = [](VexoWebRtcNative &n) {
    return settled(n.applyRemoteDescription("call-1", 7, offer()));
};
const Command applyReofferAnswer = [](VexoWebRtcNative &n) {
    return settled(n.applyReofferAnswer("call-1", 7, true, offer(), answer()));
};

Edit post(const char *key, Value entry) {
    return [key, entry](Value r) { return withPostcondition(r, key, entry); };
}
Edit top(const char *key, Value entry) {
    return [key, entry](Value r) { return withEntry(r, key, entry); };
}
Edit both(Edit first, Edit second) {
    return [first, second](Value r) { return second(first(std::move(r))); };
}

struct Row {
    const char *name;
    QString method;
    Command command;
    Edit edit;
    QString expected;  // the protocol error's message
};

// Each command runs as the fifth request of its instance, so a receipt naming another request
// shows which number it named.
QString runAsFifthRequest(const Row &row) {
    Fixture f;
    for (int i = 0; i < 4; ++i) f.value(f.native.close("warm-up", 1));
    f.plugin.edit(row.method,
                  [edit = row.edit](Value reply, const value::MethodCall &) { return edit(reply); });
    return f.failure(row.command(f.native));
}

TEST(VexoWebRtcReceiptProof, EachDefectOfAnOtherwiseValidReceiptIsRefusedWithItsText) {
    const std::vector<Row> rows{
        {"generation 0 before any proof", "call.v1.setMuted", setMutedOn,
         both(top("callGeneration", 0), top("requestId", 6)),
         "call.v1.setMuted: callGeneration must be positive"},
        {"negative count before any proof", "call.v1.setMuted", setMutedOn,
         both(post("remainingObjects", -1), top("requestId", 6)),
         "call.v1.setMuted: remainingObjects must be nonnegative"},
        {"another request, whatever else", "call.v1.setMuted", setMutedOn,
         both(both(top("requestId", 6), top("callRef", "call-9")), top("outcome", "deferred")),
         "call.v1.setMuted completed request 6; expected 5"},
        {"another schema", "call.v1.setMuted", setMutedOn, top("schemaVersion", 2),
         "call.v1.setMuted uses call schema 2; expected 1"},
        {"another call", "call.v1.setMuted", setMutedOn, top("callRef", "call-2"),
         "call.v1.setMuted completed for call-2; expected call-1"},
        {"another generation", "call.v1.setMuted", setMutedOn, top("callGeneration", 8),
         "call.v1.setMuted did not prove call generation 7 (received 8)"},
        {"deferred mute", "call.v1.setMuted", setMutedOn, top("outcome", "deferred"),
         "call.v1.setMuted did not prove an operation-specific successful outcome (received deferred)"},
        {"unknown outcome", "call.v1.setMuted", setMutedOff, top("outcome", "finished"),
         "call.v1.setMuted did not prove an operation-specific successful outcome (received unknown)"},
        {"already closed reoffer", "call.v1.createReoffer", createReoffer, top("outcome", "alreadyClosed"),
         "call.v1.createReoffer did not prove an operation-specific successful outcome (received "
         "alreadyClosed)"},
        {"close without a count", "call.v1.close", closeCall, post("remainingObjects", Value()),
         "call.v1.close did not prove closed signaling and peer state with no call-owned objects"},
        {"close with a live peer", "call.v1.close", closeCall, post("peerConnectionState", "connected"),
         "call.v1.close did not prove closed signaling and peer state with no call-owned objects"},
        {"nine shared leases", "call.v1.createOffer", createSharedOffer, post("sharedCaptureLeases", 9),
         "call.v1.createOffer did not prove explicit shared source generation, bounded live leases and the "
         "pool-wide track preference"},
        {"shared without a source generation", "call.v1.createOffer", createSharedOffer,
         post("sourceGeneration", 0),
         "call.v1.createOffer did not prove explicit shared source generation, bounded live leases and the "
         "pool-wide track preference"},
        {"shared capture for an independent call", "call.v1.createOffer", createOffer,
         both(post("sharedAudioCapture", true), post("sharedCaptureLeases", 1)),
         "call.v1.createOffer did not prove independent capture for an independent creation request"},
        {"failed peer", "call.v1.setMuted", setMutedOn, post("peerConnectionState", "failed"),
         "call.v1.setMuted did not prove an open, known peer-connection state"},
        {"blank sender", "call.v1.setMuted", setMutedOn, top("senderRef", " "),
         "call.v1.setMuted did not prove nonempty source and sender references"},
        {"no source", "call.v1.setMuted", setMutedOn, top("sourceRef", Value()),
         "call.v1.setMuted did not prove nonempty source and sender references"},
        {"offer still gathering", "call.v1.createOffer", createOffer, post("iceGatheringState", "gathering"),
         "call.v1.createOffer did not prove an installed local offer with complete ICE gathering"},
        {"answer not stable", "call.v1.createAnswer", createAnswer, post("signalingState", "haveLocalOffer"),
         "call.v1.createAnswer did not prove an installed local answer with stable signaling and complete "
         "ICE "
         "gathering"},
        {"remote offer not installed", "call.v1.applyRemoteDescription", applyOffer,
         post("signalingState", "stable"),
         "call.v1.applyRemoteDescription did not prove an installed remote description in haveRemoteOffer "
         "signaling state"},
        {"reoffer confirmed early", "call.v1.createReoffer", createReoffer, post("held", true),
         "call.v1.createReoffer did not prove a pending hold target without premature confirmation and "
         "native "
         "sendrecv direction"},
        {"reoffer with an open sender", "call.v1.createReoffer", createReoffer,
         post("senderEncodingActive", true),
         "call.v1.createReoffer did not prove a closed sender gate for the installed local reoffer"},
        {"prepared reoffer with changed gates", "call.v1.createReoffer", createReoffer,
         post("signalingState", "stable"),
         "call.v1.createReoffer did not prove unchanged gates matching the confirmed hold and mute "
         "preferences"},
        {"reoffer answer still pending", "call.v1.applyReofferAnswer", applyReofferAnswer,
         post("pendingHeld", true),
         "call.v1.applyReofferAnswer did not prove stable signaling with the requested confirmed hold state"},
        {"mute preference not taken", "call.v1.setMuted", setMutedOn, post("mutedPreference", false),
         "call.v1.setMuted did not prove the requested microphone preference and a known hold state"},
        {"held unmute not deferred", "call.v1.setMuted", setMutedOff,
         both(post("held", true), post("senderEncodingActive", false)),
         "call.v1.setMuted did not prove the requested track state (held unmute must be deferred)"},
        {"deferred unmute with an open sender", "call.v1.setMuted", setMutedOff,
         both(both(top("outcome", "deferred"), post("held", true)), post("trackEnabled", false)),
         "call.v1.setMuted did not prove a held call with a closed sender; shared track follows the global "
         "preference"},
        {"reoffer answer without the unmute state", "call.v1.applyReofferAnswer", applyReofferAnswer,
         post("unmuteDeferred", Value()),
         "call.v1.applyReofferAnswer did not prove stable signaling with the requested confirmed hold state"},
        {"deferred unmute of an unheld call", "call.v1.setMuted", setMutedOff,
         both(both(top("outcome", "deferred"), post("trackEnabled", false)),
              post("senderEncodingActive", false)),
         "call.v1.setMuted did not prove a held call with a closed sender; shared track follows the global "
         "preference"},
        {"answer for an offer", "call.v1.createAnswer", createAnswer,
         top("description", Value::map({{"type", "offer"}, {"sdp", "v=0"}})),
         "call.v1.createAnswer returned offer; expected answer"},
        {"offer for a reoffer", "call.v1.createReoffer", createReoffer,
         top("description", Value::map({{"type", "answer"}, {"sdp", "v=0"}})),
         "call.v1.createReoffer returned answer; expected offer"},
        // Format errors of the reply, labelled with the method.
        {"not a map", "call.v1.close", closeCall, [](Value) { return Value("done"); },
         "call.v1.close: payload must be a map"},
        {"postcondition not a map", "call.v1.close", closeCall, top("postcondition", Value()),
         "call.v1.close: postcondition must be a map"},
        {"held not a bool", "call.v1.setMuted", setMutedOn, post("held", "yes"),
         "call.v1.setMuted: held must be a bool or null"},
        {"blank operation", "call.v1.setMuted", setMutedOn, top("operationId", "\t"),
         "call.v1.setMuted: operationId must not be empty"},
        {"blank SDP", "call.v1.createOffer", createOffer,
         top("description", Value::map({{"type", "offer"}, {"sdp", "  "}})),
         "call.v1.createOffer: session description SDP must not be empty"},
        {"unknown description type", "call.v1.createOffer", createOffer,
         top("description", Value::map({{"type", "pranswer"}, {"sdp", "v=0"}})),
         "call.v1.createOffer: session description type is unknown"},
        {"no description", "call.v1.createOffer", createOffer,
         [](Value r) { return withoutEntry(r, "description"); },
         "call.v1.createOffer: description must be a map"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(runAsFifthRequest(row), protocol(row.expected)) << row.name;
    }
}

TEST(VexoWebRtcReceiptProof, AlreadyClosedIsASuccessOnlyForClose) {
    Fixture f;
    f.plugin.edit("call.v1.close", [](Value reply, const value::MethodCall &) {
        return withEntry(reply, "outcome", "alreadyClosed");
    });
    EXPECT_EQ(f.value(f.native.close("call-1", 7)).outcome, VexoWebRtcOperationOutcome::alreadyClosed);
}

TEST(VexoWebRtcReceiptProof, ADeferredUnmuteOfAHeldCallWithAClosedSenderIsAccepted) {
    for (const bool shared : {false, true}) {
        Fixture f;
        f.plugin.edit("call.v1.setMuted", [shared](Value reply, const value::MethodCall &) {
            reply = withEntry(reply, "outcome", "deferred");
            for (const auto &[key, entry] : std::vector<std::pair<const char *, Value>>{
                     {"held", true},
                     {"unmuteDeferred", true},
                     {"senderEncodingActive", false},
                     {"trackEnabled", shared},  // a shared track follows the pool's preference
                     {"sharedAudioCapture", shared},
                     {"sharedCaptureLeases", shared ? Value(2) : Value()}}) {
                reply = withPostcondition(reply, key, entry);
            }
            return reply;
        });
        const VexoWebRtcOperationReceipt receipt = f.value(f.native.setMuted("call-1", 7, false));
        EXPECT_EQ(receipt.outcome, VexoWebRtcOperationOutcome::deferred);
        EXPECT_EQ(receipt.postcondition.held, true);
    }
}

// The gates a confirmed hold and mute state call for: the track is on when unmuted and either
// shared or not waiting for an unmute; the sender only when unheld, unmuted and not waiting.
TEST(VexoWebRtcReceiptProof, TheGatesMustMatchTheConfirmedHoldAndMuteState) {
    struct GateRow {
        bool muted, held, unmuteDeferred, shared;
        bool track, sender;
    };
    const std::vector<GateRow> rows{
        {false, false, false, false, true, true}, {true, false, false, false, false, false},
        {false, true, false, false, true, false}, {false, true, true, false, false, false},
        {false, true, true, true, true, false},   {true, true, false, true, false, false},
        {false, false, false, true, true, true},
    };
    const QString gates =
        "did not prove observed track/sender gates matching confirmed hold and mute preferences "
        "(not RTP readiness)";
    const QString sharedProof =
        "did not prove explicit shared source generation, bounded live leases and the "
        "pool-wide track preference";
    for (const QString &method :
         {QStringLiteral("call.v1.restoreHeldDirection"), QStringLiteral("call.v1.applyReofferAnswer")}) {
        for (const GateRow &row : rows) {
            for (const int flip : {0, 1, 2}) {  // none, the track, the sender
                SCOPED_TRACE(QStringLiteral("%1 muted %2 held %3 deferred %4 shared %5 flip %6")
                                 .arg(method)
                                 .arg(row.muted)
                                 .arg(row.held)
                                 .arg(row.unmuteDeferred)
                                 .arg(row.shared)
                                 .arg(flip)
                                 .toStdString());
                Fixture f;
                f.plugin.edit(method, [row, flip](Value reply, const value::MethodCall &) {
                    for (const auto &[key, entry] : std::vector<std::pair<const char *, Value>>{
                             {"mutedPreference", row.muted},
                             {"held", row.held},
                             {"unmuteDeferred", row.unmuteDeferred},
                             {"sharedAudioCapture", row.shared},
                             {"sharedCaptureLeases", row.shared ? Value(3) : Value()},
                             {"trackEnabled", flip == 1 ? !row.track : row.track},
                             {"senderEncodingActive", flip == 2 ? !row.sender : row.sender}}) {
                        reply = withPostcondition(reply, key, entry);
                    }
                    return reply;
                });
                auto result = method.endsWith("restoreHeldDirection")
                                  ? f.native.restoreHeldDirection("call-1", 7, row.held)
                                  : f.native.applyReofferAnswer("call-1", 7, row.held, offer(), answer());
                if (flip == 0) {
                    EXPECT_EQ(f.value(result).postcondition.held, row.held);
                } else {
                    // A shared track is held to the pool's preference before the gates are judged.
                    const QString &what = flip == 1 && row.shared ? sharedProof : gates;
                    EXPECT_EQ(f.failure(result), protocol(method + " " + what));
                }
            }
        }
    }
}

}  // namespace
}  // namespace vexo::webrtc_test
