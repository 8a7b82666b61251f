// The ABI layer over the scripted core, called through the very functions the library exports.

#include "native/vexo_webrtc_native/abi_layer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <set>

#include "native/vexo_webrtc_native/testing/scripted_engine_core.h"
#include "native/vexo_webrtc_native/tests/engine_contract.h"

namespace {

using namespace contract;
using vexo_webrtc_native::testing::ScriptedEngineControl;
using vexo_webrtc_native::testing::ScriptedResponse;

ScriptedEngineControl &control() {
    return vexo_webrtc_native::testing::scriptedEngineControl();
}

std::int64_t steadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class AbiLayer : public ::testing::Test {
protected:
    void SetUp() override {
        control().reset();
        a = api(vexo_webrtc_native_get_api_v1);
        engine = createEngine(a);
    }
    void TearDown() override {
        if (engine != nullptr) {
            EXPECT_EQ(a.destroy(engine), 0u);
        }
        control().reset();
    }
    // Submits and waits for the one completion; answers it.
    Completion run(const CommandSpec &s) {
        auto c = command(s);
        const std::size_t before = completions.count();
        EXPECT_EQ(a.submit(engine, c->data(), Completions::callback, completions.context(s.pendingId)), 0u);
        EXPECT_TRUE(completions.waitFor(before + 1));
        return completions.arrived().at(before);
    }
    std::int64_t deadline(std::int64_t fromNowMicros = 5'000'000) {
        return engineNow(a, engine) + fromNowMicros;
    }

    Api a;
    void *engine = nullptr;
    Completions completions;
};

TEST(AbiLayerExports, AnswerVersionOneAndTablesOneFourFiveSixOnly) {
    EXPECT_EQ(vexo_webrtc_native_abi_version_v1(), 1);
    struct Case {
        std::uint32_t id, asked, status, size;
    };
    for (const Case &c : std::initializer_list<Case>{{1, 184, 0, 184},
                                                     {1, 200, 0, 184},
                                                     {1, 183, 8, 0},
                                                     {2, 264, 3, 0},
                                                     {3, 264, 3, 0},
                                                     {4, 264, 0, 264},
                                                     {4, 263, 8, 0},
                                                     {4, 272, 8, 0},
                                                     {5, 208, 0, 208},
                                                     {5, 200, 8, 0},
                                                     {6, 216, 0, 216},
                                                     {6, 217, 8, 0},
                                                     {7, 264, 3, 0},
                                                     {0, 184, 3, 0}}) {
        SCOPED_TRACE(testing::Message() << "table " << c.id << " asked " << c.asked);
        Bytes t;
        EXPECT_EQ(table(vexo_webrtc_native_get_api_v1, c.id, c.asked, t), c.status);
        if (c.status != 0) continue;
        EXPECT_EQ(rd32(t.data(), 0), c.size);
        EXPECT_EQ(rd32(t.data(), 4), c.id);
        for (std::size_t slot = 56; slot < 184; slot += 8) EXPECT_EQ(rd64(t.data(), slot), 0u) << slot;
    }
    EXPECT_EQ(vexo_webrtc_native_get_api_v1(1, nullptr), 8u);

    Bytes core, calls, test, recording;
    ASSERT_EQ(table(vexo_webrtc_native_get_api_v1, 1, 184, core), 0u);
    ASSERT_EQ(table(vexo_webrtc_native_get_api_v1, 4, 264, calls), 0u);
    ASSERT_EQ(table(vexo_webrtc_native_get_api_v1, 5, 208, test), 0u);
    ASSERT_EQ(table(vexo_webrtc_native_get_api_v1, 6, 216, recording), 0u);
    for (std::size_t f = 8; f < 56; f += 8) {
        EXPECT_NE(rd64(core.data(), f), 0u) << f;
        EXPECT_EQ(rd64(calls.data(), f), rd64(core.data(), f)) << f;
        EXPECT_EQ(rd64(test.data(), f), rd64(core.data(), f)) << f;
        EXPECT_EQ(rd64(recording.data(), f), rd64(core.data(), f)) << f;
    }
    EXPECT_EQ(rd64(calls.data(), 184), 0x3FEu);
    EXPECT_NE(rd64(calls.data(), 192), 0u);
    for (std::size_t slot = 200; slot < 264; slot += 8) EXPECT_EQ(rd64(calls.data(), slot), 0u) << slot;
    for (std::size_t f = 184; f < 208; f += 8) EXPECT_NE(rd64(test.data(), f), 0u) << f;
    for (std::size_t f = 184; f < 216; f += 8) EXPECT_NE(rd64(recording.data(), f), 0u) << f;
}

std::string text(const Bytes &r, std::size_t offset, std::size_t size) {
    const auto *begin = reinterpret_cast<const char *>(r.data() + offset);
    const std::size_t length = strnlen(begin, size);
    EXPECT_LT(length, size) << "unterminated at " << offset;
    return std::string(begin, length);
}

TEST(AbiLayerExports, BuildRecordDeclaresALinkedEngineOfThisBuild) {
    const Api a = api(vexo_webrtc_native_get_api_v1);
    Bytes r(272, 0);
    wr32(r.data(), 0, 272);
    ASSERT_EQ(a.buildRecord(r.data()), 0u);
    EXPECT_GE(rd32(r.data(), 0), 272u);
    EXPECT_EQ(rd32(r.data(), 4), 1u);
    EXPECT_EQ(rd32(r.data(), 8), 1u);
    EXPECT_EQ(rd32(r.data(), 12), 1u);
    // Required bits, transitions, mute, several calls, capture level: what the scripted core honours.
    EXPECT_EQ(rd64(r.data(), 16), 0x3u | 0x4u | 0x100u | 0x400u | 0x800u);
    EXPECT_EQ(text(r, 24, 32), "vexo_webrtc_native");
    EXPECT_EQ(text(r, 56, 32), "scripted");
    EXPECT_EQ(text(r, 88, 41), VEXO_WEBRTC_REVISION);
    EXPECT_EQ(text(r, 129, 64), "vexo_webrtc_native " VEXO_PROJECT_VERSION " scripted");
    const std::string digest = text(r, 193, 65);
    EXPECT_EQ(digest.size(), 64u);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);

