#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "plugins/vexo_webrtc/testing/plugin_harness.h"
#include "testing/support/qt_printers.h"

namespace vexo_webrtc {
namespace {

using testing::PluginHarness;
using testing::ScriptedCallCompletion;
using vexo::value::MethodReply;
using vexo::value::Value;
using Reply = vexo::async::Future<std::optional<QByteArray>>;

constexpr char kPostcondition[] = "Native call command did not reach its postcondition.";
constexpr char kEvidence[] = "Invalid native call completion evidence.";
constexpr char kUnknownCall[] = "Unknown, stale, busy or closed call.";
constexpr char kNoRoom[] = "Duplicate call reference or call capacity reached.";
constexpr char kOfferSdp[] = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n";

// A call command's arguments: the envelope (request 7), then the given entries.
Value command(std::vector<std::pair<QString, Value>> entries) {
    std::vector<std::pair<QString, Value>> all;
    const Value envelope = PluginHarness::envelope(7);
    for (const auto &[key, value] : envelope.asMap()) all.emplace_back(key, value);
    for (auto &entry : entries) all.push_back(std::move(entry));
    return Value::map(std::move(all));
}

Value createOffer(const std::string &callRef, bool shared = false) {
    return command(
        {{"callRef", QString::fromStdString(callRef)}, {"sharedAudioCapture", shared}, {"held", false}});
}

// "n1", "n2", ...; appended rather than `"n" + std::to_string(i)`, for which GCC 12 at -O3 reports a
// false -Wrestrict overlap.
std::string numberedRef(int i) {
    std::string ref = "n";
    ref += std::to_string(i);
    return ref;
}

Value setMuted(const std::string &callRef, qint64 generation, bool muted = true) {
    return command({{"callRef", QString::fromStdString(callRef)},
                    {"expectedCallGeneration", generation},
                    {"muted", muted}});
}

Value closeCall(const std::string &callRef, qint64 generation) {
    return command({{"callRef", QString::fromStdString(callRef)}, {"expectedCallGeneration", generation}});
}

void expectError(const std::optional<MethodReply> &reply, const char *code, const char *message) {
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->kind(), MethodReply::Kind::error);
    EXPECT_EQ(reply->error().code, QString::fromLatin1(code));
    EXPECT_EQ(reply->error().message, QString::fromLatin1(message));
}

Value resultOf(const std::optional<MethodReply> &reply) {
    EXPECT_TRUE(reply.has_value());
    if (!reply) return {};
    EXPECT_EQ(reply->kind(), MethodReply::Kind::success)
        << reply->error().code.toStdString() << " "
        << reply->error().message.value_or(QString()).toStdString();
    return reply->result();
}

// A completion record as an engine writes it, little-endian at literal offsets. open() and closed()
// are consistent records of their table's size (224, 312 or 392) that every check accepts: a call
// with handle 77, generation 5, source 7 (generation 11) and sender 3, unmuted, not held, with media
// on a capture of its own; or the same call closed.
struct Record {
    explicit Record(std::size_t size) : bytes(size, 0) { u32(0, static_cast<std::uint32_t>(size)); }
    Record &u32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
        return *this;
    }
    Record &u64(std::size_t at, std::uint64_t value) {
        for (int i = 0; i < 8; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
        return *this;
    }
    Record &byte(std::size_t at, unsigned char value) {
        bytes[at] = value;
        return *this;
    }
    // The produced description: its type and length; the engine points it at the text.
    Record &description(std::uint32_t type, std::size_t length) {
        return u32(92, type).u32(100, static_cast<std::uint32_t>(length));
    }
    // Shared capture with the given number of leases (392-byte records).
    Record &shared(std::uint32_t leases = 1) { return u32(312, 2).u32(316, leases); }

    static Record open(std::size_t size, std::uint64_t pendingId) {
        Record r(size);
        r.u64(8, pendingId).u64(16, 123'456).u64(24, 77).u64(32, 5).u64(40, 7).u64(48, 3);
        r.u32(64, 2).u32(68, 2);                        // track and sender on
        r.u32(72, 1).u32(76, 3).u32(80, 3).u32(84, 4);  // stable, gathered, connected, 4 objects
        r.u32(88, 72).u32(96, 32);
        if (size >= 312) r.u32(224, 1).u32(232, 1).u32(236, 1).u32(240, 1);  // not held, sendrecv
        if (size >= 392) r.u32(312, 1).u64(320, 11);                         // a capture of its own
        return r;
    }
    static Record closed(std::size_t size, std::uint64_t pendingId) {
        Record r(size);
        r.u64(8, pendingId).u64(16, 123'789).u64(24, 77).u64(32, 5).u64(40, 7).u64(48, 3);
        r.u32(56, 1).u32(72, 4).u32(80, 6);  // closed, signalling closed, peer closed, nothing left
        r.u32(88, 72).u32(96, 32);
        return r;
    }

    ScriptedCallCompletion with(std::string text = {}) const { return {bytes, std::move(text)}; }

    std::vector<unsigned char> bytes;
};

std::size_t recordSizeOf(std::uint32_t table) {
    return table == 2 ? 224 : table == 3 ? 312 : 392;
}

std::uint64_t pendingIdOf(const std::vector<unsigned char> &record) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(record[8 + i]) << (8 * i);
    return value;
}

// The plugin on the scripted engine offering one call table; the engine holds every command it
// accepts until the test completes it.
class Calls {
public:
    explicit Calls(std::uint32_t table) : table(table) {
        h.engine->offeredTables = {table};
        h.start();
    }

    // Sends the command and waits until the engine holds it; its pending id is then pendingId().
    Reply submit(const QString &method, Value arguments) {
        const std::size_t before = h.engine->submittedCallCommands().size();
        Reply reply = h.send(method, std::move(arguments));
        EXPECT_TRUE(h.runUntil([&] { return h.engine->submittedCallCommands().size() > before; }))
            << method.toStdString() << " never reached the engine";
        return reply;
    }
    std::uint64_t pendingId() const { return pendingIdOf(h.engine->submittedCallCommands().back().record); }

    // Completes the command last submitted, on the engine's thread, and waits for its reply.
    std::optional<MethodReply> complete(Reply &reply, ScriptedCallCompletion completion) {
        const auto held = h.engine->submittedCallCommands();
        const std::uint64_t id = pendingIdOf(held.back().record);
        completeId(id, std::move(completion));
        return h.wait(reply);
    }
    // Completes the held command of that pending id.
    void completeId(std::uint64_t id, ScriptedCallCompletion completion) {
        const auto submitted = h.engine->submittedCallCommands();
        std::vector<std::uint64_t> heldIds;
        for (const auto &command : submitted) heldIds.push_back(pendingIdOf(command.record));
        // Held commands are those submitted and not yet completed, oldest first.
        std::size_t index = 0;
        for (std::uint64_t candidate : heldIds) {
            if (candidate == id) break;
            if (std::find(completed_.begin(), completed_.end(), candidate) == completed_.end()) ++index;
        }
        completed_.push_back(id);
        h.engine->completeCallCommand(index, std::move(completion));
    }

    // A call created through the engine: a createOffer answered with an open record.
    void establish(const std::string &ref, bool shared = false) {
        Reply reply = submit("call.v1.createOffer", createOffer(ref, shared));
        Record record = Record::open(recordSizeOf(table), pendingId()).description(1, std::strlen(kOfferSdp));
        if (shared) record.shared();
        const auto answer = complete(reply, record.with(kOfferSdp));
        ASSERT_TRUE(answer.has_value());
        ASSERT_EQ(answer->kind(), MethodReply::Kind::success)
            << answer->error().code.toStdString() << " " << answer->error().message->toStdString();
    }

    // The call accepts its next command: a setMuted that the engine completes.
    void expectAddressable(const std::string &ref, bool shared = false) {
        Reply reply = submit("call.v1.setMuted", setMuted(ref, 5));
        Record record = Record::open(recordSizeOf(table), pendingId()).u32(60, 1).u32(64, 1).u32(68, 1);
        if (shared) record.shared();
        EXPECT_EQ(resultOf(complete(reply, record.with())).asMap().find("outcome")->asString(), "completed");
    }

    PluginHarness h;
    std::uint32_t table;

private:
    std::vector<std::uint64_t> completed_;
};

TEST(CallCompletions, AMalformedRecordIsANativeFailureAndKeepsTheCreation) {
    struct Case {
        const char *name;
        std::uint32_t table;
        bool shared;
        std::function<void(Record &)> change;
        std::string text = kOfferSdp;
    };
    const std::string longText(262'145, 's');
    const std::vector<Case> cases = {
        {"a record of 312 bytes to the first table's callback", 2, false,
         [](Record &r) {
             r = Record::open(312, pendingIdOf(r.bytes)).description(1, std::strlen(kOfferSdp));
         }},
        {"another command's pending id", 3, false, [](Record &r) { r.u64(8, pendingIdOf(r.bytes) + 1); }},
        {"mute preference 2", 2, false, [](Record &r) { r.u32(60, 2); }},
        {"track enabled 3", 2, false, [](Record &r) { r.u32(64, 3); }},
        {"a description of 64 bytes", 2, false, [](Record &r) { r.u32(88, 64); }},
        {"a text reference of 24 bytes", 3, false, [](Record &r) { r.u32(96, 24); }},
        {"a non-zero byte at 200", 2, false, [](Record &r) { r.byte(200, 1); }},
        {"a text of 262,145 bytes", 2, false, [](Record &r) { r.description(1, 262'145); }, longText},
        {"a text length without a text", 2, false, [](Record &r) { r.description(1, 10); }, ""},
        {"the third table: 3 leases on a capture of its own", 4, false, [](Record &r) { r.u32(316, 3); }},
        {"the third table: a closed call with a source generation", 4, false,
         [](Record &r) { r = Record::closed(392, pendingIdOf(r.bytes)).u64(320, 9); }},
        {"the third table: a shared call's track on while muted", 4, true,
         [](Record &r) { r.u32(60, 1).u32(68, 1); }},
        {"the third table: a shared call's track off while unmuted", 4, true,
         [](Record &r) { r.u32(64, 1); }},
        {"the third table: an open call without a source generation", 4, false,
         [](Record &r) { r.u64(320, 0); }},
        {"the third table: a non-zero byte at 391", 4, false, [](Record &r) { r.byte(391, 1); }},
        {"the second table: held 0 on an open call", 3, false, [](Record &r) { r.u32(224, 0); }},
        {"the second table: a pending held equal to held", 3, false, [](Record &r) { r.u32(228, 1); }},
        {"the second table: unmute deferred with held false", 3, false, [](Record &r) { r.u32(232, 2); }},
        {"the second table: a closed call still sendrecv", 3, false,
         [](Record &r) { r = Record::closed(312, pendingIdOf(r.bytes)).u32(236, 1); }},
        {"the second table: a non-zero word at 244", 3, false, [](Record &r) { r.u32(244, 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Calls calls(c.table);
        Reply reply = calls.submit("call.v1.createOffer", createOffer("c", c.shared));
        Record record = Record::open(recordSizeOf(c.table), calls.pendingId()).description(1, c.text.size());
        if (c.shared) record.shared();
        c.change(record);
        expectError(calls.complete(reply, record.with(c.text)), "native_failure", kPostcondition);
        // The engine's objects of the call may still exist: its reference stays taken.
        expectError(calls.h.call("call.v1.createOffer", createOffer("c")), "operation_rejected", kNoRoom);
    }
}

TEST(CallCompletions, EveryTablesConsistentRecordsAreAccepted) {
    // The counterpart of the malformed table: the records it changes, as they are, pass.
    for (const std::uint32_t table : {2u, 3u, 4u}) {
        SCOPED_TRACE(table);
        Calls calls(table);
        calls.establish("own");
        calls.expectAddressable("own");
        if (table == 4) {
            calls.establish("shared", true);
            calls.expectAddressable("shared", true);
        }
        Reply close = calls.submit("call.v1.close", closeCall("own", 5));
        const Value receipt =
            resultOf(calls.complete(close, Record::closed(recordSizeOf(table), calls.pendingId()).with()));
        EXPECT_EQ(receipt.asMap().find("outcome")->asString(), "completed");
    }
}

TEST(CallCompletions, AHoldChangeUnderNegotiationIsConsistentOfferingOrSettled) {
    struct Case {
        const char *name;
        bool held;  // the re-offer's hold target
        std::function<void(Record &)> change;
        const char *outcome;  // or null: malformed
    };
    const std::vector<Case> cases = {
        {"holding, the local offer out, the sender off", true,
         [](Record &r) { r.u32(228, 2).u32(72, 2).u32(68, 1); }, "completed"},
        {"holding, the local offer out, the sender still on", true,
         [](Record &r) { r.u32(228, 2).u32(72, 2); }, nullptr},
        {"resuming a held call whose unmute waits, settled", false,
         [](Record &r) { r.u32(224, 2).u32(228, 1).u32(232, 2).u32(64, 1).u32(68, 1); }, "completed"},
        {"resuming, settled but for the track", false,
         [](Record &r) { r.u32(224, 2).u32(228, 1).u32(232, 2).u32(64, 2).u32(68, 1); }, nullptr},
        {"resuming, still gathering", false,
         [](Record &r) { r.u32(224, 2).u32(228, 1).u32(232, 2).u32(64, 1).u32(68, 1).u32(76, 2); }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Calls calls(3);
        calls.establish("c");
        Reply reply =
            calls.submit("call.v1.createReoffer",
                         command({{"callRef", "c"}, {"expectedCallGeneration", 5}, {"held", c.held}}));
        Record record = Record::open(312, calls.pendingId()).description(1, std::strlen(kOfferSdp));
        c.change(record);
        const auto answer = calls.complete(reply, record.with(kOfferSdp));
        if (c.outcome == nullptr) {
            expectError(answer, "native_failure", kPostcondition);
        } else {
            EXPECT_EQ(resultOf(answer).asMap().find("outcome")->asString(), c.outcome);
        }
    }
}

TEST(CallCompletions, TheEnginesResultCodeNamesTheFailure) {
    const struct {
        std::uint32_t resultCode;
        const char *code;
    } cases[] = {{4, "timeout"}, {3, "cancelled"}, {1, "operation_rejected"}, {9, "native_failure"}};
    Calls calls(3);
    calls.establish("c");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        Reply reply = calls.submit("call.v1.setMuted", setMuted("c", 5));
        expectError(calls.complete(reply, Record::open(312, calls.pendingId()).u32(4, c.resultCode).with()),
                    c.code, kPostcondition);
    }
    // A failed command changes nothing of the call but its busy flag.
    calls.expectAddressable("c");
}

TEST(CallCompletions, ACompletionThatDoesNotProveThePostconditionChangesNothing) {
    struct Case {
        const char *name;
        std::uint32_t table;
        const char *method;  // createOffer (with shared), setMuted or close of the established call
        bool shared;
        std::function<void(Record &)> change;
        std::string text = kOfferSdp;
    };
    const std::vector<Case> cases = {
        {"a close reporting one remaining object", 2, "call.v1.close", false,
         [](Record &r) { r.u32(84, 1); }},
        {"a close of a call still open", 2, "call.v1.close", false, [](Record &r) { r.u32(56, 0); }},
        {"a setMuted reporting another generation", 2, "call.v1.setMuted", false,
         [](Record &r) { r.u64(32, 6); }},
        {"a setMuted reporting another handle", 3, "call.v1.setMuted", false,
         [](Record &r) { r.u64(24, 78); }},
        {"a setMuted on a failed peer connection", 2, "call.v1.setMuted", false,
         [](Record &r) { r.u32(80, 5); }},
        {"a setMuted without a sender", 2, "call.v1.setMuted", false, [](Record &r) { r.u64(48, 0); }},
        {"a setMuted whose source generation is not the call's", 4, "call.v1.setMuted", false,
         [](Record &r) { r.u64(320, 12); }},
        {"a setMuted whose source is not the call's", 4, "call.v1.setMuted", false,
         [](Record &r) { r.u64(40, 8); }},
        {"a created call with handle 0", 2, "call.v1.createOffer", false, [](Record &r) { r.u64(24, 0); }},
        {"a created call with generation 0", 2, "call.v1.createOffer", false,
         [](Record &r) { r.u64(32, 0); }},
        {"a created call completed at time 0", 2, "call.v1.createOffer", false,
         [](Record &r) { r.u64(16, 0); }},
        {"a createOffer whose text is an answer", 2, "call.v1.createOffer", false,
         [](Record &r) { r.u32(92, 3); }},
        {"a createOffer whose text holds a NUL", 2, "call.v1.createOffer", false,
         [](Record &r) { r.u32(100, 5); }, std::string("v=0\0x", 5)},
        {"a createOffer without a text", 2, "call.v1.createOffer", false, [](Record &r) { r.u32(100, 0); },
         ""},
        {"a shared-capture creation answered with a capture of its own", 4, "call.v1.createOffer", true,
         [](Record &r) { r.u32(312, 1).u32(316, 0); }},
        {"a creation of its own answered with shared capture", 4, "call.v1.createOffer", false,
         [](Record &r) { r.shared(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Calls calls(c.table);
        const bool creates = std::string(c.method) == "call.v1.createOffer";
        if (!creates) calls.establish("c");
        Reply reply = creates ? calls.submit(c.method, createOffer("c", c.shared))
                      : std::string(c.method) == "call.v1.close" ? calls.submit(c.method, closeCall("c", 5))
                                                                 : calls.submit(c.method, setMuted("c", 5));
        const std::size_t size = recordSizeOf(c.table);
        Record record = std::string(c.method) == "call.v1.close" ? Record::closed(size, calls.pendingId())
                                                                 : Record::open(size, calls.pendingId());
        if (creates) record.description(1, c.text.size());
        if (c.shared) record.shared();
        c.change(record);
        expectError(calls.complete(reply, record.with(creates ? c.text : std::string())), "native_failure",
                    kEvidence);
        if (creates) {
            // Left with generation 0: not addressable, not to be created again.
            expectError(calls.h.call("call.v1.setMuted", setMuted("c", 5)), "operation_rejected",
                        kUnknownCall);
            expectError(calls.h.call("call.v1.createOffer", createOffer("c")), "operation_rejected", kNoRoom);
        } else {
            // Not busy, not closed, its generation and source as they were.
            calls.expectAddressable("c");
        }
    }
}

TEST(CallCompletions, ASharedCreationOnTheThirdTableAnswersTheWholeReceipt) {
    Calls calls(4);
    calls.h.plugin->setNextPendingIdForTesting(9'000'000'001);
    Reply reply = calls.submit("call.v1.createOffer", createOffer("call-a", true));
    const Record record = Record::open(392, 9'000'000'001)
                              .u32(72, 2)  // have local offer
                              .u32(80, 1)  // new
                              .u32(240, 0)
                              .shared(1)
                              .description(1, std::strlen(kOfferSdp));
    const Value expected = Value::map({
        {"schemaVersion", 1},
        {"requestId", 7},
        {"operationId", "9000000001"},
        {"outcome", "completed"},
        {"completedAtMonotonicMicros", 123'456},
        {"callRef", "call-a"},
        {"callGeneration", 5},
        {"sourceRef", "source-7"},
        {"senderRef", "sender-3"},
        {"postcondition", Value::map({{"signalingState", "haveLocalOffer"},
                                      {"iceGatheringState", "complete"},
                                      {"peerConnectionState", "new"},
                                      {"held", false},
                                      {"mutedPreference", false},
                                      {"trackEnabled", true},
                                      {"senderEncodingActive", true},
                                      {"remainingObjects", 4},
                                      {"pendingHeld", Value()},
                                      {"unmuteDeferred", false},
                                      {"preferredDirection", "sendrecv"},
                                      {"currentDirection", "unknown"},
                                      {"sharedAudioCapture", true},
                                      {"sharedCaptureLeases", 1},
                                      {"sourceGeneration", 11}})},
        {"description", Value::map({{"type", "offer"}, {"sdp", kOfferSdp}})},
    });
    EXPECT_EQ(resultOf(calls.complete(reply, record.with(kOfferSdp))), expected);
    // The call now answers to the generation and source the engine reported.
    calls.expectAddressable("call-a", true);
}

TEST(CallCompletions, UnmutingAHeldCallIsDeferred) {
    Calls calls(3);
    calls.establish("c");
    calls.h.plugin->setNextPendingIdForTesting(40);
    Reply reply = calls.submit("call.v1.setMuted", setMuted("c", 5, false));
    // Held (sendonly now), unmuted by preference, the sender off until the call is resumed.
    const Record record = Record::open(312, 40).u32(224, 2).u32(232, 2).u32(64, 1).u32(68, 1).u32(240, 2);
    const Value expected = Value::map({
        {"schemaVersion", 1},
        {"requestId", 7},
        {"operationId", "40"},
        {"outcome", "deferred"},
        {"completedAtMonotonicMicros", 123'456},
        {"callRef", "c"},
        {"callGeneration", 5},
        {"sourceRef", "source-7"},
        {"senderRef", "sender-3"},
        {"postcondition", Value::map({{"signalingState", "stable"},
                                      {"iceGatheringState", "complete"},
                                      {"peerConnectionState", "connected"},
                                      {"held", true},
                                      {"mutedPreference", false},
                                      {"trackEnabled", false},
                                      {"senderEncodingActive", false},
                                      {"remainingObjects", 4},
                                      {"pendingHeld", Value()},
                                      {"unmuteDeferred", true},
                                      {"preferredDirection", "sendrecv"},
                                      {"currentDirection", "sendonly"}})},
    });
    EXPECT_EQ(resultOf(calls.complete(reply, record.with())), expected);
}

TEST(CallCompletions, AClosedCallIsClosedOnceAndCountsNoLonger) {
    Calls calls(2);
    calls.establish("c");
    calls.h.plugin->setNextPendingIdForTesting(50);
    Reply first = calls.submit("call.v1.close", closeCall("c", 5));
    const Value receipt = resultOf(calls.complete(first, Record::closed(224, 50).with()));
    // The first table has no extension: held is null for a close, and no extension key is there.
    EXPECT_EQ(receipt, Value::map({
                           {"schemaVersion", 1},
                           {"requestId", 7},
                           {"operationId", "50"},
                           {"outcome", "completed"},
                           {"completedAtMonotonicMicros", 123'789},
                           {"callRef", "c"},
                           {"callGeneration", 5},
                           {"sourceRef", "source-7"},
                           {"senderRef", "sender-3"},
                           {"postcondition", Value::map({{"signalingState", "closed"},
                                                         {"iceGatheringState", "unknown"},
                                                         {"peerConnectionState", "closed"},
                                                         {"held", Value()},
                                                         {"mutedPreference", Value()},
                                                         {"trackEnabled", Value()},
                                                         {"senderEncodingActive", Value()},
                                                         {"remainingObjects", 0}})},
                       }));
    expectError(calls.h.call("call.v1.setMuted", setMuted("c", 5)), "operation_rejected", kUnknownCall);
    Reply second = calls.submit("call.v1.close", closeCall("c", 5));
    const Value again = resultOf(calls.complete(second, Record::closed(224, calls.pendingId()).with()));
    EXPECT_EQ(again.asMap().find("outcome")->asString(), "alreadyClosed");

    // Had the second close counted again, a ninth live call would fit.
    std::vector<Reply> creating;
    for (int i = 1; i <= 8; ++i)
        creating.push_back(calls.submit("call.v1.createOffer", createOffer(numberedRef(i))));
    expectError(calls.h.call("call.v1.createOffer", createOffer("n9")), "operation_rejected", kNoRoom);
    expectError(calls.h.call("call.v1.createOffer", createOffer("c")), "operation_rejected", kNoRoom);
}

TEST(CallCompletions, AFailedCreationFreesItsPlaceOnlyWhenNothingOfItRemains) {
    Calls calls(2);
    std::vector<Reply> creating;
    for (int i = 1; i <= 8; ++i)
        creating.push_back(calls.submit("call.v1.createOffer", createOffer(numberedRef(i))));
    const auto ids = [&] {
        std::vector<std::uint64_t> all;
        for (const auto &c : calls.h.engine->submittedCallCommands()) all.push_back(pendingIdOf(c.record));
        return all;
    }();
    // Rejected, the call still open in the engine: reference and place stay taken.
    calls.completeId(ids[0], Record::open(224, ids[0]).u32(4, 1).with());
    expectError(calls.h.wait(creating[0]), "operation_rejected", kPostcondition);
    expectError(calls.h.call("call.v1.createOffer", createOffer("n9")), "operation_rejected", kNoRoom);
    expectError(calls.h.call("call.v1.createOffer", createOffer("n1")), "operation_rejected", kNoRoom);
    // Rejected and closed: both are free again.
    calls.completeId(ids[1], Record::closed(224, ids[1]).u32(4, 1).with());
    expectError(calls.h.wait(creating[1]), "operation_rejected", kPostcondition);
    Reply ninth = calls.submit("call.v1.createOffer", createOffer("n2"));
    expectError(calls.h.call("call.v1.createOffer", createOffer("n9")), "operation_rejected", kNoRoom);
    // A successful close makes room as well.
    calls.completeId(ids[2], Record::open(224, ids[2]).description(1, 3).with("v=0"));
    EXPECT_EQ(calls.h.wait(creating[2])->kind(), MethodReply::Kind::success);
    Reply close = calls.submit("call.v1.close", closeCall("n3", 5));
    resultOf(calls.complete(close, Record::closed(224, calls.pendingId()).with()));
    (void)calls.submit("call.v1.createOffer", createOffer("n10"));
    EXPECT_FALSE(ninth.isCompleted());
}

TEST(CallCompletions, AClosedReferenceComesBackAfterSixtyFourLaterCloses) {
    Calls calls(2);
    const auto createAndClose = [&](const std::string &ref) {
        calls.establish(ref);
        Reply close = calls.submit("call.v1.close", closeCall(ref, 5));
        resultOf(calls.complete(close, Record::closed(224, calls.pendingId()).with()));
    };
    createAndClose("first");
    for (int i = 1; i <= 63; ++i) createAndClose("later-" + std::to_string(i));
    expectError(calls.h.call("call.v1.createOffer", createOffer("first")), "operation_rejected", kNoRoom);
    createAndClose("later-64");
    // Forgotten: admitted anew, while the 64 later ones are still remembered.
    calls.establish("first");
    expectError(calls.h.call("call.v1.createOffer", createOffer("later-1")), "operation_rejected", kNoRoom);
}

TEST(CallCompletions, CompletionsAreAnsweredInTheOrderTheEngineGaveThem) {
    Calls calls(3);
    calls.establish("a");
    calls.establish("b");
    std::vector<std::string> answered;
    Reply a = calls.submit("call.v1.setMuted", setMuted("a", 5));
    const std::uint64_t idA = calls.pendingId();
    Reply b = calls.submit("call.v1.setMuted", setMuted("b", 5));
    const std::uint64_t idB = calls.pendingId();
    a.onComplete([&](const auto &) { answered.push_back("a"); });
    b.onComplete([&](const auto &) { answered.push_back("b"); });
    const Record muted = Record::open(312, 0).u32(60, 1).u32(64, 1).u32(68, 1);
    calls.completeId(idB, Record(muted).u64(8, idB).with());
    calls.completeId(idA, Record(muted).u64(8, idA).with());
    ASSERT_TRUE(calls.h.runUntil([&] { return answered.size() == 2; }));
    EXPECT_EQ(answered, (std::vector<std::string>{"b", "a"}));

    // A completion for a command already answered is dropped: it does not end the call's command
    // now in flight.
    Reply next = calls.submit("call.v1.setMuted", setMuted("a", 5));
    CallCompletion stale;
    stale.pendingId = idA;
    stale.recordArrived = true;
    calls.h.plugin->QueueCallCompletion(stale);
    calls.h.scheduler.advance(std::chrono::microseconds(0));
    expectError(calls.h.call("call.v1.setMuted", setMuted("a", 5)), "operation_rejected", kUnknownCall);
    EXPECT_FALSE(next.isCompleted());
    EXPECT_EQ(resultOf(calls.complete(next, Record(muted).u64(8, calls.pendingId()).with()))
                  .asMap()
                  .find("operationId")
                  ->asString(),
              QString::number(calls.pendingId()));
}

}  // namespace
}  // namespace vexo_webrtc