    Bytes small(272, 0);
    wr32(small.data(), 0, 271);
    EXPECT_EQ(a.buildRecord(small.data()), 8u);
}

TEST_F(AbiLayer, RefusedInputsAnswerTheirStatusAndNeverCallBack) {
    const Completion created = run(spec(1, 1, deadline()));
    ASSERT_EQ(completionFault(created, {1, 1, false}), "");
    const std::uint64_t handle = rd64(created.record.data(), 24);
    const auto generation = static_cast<std::int64_t>(rd64(created.record.data(), 32));

    const std::vector<RefusedInput> cases = refusedInputs(handle, generation);
    std::uint64_t id = 100;
    for (const RefusedInput &c : cases) {
        SCOPED_TRACE(c.name);
        CommandSpec s = spec(5, ++id, deadline(), handle, generation);
        auto record = command(s);
        c.change(s, *record);
        EXPECT_EQ(a.submit(engine, record->data(), Completions::callback, completions.context(id)), c.status);
    }
    // The longest text is taken, and the engine handle is checked before the record.
    const std::string longest(262144, 'a');
    CommandSpec longestAnswer = spec(5, ++id, deadline(), handle, generation);
    longestAnswer.first.sdp = longest;
    EXPECT_EQ(completionFault(run(longestAnswer), {5, id, false, handle, generation}), "");
    auto any = command(spec(5, ++id, deadline(), handle, generation));
    EXPECT_EQ(a.submit(reinterpret_cast<void *>(0x7777), any->data(), Completions::callback,
                       completions.context(id)),
              4u);
    EXPECT_EQ(a.submit(engine, any->data(), nullptr, nullptr), 8u);

    // Destruction joins the engine's threads: any callback of a refused command would be in by now.
    ASSERT_EQ(a.destroy(engine), 0u);
    engine = nullptr;
    EXPECT_EQ(completions.count(), 2u);
}

TEST_F(AbiLayer, ACallRunsThroughEveryKindWithEvidenceTheCallerAccepts) {
    const auto caller = std::this_thread::get_id();
    const Completion offer = run(spec(1, 1, deadline()));
    ASSERT_EQ(completionFault(offer, {1, 1}), "");
    EXPECT_NE(offer.thread, caller);
    const std::uint64_t h = rd64(offer.record.data(), 24);
    const auto g = static_cast<std::int64_t>(rd64(offer.record.data(), 32));
    std::uint64_t id = 1;
    for (std::uint32_t kind : {5u, 3u, 6u, 7u, 4u, 8u, 8u, 9u, 9u}) {
        SCOPED_TRACE(kind);
        CommandSpec s = spec(kind, ++id, deadline(), h, g);
        if (kind == 3 || kind == 6) s.hold = 1;
        if (kind == 8) s.mute = id % 2;
        const Completion c = run(s);
        EXPECT_EQ(completionFault(c, {kind, id, false, h, g}), "");
        EXPECT_EQ(rd32(c.record.data(), 4), 0u);
        EXPECT_NE(c.thread, caller);
    }
    // A closed call takes nothing but another close.
    auto mute = command(spec(8, ++id, deadline(), h, g));
    EXPECT_EQ(a.submit(engine, mute->data(), Completions::callback, completions.context(id)), 6u);
}

// The scripted core keeps the real engine's rules: a remote re-offer while we hold leaves the hold
// confirmed and the sender closed, so our resume is a resume (its target pending, not yet held off).
TEST_F(AbiLayer, ARemoteReofferWhileHeldKeepsTheHoldAndTheResumeStaysPending) {
    const Completion offer = run(spec(1, 1, deadline()));
    const std::uint64_t h = rd64(offer.record.data(), 24);
    const auto g = static_cast<std::int64_t>(rd64(offer.record.data(), 32));
    std::uint64_t id = 1;
    for (std::uint32_t kind : {5u, 3u, 6u, 4u}) {
        SCOPED_TRACE(kind);
        CommandSpec s = spec(kind, ++id, deadline(), h, g);
        if (kind == 3 || kind == 6) s.hold = 1;
        const Completion c = run(s);
        ASSERT_EQ(rd32(c.record.data(), 4), 0u);
        ASSERT_EQ(completionFault(c, {kind, id, false, h, g}), "");
        if (kind == 4) {
            EXPECT_EQ(rd32(c.record.data(), 224), 2u) << "held";
            EXPECT_EQ(rd32(c.record.data(), 68), 1u) << "sender closed";
        }
    }
    CommandSpec resume = spec(3, ++id, deadline(), h, g);
    resume.hold = 0;
    const Completion c = run(resume);
    EXPECT_EQ(completionFault(c, {3, id, false, h, g}), "");
    EXPECT_EQ(rd32(c.record.data(), 228), 1u) << "the resume is the pending target";
}

// Creations the layer times out are abandoned in the core: eight of them (every shared capture
// lease there is) leave the leases free for the next call.
TEST_F(AbiLayer, CreationsThatTimedOutAreAbandonedAndFreeTheirLeases) {
    control().respond(1, ScriptedResponse::hold);
    for (std::uint64_t id = 1; id <= 8; ++id) {
        CommandSpec s = spec(1, id, deadline(20'000));
        s.shared = 1;
        const Completion c = run(s);
        ASSERT_EQ(rd32(c.record.data(), 4), 4u);
    }
    control().respond(1, ScriptedResponse::complete);
    CommandSpec s = spec(1, 9, deadline());
    s.shared = 1;
    const Completion next = run(s);
    EXPECT_EQ(rd32(next.record.data(), 4), 0u);
    EXPECT_EQ(completionFault(next, {1, 9, true}), "");
    EXPECT_EQ(rd32(next.record.data(), 316), 1u) << "shared capture leases";
}

TEST_F(AbiLayer, AFailedCreationReportsTheCallClosedAndAFailedCommandKeepsTheCall) {
    control().respond(1, ScriptedResponse::fail, 1);
    const Completion failed = run(spec(1, 1, deadline()));
    EXPECT_EQ(rd32(failed.record.data(), 4), 1u);
    EXPECT_EQ(rd32(failed.record.data(), 56), 1u);
    EXPECT_EQ(completionFault(failed, {1, 1}), "");

    control().reset();
    const Completion offer = run(spec(2, 2, deadline()));
    const std::uint64_t h = rd64(offer.record.data(), 24);
    const auto g = static_cast<std::int64_t>(rd64(offer.record.data(), 32));
    control().respond(8, ScriptedResponse::fail, 7);
    const Completion mute = run(spec(8, 3, deadline(), h, g));
    EXPECT_EQ(rd32(mute.record.data(), 4), 7u);
    EXPECT_EQ(rd32(mute.record.data(), 56), 0u);
    EXPECT_EQ(completionFault(mute, {8, 3, false, h, g}), "");
    control().reset();
    EXPECT_EQ(completionFault(run(spec(8, 4, deadline(), h, g)), {8, 4, false, h, g}), "");
}

// Whatever the core reports, a completion holds together and proves its command, or it arrives
// as a failure that does.
TEST_F(AbiLayer, ACoreContradictingItselfCompletesAsAWellFormedFailure) {
    using vexo_webrtc_native::CallEvidence;
    using vexo_webrtc_native::Tri;
    struct Case {
        const char *name;
        std::uint32_t kind;
        bool shared;
        std::function<void(CallEvidence &)> edit;
    };
    const std::vector<Case> cases = {
        {"an offer without text", 1, false, [](CallEvidence &e) { e.description.sdp.clear(); }},
        {"an answer where an offer is due", 1, false, [](CallEvidence &e) { e.description.type = 3; }},
        {"an offer with a NUL", 1, false, [](CallEvidence &e) { e.description.sdp += std::string(1, '\0'); }},
        {"no handle", 1, false, [](CallEvidence &e) { e.callHandle = 0; }},
        {"shared capture not reported", 1, true,
         [](CallEvidence &e) {
             e.sharedCaptureMode = 1;
             e.sharedCaptureLeases = 0;
         }},
        {"shared without a lease", 1, true, [](CallEvidence &e) { e.sharedCaptureLeases = 0; }},
        {"leases without sharing", 1, false, [](CallEvidence &e) { e.sharedCaptureLeases = 1; }},
        {"a held direction preferred", 1, false, [](CallEvidence &e) { e.preferredDirection = 2; }},
        {"muted but the shared track enabled", 8, true, [](CallEvidence &e) { e.mutePreference = true; }},
        {"an unmute deferred on a call not held", 8, false,
         [](CallEvidence &e) { e.unmuteDeferred = Tri::yes; }},
        {"a pending hold equal to the hold", 3, false, [](CallEvidence &e) { e.pendingHeld = e.held; }},
        {"another call", 5, false, [](CallEvidence &e) { e.callHandle += 1; }},
        {"another source", 5, false, [](CallEvidence &e) { e.sourceGeneration += 1; }},
        {"a failed peer connection", 5, false, [](CallEvidence &e) { e.peerConnectionState = 5; }},
        {"closed by a mute", 8, false,
         [](CallEvidence &e) {
             const CallEvidence open = e;
             e = CallEvidence{};
             e.callHandle = open.callHandle;
             e.callGeneration = open.callGeneration;
             e.closed = true;
             e.signalingState = 4;
             e.peerConnectionState = 6;
         }},
        {"a close leaving objects", 9, false, [](CallEvidence &e) { e.remainingObjects = 1; }},
        {"a close not closed", 9, false, [](CallEvidence &e) { e.closed = false; }},
    };
    std::uint64_t id = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        control().reset();
        std::uint64_t h = 0;
        std::int64_t g = 0;
        if (c.kind != 1) {
            CommandSpec create = spec(1, ++id, deadline());
            create.shared = c.shared ? 1 : 0;
            const Completion created = run(create);
            h = rd64(created.record.data(), 24);
            g = static_cast<std::int64_t>(rd64(created.record.data(), 32));
        }
        control().editEvidence(c.kind, c.edit);
        CommandSpec s = spec(c.kind, ++id, deadline(), h, g);
        s.shared = c.kind == 1 && c.shared ? 1 : 0;
        if (c.kind == 3) s.hold = 1;
        const Completion done = run(s);
        EXPECT_EQ(rd32(done.record.data(), 4), 7u);
        EXPECT_EQ(completionFault(done, {c.kind, id, c.shared, h, g}), "");
    }
}

TEST_F(AbiLayer, ACommandNotDoneByItsDeadlineCompletesTimedOutAndTheLateResultIsDropped) {
    control().respond(1, ScriptedResponse::hold);
    const std::int64_t due = deadline(50'000);
    auto c = command(spec(1, 9, due));
    ASSERT_EQ(a.submit(engine, c->data(), Completions::callback, completions.context(9)), 0u);
    ASSERT_TRUE(control().waitForHeld(1));
    ASSERT_TRUE(completions.waitFor(1));
    const Completion timedOut = completions.arrived().at(0);
    EXPECT_EQ(rd32(timedOut.record.data(), 4), 4u);
    EXPECT_EQ(completionFault(timedOut, {1, 9}), "");
    EXPECT_GE(static_cast<std::int64_t>(rd64(timedOut.record.data(), 16)), due);
    EXPECT_TRUE(control().completeHeld());  // late
    ASSERT_EQ(a.destroy(engine), 0u);
    engine = nullptr;
    EXPECT_EQ(completions.count(), 1u);
}

TEST_F(AbiLayer, DestroyCancelsWhatIsPendingAndLaterUseOfTheHandleIsRefused) {
    control().respond(1, ScriptedResponse::hold);
    auto c = command(spec(1, 5, deadline()));
    ASSERT_EQ(a.submit(engine, c->data(), Completions::callback, completions.context(5)), 0u);
    ASSERT_TRUE(control().waitForHeld(1));
    ASSERT_EQ(a.destroy(engine), 0u);
    ASSERT_EQ(completions.count(), 1u);
    const Completion cancelled = completions.arrived().at(0);
    EXPECT_EQ(rd32(cancelled.record.data(), 4), 3u);
    EXPECT_EQ(completionFault(cancelled, {1, 5}), "");
    EXPECT_EQ(control().liveCores(), 0u);

    EXPECT_EQ(a.destroy(engine), 5u);
    EXPECT_EQ(a.submit(engine, c->data(), Completions::callback, completions.context(6)), 4u);
    EXPECT_EQ(a.setCallback(engine, nullptr, nullptr), 4u);
    Bytes state(2944, 0);
    wr32(state.data(), 0, 2944);
    EXPECT_EQ(a.readState(engine, state.data()), 4u);
    Bytes test(152, 0);
    wr32(test.data(), 0, 152);
    EXPECT_EQ(a.testStart(engine, test.data()), 4u);
    EXPECT_EQ(a.destroy(reinterpret_cast<void *>(0x5555)), 4u);
    EXPECT_FALSE(control().completeHeld());
    engine = nullptr;
    EXPECT_EQ(completions.count(), 1u);
}

// A callback that destroys its own engine, and another one, from inside itself.
struct DestroyingCallback {
    const Api *a = nullptr;
    void *own = nullptr;
    void *other = nullptr;
    std::atomic<bool> ran{false};
    std::uint32_t ownStatus = 0, otherStatus = 0;
    std::thread::id thread;
    static void callback(void *context, const void *) {
        auto *d = static_cast<DestroyingCallback *>(context);
        if (d->ran) return;
        d->thread = std::this_thread::get_id();
        d->ownStatus = d->a->destroy(d->own);
        d->otherStatus = d->a->destroy(d->other);
        d->ran = true;
    }
};

TEST_F(AbiLayer, DestroyFromInsideItsOwnCallbackIsRefusedAndTheInstanceStaysWhole) {
    enum class From { completion, event };
    for (const From from : {From::completion, From::event}) {
        SCOPED_TRACE(from == From::completion ? "completion callback" : "event callback");
        DestroyingCallback d;
        d.a = &a;
        d.own = engine;
        d.other = createEngine(a);
        if (from == From::completion) {
            auto c = command(spec(1, 1, deadline()));
            ASSERT_EQ(a.submit(engine, c->data(), DestroyingCallback::callback, &d), 0u);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!d.ran && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        } else {
            ASSERT_EQ(a.setCallback(engine, DestroyingCallback::callback, &d), 0u);
            // As a core thread emits.
            std::thread([] {
                vexo_webrtc_native::Transition t;
                t.kind = 2;
                t.state = 3;
                control().emitTransition(t);
            }).join();
        }
        ASSERT_TRUE(d.ran);
        EXPECT_NE(d.thread, std::this_thread::get_id());
        // Its own engine would join the thread it runs on, or wait for itself to leave: refused.
        EXPECT_EQ(d.ownStatus, 6u);
        // Any other engine is destroyed as from any thread.
        EXPECT_EQ(d.otherStatus, 0u);
        EXPECT_EQ(a.destroy(d.other), 5u);
        // The refused engine is whole: the barrier, commands and completions all still work.
        EXPECT_EQ(a.setCallback(engine, nullptr, nullptr), 0u);
        EXPECT_EQ(completionFault(run(spec(1, 2, deadline())), {1, 2}), "");
    }
    // TearDown destroys it from this thread: 0.
}

struct EventSink {
    std::atomic<int> running{0};
    std::atomic<int> calls{0};
    std::atomic<bool> removed{false};
    std::atomic<int> afterRemoval{0};
    std::mutex mutex;
    std::vector<Bytes> records;
    static void callback(void *context, const void *record) {
        auto *sink = static_cast<EventSink *>(context);
        if (sink->removed) ++sink->afterRemoval;
        ++sink->running;
        const auto *r = static_cast<const Byte *>(record);
        {
            std::lock_guard lock(sink->mutex);
            if (sink->records.size() < 16) sink->records.emplace_back(r, r + 144);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));  // a slow listener widens the window
        ++sink->calls;
        --sink->running;
    }
};

TEST_F(AbiLayer, RemovingTheEventCallbackWaitsForTheLastCallbackAndNoneStartsAfterwards) {
    EventSink sink;
    ASSERT_EQ(a.setCallback(engine, EventSink::callback, &sink), 0u);
    std::atomic<bool> stop{false};
    std::vector<std::thread> emitters;
    for (int i = 0; i < 3; ++i) {
        emitters.emplace_back([&, i] {
            vexo_webrtc_native::Transition t;
            t.kind = 2;
            t.state = 3;
            t.callHandle = static_cast<std::uint64_t>(i + 1);
            while (!stop) control().emitTransition(t);
        });
    }
    while (sink.calls < 30) std::this_thread::yield();
    ASSERT_EQ(a.setCallback(engine, nullptr, nullptr), 0u);
    sink.removed = true;
    EXPECT_EQ(sink.running.load(), 0);
    const int seen = sink.calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    for (auto &t : emitters) t.join();
    EXPECT_EQ(sink.calls.load(), seen);
    EXPECT_EQ(sink.afterRemoval.load(), 0);
    EXPECT_EQ(a.setCallback(engine, nullptr, &sink), 8u);

    std::lock_guard lock(sink.mutex);
    ASSERT_FALSE(sink.records.empty());
    const Bytes &r = sink.records.front();
    EXPECT_EQ(rd32(r.data(), 0), 144u);
    EXPECT_EQ(rd32(r.data(), 24), 2u);
    EXPECT_EQ(rd32(r.data(), 28), 3u);
    EXPECT_NE(rd64(r.data(), 8), 0u);
}

TEST_F(AbiLayer, TheStateRecordCarriesTheSteadyClockAndThePendingCommands) {
    control().respond(8, ScriptedResponse::hold);
    const Completion offer = run(spec(1, 1, deadline()));
    const std::uint64_t h = rd64(offer.record.data(), 24);
    const auto g = static_cast<std::int64_t>(rd64(offer.record.data(), 32));
    const std::int64_t due = deadline();
    auto mute = command(spec(8, 77, due, h, g));
    ASSERT_EQ(a.submit(engine, mute->data(), Completions::callback, completions.context(77)), 0u);

    Bytes state(2944, 0);
    wr32(state.data(), 0, 2944);
    const std::int64_t before = steadyMicros();
    ASSERT_EQ(a.readState(engine, state.data()), 0u);
    const std::int64_t after = steadyMicros();
    EXPECT_EQ(rd32(state.data(), 4), 1u);
    const auto clock = static_cast<std::int64_t>(rd64(state.data(), 24));
    EXPECT_GE(clock, before);
    EXPECT_LE(clock, after);
    EXPECT_EQ(rd32(state.data(), 252), 1u);
    EXPECT_EQ(rd64(state.data(), 256 + 16), 77u);
    EXPECT_EQ(static_cast<std::int64_t>(rd64(state.data(), 256 + 32)), due);
    EXPECT_EQ(static_cast<std::int64_t>(rd64(state.data(), 256 + 40)), g);

    Bytes dirty(2944, 0);
    wr32(dirty.data(), 0, 2944);
    dirty[2000] = 1;
    EXPECT_EQ(a.readState(engine, dirty.data()), 8u);
    Bytes shorter(2944, 0);
    wr32(shorter.data(), 0, 2943);
    EXPECT_EQ(a.readState(engine, shorter.data()), 8u);
}

TEST_F(AbiLayer, PendingCommandsAreBoundByWhatTheStateRecordCanList) {
    control().respond(1, ScriptedResponse::hold);
    std::vector<std::unique_ptr<Command>> records;
    std::vector<std::uint32_t> statuses;
    for (std::uint64_t id = 1; id <= 33; ++id) {
        records.push_back(command(spec(1, id, deadline())));
        statuses.push_back(
            a.submit(engine, records.back()->data(), Completions::callback, completions.context(id)));
    }
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 0u), 32);
    EXPECT_EQ(statuses.back(), 6u);
    Bytes state(2944, 0);
    wr32(state.data(), 0, 2944);
    ASSERT_EQ(a.readState(engine, state.data()), 0u);
    EXPECT_EQ(rd32(state.data(), 252), 32u);
    EXPECT_EQ(rd64(state.data(), 256 + 31 * 80 + 16), 32u);
    ASSERT_TRUE(control().completeHeld());
    ASSERT_TRUE(completions.waitFor(1));
    auto another = command(spec(1, 34, deadline()));
    EXPECT_EQ(a.submit(engine, another->data(), Completions::callback, completions.context(34)), 0u);
}

Bytes fresh(std::uint32_t size) {
    Bytes r(size, 0);
    wr32(r.data(), 0, size);
    return r;
}

TEST_F(AbiLayer, MicrophoneTestRefusesASecondStartAndAStaleGeneration) {
    Bytes r = fresh(152);
    ASSERT_EQ(a.testStart(engine, r.data()), 0u);
    const std::uint64_t generation = rd64(r.data(), 8);
    EXPECT_NE(generation, 0u);
    r = fresh(152);
    EXPECT_EQ(a.testStart(engine, r.data()), 6u);
    r = fresh(152);
    EXPECT_EQ(a.testSnapshot(engine, generation + 1, r.data()), 6u);
    r = fresh(152);
    ASSERT_EQ(a.testSnapshot(engine, generation, r.data()), 0u);
    EXPECT_EQ(rd32(r.data(), 16), 2u);
    EXPECT_EQ(text(r, 56, 32), "scripted");
    r = fresh(152);
    r[100] = 1;
    EXPECT_EQ(a.testStop(engine, generation, r.data()), 8u);
    r = fresh(152);
    ASSERT_EQ(a.testStop(engine, generation, r.data()), 0u);
    EXPECT_EQ(rd32(r.data(), 16), 3u);
}

TEST_F(AbiLayer, ARecordingFinishesInTwoStepsAsFiveSecondsOfCanonicalWav) {
    control().setRecordingFormat(8000, 2);
    Bytes r = fresh(192);
    ASSERT_EQ(a.recordingStart(engine, r.data()), 0u);
    const std::uint64_t generation = rd64(r.data(), 8);
    r = fresh(192);
    EXPECT_EQ(a.recordingStart(engine, r.data()), 6u);

    control().setRecordedMillis(4999);
    r = fresh(192);
    EXPECT_EQ(a.recordingFinish(engine, generation, nullptr, 0, r.data()), 9u);
    control().setRecordedMillis(5000);
    r = fresh(192);
    ASSERT_EQ(a.recordingSnapshot(engine, generation, r.data()), 0u);
    EXPECT_EQ(rd32(r.data(), 16), 3u);

    const std::uint32_t size = 44 + 8000 * 2 * 10;
    r = fresh(192);
    EXPECT_EQ(a.recordingFinish(engine, generation + 1, nullptr, 0, r.data()), 6u);
    r = fresh(192);
    ASSERT_EQ(a.recordingFinish(engine, generation, nullptr, 0, r.data()), 2u);
    EXPECT_EQ(rd32(r.data(), 32), size);
    Bytes wav(size, 0);
    r = fresh(192);
    EXPECT_EQ(a.recordingFinish(engine, generation, wav.data(), size - 1, r.data()), 2u);
    r = fresh(192);
    EXPECT_EQ(a.recordingFinish(engine, generation, nullptr, size, r.data()), 8u);
    r = fresh(192);
    ASSERT_EQ(a.recordingFinish(engine, generation, wav.data(), size, r.data()), 0u);
    EXPECT_EQ(rd32(r.data(), 24), 8000u);
    EXPECT_EQ(rd32(r.data(), 28), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(wav.data()), 4), "RIFF");
    EXPECT_EQ(rd32(wav.data(), 4), size - 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(wav.data() + 8), 8), "WAVEfmt ");
    EXPECT_EQ(rd32(wav.data(), 16), 16u);
    EXPECT_EQ(rd32(wav.data(), 20), 1u | (2u << 16));  // PCM, two channels
    EXPECT_EQ(rd32(wav.data(), 24), 8000u);
    EXPECT_EQ(rd32(wav.data(), 28), 8000u * 4);
    EXPECT_EQ(rd32(wav.data(), 32), 4u | (16u << 16));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(wav.data() + 36), 4), "data");
    EXPECT_EQ(rd32(wav.data(), 40), size - 44);

    r = fresh(192);
    ASSERT_EQ(a.recordingDiscard(engine, generation, r.data()), 0u);
    r = fresh(192);
    EXPECT_EQ(a.recordingStart(engine, r.data()), 0u);
}

TEST_F(AbiLayer, TwoInstancesShareNothingButCode) {
    void *second = createEngine(a);
    ASSERT_NE(second, engine);
    const Completion offer = run(spec(1, 1, deadline()));
    const std::uint64_t h = rd64(offer.record.data(), 24);
    const auto g = static_cast<std::int64_t>(rd64(offer.record.data(), 32));
    // The other instance knows no such call, and destroying it leaves this one working.
    auto foreign = command(spec(8, 2, engineNow(a, second) + 5'000'000, h, g));
    EXPECT_EQ(a.submit(second, foreign->data(), Completions::callback, completions.context(2)), 6u);
    ASSERT_EQ(a.destroy(second), 0u);
    EXPECT_EQ(completionFault(run(spec(8, 3, deadline(), h, g)), {8, 3, false, h, g}), "");
}

// Commands of many calls over several engines, each answered at once, failed, held past its
// deadline and then answered late, or never answered, with engines destroyed in between.
TEST(AbiLayerRandomRun, EveryAcceptedCommandCompletesExactlyOnceAndNeverLateOrAfterDestroy) {
    control().reset();
    const Api a = api(vexo_webrtc_native_get_api_v1);
    std::mt19937 random(20261227);
    constexpr int kCommands = 10000;
    constexpr std::int64_t kSliceMicros = 200'000;  // one scheduling slice on a loaded machine

    struct Sent {
        Expectation expect;
        std::int64_t deadline;
        std::uint32_t kind;
    };
    int issued = 0;
    while (issued < kCommands) {
        Completions completions;
        std::map<std::uint64_t, Sent> sent;
        void *engine = createEngine(a);
        struct Call {
            std::uint64_t handle;
            std::int64_t generation;
            bool shared;
        };
        std::vector<Call> calls;
        const int batch = 200 + static_cast<int>(random() % 300);
        for (int i = 0; i < batch && issued < kCommands; ++i, ++issued) {
            const std::uint64_t id = static_cast<std::uint64_t>(issued) + 1;
            const int response = static_cast<int>(random() % 10);
            const bool creating = calls.empty() || random() % 4 == 0;
            const std::uint32_t kind = creating ? 1 + random() % 2 : 3 + random() % 6;
            CommandSpec s;
            bool shared = false;
            if (creating) {
                shared = random() % 2 == 0;
                s = spec(kind, id, 0);
                s.shared = shared ? 1 : 0;
            } else {
                const Call &call = calls[random() % calls.size()];
                s = spec(kind, id, 0, call.handle, call.generation);
                shared = call.shared;
                if (kind == 3 || kind == 6 || kind == 7) s.hold = random() % 2;
                if (kind == 8) s.mute = random() % 2;
            }
            const bool shortDeadline = response >= 7;
            s.deadline = engineNow(a, engine) + (shortDeadline ? 2'000 + random() % 3'000 : 5'000'000);
            if (response < 5) {
                control().respond(kind, ScriptedResponse::complete);
            } else if (response < 7) {
                control().respond(kind, ScriptedResponse::fail, random() % 2 ? 1 : 7);
            } else {
                control().respond(kind, ScriptedResponse::hold);  // late or never
            }
            auto record = command(s);
            const std::uint32_t status =
                a.submit(engine, record->data(), Completions::callback, completions.context(id));
            if (status != 0) continue;
            sent[id] = {{kind, id, shared, s.handle, s.generation}, s.deadline, kind};
            if (response < 7) {
                // Wait for it, so the call's next command finds it idle and new calls become known.
                ASSERT_TRUE(completions.waitForContext(id)) << id;
                const Completion c = *completions.find(id);
                if (creating && rd32(c.record.data(), 4) == 0) {
                    calls.push_back({rd64(c.record.data(), 24),
                                     static_cast<std::int64_t>(rd64(c.record.data(), 32)), shared});
                }
                if (kind == 9 && rd32(c.record.data(), 4) == 0) {
                    std::erase_if(calls, [&](const Call &call) { return call.handle == s.handle; });
                }
            } else if (random() % 2 == 0) {
                // Late: answered after the engine has completed it as timed out.
                ASSERT_TRUE(control().waitForHeld(1));
                ASSERT_TRUE(completions.waitForContext(id)) << id;
                control().completeHeld();
            }
        }
        // Some commands are still held (never answered) when the engine goes.
        ASSERT_EQ(a.destroy(engine), 0u);
        const auto destroyedAt = std::chrono::steady_clock::now();
        const auto arrived = completions.arrived();
        std::map<std::uint64_t, int> seen;
        for (const Completion &c : arrived) {
            ++seen[c.context];
            ASSERT_TRUE(sent.contains(c.context)) << c.context;
            const Sent &s = sent.at(c.context);
            ASSERT_EQ(completionFault(c, s.expect), "") << "command " << c.context << " kind " << s.kind;
            const auto completedAt = static_cast<std::int64_t>(rd64(c.record.data(), 16));
            ASSERT_LE(completedAt, s.deadline + kSliceMicros) << c.context;
            ASSERT_LE(c.at, destroyedAt);
        }
        for (const auto &[id, s] : sent) ASSERT_EQ(seen[id], 1) << "command " << id;
        EXPECT_EQ(control().takeHeld().size(), 0u);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(completions.count(), arrived.size());
    }
    control().reset();
}

}  // namespace
