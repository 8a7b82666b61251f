// The engine's contract over the real core: the same refused inputs as every core, a call through
// every command kind against a second engine, the build record, destruction with a command in
// flight, and the microphone test and recording on the test tone.

#include <gtest/gtest.h>

#include "native/vexo_webrtc_native/core/tests/engine_pair.h"

namespace {

using namespace engine_pair;

class RealCore : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("vexo-core-contract-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        a = std::make_unique<Engine>(1000, root, "a");
    }
    void TearDown() override {
        b.reset();
        a.reset();
        std::filesystem::remove_all(root);
    }
    std::filesystem::path root;
    std::unique_ptr<Engine> a, b;
};

TEST(RealCoreExports, BuildRecordNamesTheGStreamerCoreAndWhatItHonours) {
    const Api a = api(vexo_webrtc_native_get_api_v1);
    Bytes r(272, 0);
    wr32(r.data(), 0, 272);
    ASSERT_EQ(a.buildRecord(r.data()), 0u);
    EXPECT_STREQ(reinterpret_cast<const char *>(r.data() + 56), "gstreamer-webrtcbin");
    // Required bits, transitions, capture clock, sender statistics, mute, several calls, levels.
    EXPECT_EQ(rd64(r.data(), 16), 0x3u | 0x4u | 0x8u | 0x10u | 0x100u | 0x400u | 0x1800u);
}

TEST_F(RealCore, RefusedInputsAnswerTheirStatusAndNeverCallBack) {
    const Completion created = a->run(kind(1));
    ASSERT_EQ(completionFault(created, {1, a->ids, false}), "");
    const CallRef call = Engine::refOf(created);
    for (const RefusedInput &c : refusedInputs(call.handle, call.generation)) {
        SCOPED_TRACE(c.name);
        CommandSpec s = spec(5, ++a->ids, a->deadline(), call.handle, call.generation);
        auto record = command(s);
        c.change(s, *record);
        EXPECT_EQ(
            a->a.submit(a->handle, record->data(), Completions::callback, a->completions.context(a->ids)),
            c.status);
    }
    // Destruction joins the engine's threads: any callback of a refused command would be in by now.
    ASSERT_EQ(a->a.destroy(a->handle), 0u);
    a->handle = nullptr;
    EXPECT_EQ(a->completions.count(), 1u);
}

TEST_F(RealCore, ACallRunsThroughEveryKindWithEvidenceTheCallerAccepts) {
    b = std::make_unique<Engine>(600, root, "b");
    const auto check = [](Engine &e, const Completion &c, std::uint32_t k, CallRef call, bool shared) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Engine::result(c), 0u);
        EXPECT_EQ(completionFault(c, {k, e.ids, shared, call.handle, call.generation}), "");
        EXPECT_NE(c.thread, std::this_thread::get_id());
    };
    const Completion offer = a->run(kind(1));
    const CallRef ca = Engine::refOf(offer);
    check(*a, offer, 1, ca, false);
    CommandSpec answerIt = withOffer(kind(2), offer.sdp);
    answerIt.shared = 1;
    const Completion answer = b->run(answerIt);
    const CallRef cb = Engine::refOf(answer);
    check(*b, answer, 2, cb, true);
    check(*a, a->run(withAnswer(kind(5, ca), answer.sdp)), 5, ca, false);

    CommandSpec hold = kind(3, ca);
    hold.hold = 1;
    const Completion reoffer = a->run(hold);
    check(*a, reoffer, 3, ca, false);
    EXPECT_EQ(rd32(reoffer.record.data(), 228), 2u);  // the hold is pending, not yet confirmed
    EXPECT_EQ(rd32(reoffer.record.data(), 224), 1u);
    const std::string sent = direction(reoffer.sdp, "sendonly");
    const Completion reanswer = b->run(withOffer(kind(4, cb), sent));
    check(*b, reanswer, 4, cb, true);
    CommandSpec install = withAnswer(kind(6, ca), reanswer.sdp);
    install.second = {1, sent};
    install.hold = 1;
    const Completion installed = a->run(install);
    check(*a, installed, 6, ca, false);
    EXPECT_EQ(rd32(installed.record.data(), 224), 2u);

    CommandSpec restore = kind(7, ca);
    restore.hold = 0;
    check(*a, a->run(restore), 7, ca, false);
    const Completion theirs = b->run(kind(3, cb));
    check(*b, theirs, 3, cb, true);
    check(*a, a->run(withOffer(kind(4, ca), theirs.sdp)), 4, ca, false);
    CommandSpec mute = kind(8, ca);
    mute.mute = 1;
    check(*a, a->run(mute), 8, ca, false);
    mute.mute = 0;
    check(*a, a->run(mute), 8, ca, false);
    check(*a, a->run(kind(9, ca)), 9, ca, false);
    check(*a, a->run(kind(9, ca)), 9, ca, false);
    // A closed call takes nothing but another close.
    auto late = command(spec(8, ++a->ids, a->deadline(), ca.handle, ca.generation));
    EXPECT_EQ(a->a.submit(a->handle, late->data(), Completions::callback, a->completions.context(a->ids)),
              6u);
}

// What the engine's event callback receives for a call: its peer connection as it connects, and
// the shared source's level with the call as its key.
struct Events {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Bytes> records;
    static void callback(void *context, const void *record) {
        auto *events = static_cast<Events *>(context);
        const auto *r = static_cast<const Byte *>(record);
        std::lock_guard lock(events->mutex);
        events->records.emplace_back(r, r + 144);
        events->changed.notify_all();
    }
    std::optional<Bytes> waitFor(std::uint32_t kind, std::uint32_t state, std::uint64_t call) {
        std::unique_lock lock(mutex);
        std::optional<Bytes> found;
        changed.wait_for(lock, std::chrono::seconds(10), [&] {
            for (const Bytes &r : records) {
                if (rd32(r.data(), 24) == kind && rd32(r.data(), 28) == state && rd64(r.data(), 80) == call) {
                    found = r;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
};

TEST_F(RealCore, TransitionsTellTheConnectedPeerAndTheCapturedLevelOfTheCall) {
    b = std::make_unique<Engine>(600, root, "b");
    Events events;
    ASSERT_EQ(a->a.setCallback(a->handle, Events::callback, &events), 0u);
    CommandSpec create = kind(1);
    create.shared = 1;
    const Completion offer = a->run(create);
    const CallRef ca = Engine::refOf(offer);
    const Completion answer = b->run(withOffer(kind(2), offer.sdp));
    ASSERT_EQ(Engine::result(a->run(withAnswer(kind(5, ca), answer.sdp))), 0u);

    const auto connected = events.waitFor(2, 3, ca.handle);
    ASSERT_TRUE(connected.has_value());
    EXPECT_EQ(static_cast<std::int64_t>(rd64(connected->data(), 88)), ca.generation);
    const auto level = events.waitFor(9, 1, ca.handle);
    ASSERT_TRUE(level.has_value());
    EXPECT_NEAR(static_cast<double>(rd64(level->data(), 104)), 1e6 * 0.5 / std::sqrt(2.0), 2e4);
    EXPECT_EQ(rd64(level->data(), 96), rd64(offer.record.data(), 40));  // the call's source
    EXPECT_GE(rd64(level->data(), 112), rd64(level->data(), 128));      // sampled after its start
    ASSERT_EQ(a->a.setCallback(a->handle, nullptr, nullptr), 0u);
}

TEST_F(RealCore, DestroyWithACommandInFlightCompletesItOnceAndRefusesTheHandleAfterwards) {
    CommandSpec s = kind(1);
    s.pendingId = 1;
    s.deadline = a->deadline();
    auto record = command(s);
    ASSERT_EQ(a->a.submit(a->handle, record->data(), Completions::callback, a->completions.context(1)), 0u);
    ASSERT_EQ(a->a.destroy(a->handle), 0u);
    ASSERT_EQ(a->completions.count(), 1u);
    const Completion c = a->completions.arrived().at(0);
    EXPECT_EQ(completionFault(c, {1, 1}), "");
    EXPECT_EQ(a->a.destroy(a->handle), 5u);
    EXPECT_EQ(a->a.submit(a->handle, record->data(), Completions::callback, a->completions.context(2)), 4u);
    a->handle = nullptr;
}

Bytes fresh(std::uint32_t size) {
    Bytes r(size, 0);
    wr32(r.data(), 0, size);
    return r;
}

double level(const Bytes &record, std::size_t offset) {
    double value = 0;
    std::memcpy(&value, record.data() + offset, 8);
    return value;
}

TEST_F(RealCore, TheMicrophoneTestMeasuresTheInputAndItsProcessedLevel) {
    Bytes r = fresh(152);
    ASSERT_EQ(a->a.testStart(a->handle, r.data()), 0u);
    const std::uint64_t generation = rd64(r.data(), 8);
    r = fresh(152);
    EXPECT_EQ(a->a.testStart(a->handle, r.data()), 6u);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        r = fresh(152);
        ASSERT_EQ(a->a.testSnapshot(a->handle, generation, r.data()), 0u);
    } while (rd32(r.data(), 16) != 2 && std::chrono::steady_clock::now() < until &&
             (std::this_thread::sleep_for(std::chrono::milliseconds(10)), true));
    EXPECT_EQ(rd32(r.data(), 16), 2u);
    EXPECT_EQ(rd32(r.data(), 20), 3u);
    EXPECT_NEAR(level(r, 24), 0.5 / std::sqrt(2.0), 0.02);  // a sine of amplitude 0.5
    EXPECT_GT(level(r, 32), 0.05);
    EXPECT_LE(level(r, 32), 1.0);
    EXPECT_EQ(rd32(r.data(), 40), 48000u);
    EXPECT_EQ(rd32(r.data(), 44), 48000u);
    r = fresh(152);
    EXPECT_EQ(a->a.testSnapshot(a->handle, generation + 1, r.data()), 6u);
    r = fresh(152);
    ASSERT_EQ(a->a.testStop(a->handle, generation, r.data()), 0u);
    EXPECT_EQ(rd32(r.data(), 16), 3u);
}

TEST_F(RealCore, ARecordingIsFiveSecondsOfTheCapturedTone) {
    Bytes r = fresh(192);
    ASSERT_EQ(a->a.recordingStart(a->handle, r.data()), 0u);
    const std::uint64_t generation = rd64(r.data(), 8);
    r = fresh(192);
    EXPECT_EQ(a->a.recordingFinish(a->handle, generation, nullptr, 0, r.data()), 9u);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    std::size_t recording = 0, processedApart = 0;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        r = fresh(192);
        ASSERT_EQ(a->a.recordingSnapshot(a->handle, generation, r.data()), 0u);
        if (rd32(r.data(), 16) != 2) continue;
        // The panel's meter shows the processed level while it records: both levels are there
        // in every snapshot that says recording.
        ++recording;
        ASSERT_EQ(rd32(r.data(), 60), 3u) << "after " << rd32(r.data(), 20) << " ms";
        EXPECT_EQ(rd32(r.data(), 36), 0u);
        const double input = level(r, 64), processed = level(r, 72);
        EXPECT_NEAR(input, 0.5 / std::sqrt(2.0), 0.02);
        EXPECT_GT(processed, 0.05);  // the tone, not silence, after the processing
        EXPECT_LE(processed, 1.0);
        processedApart += std::abs(processed - input) > 0.01 ? 1 : 0;
    } while (rd32(r.data(), 16) != 3 && std::chrono::steady_clock::now() < until);
    ASSERT_EQ(rd32(r.data(), 16), 3u);
    EXPECT_EQ(rd32(r.data(), 20), 5000u);
    EXPECT_EQ(rd32(r.data(), 60), 3u);
    EXPECT_GT(recording, 20u);
    // The processed level is measured after the processing, not copied from the input.
    EXPECT_GT(processedApart, 0u);
    const std::uint32_t size = 44 + 48000 * 2 * 5;
    r = fresh(192);
    ASSERT_EQ(a->a.recordingFinish(a->handle, generation, nullptr, 0, r.data()), 2u);
    EXPECT_EQ(rd32(r.data(), 32), size);
    Bytes wav(size, 0);
    r = fresh(192);
    ASSERT_EQ(a->a.recordingFinish(a->handle, generation, wav.data(), size, r.data()), 0u);
    EXPECT_EQ(rd32(wav.data(), 24), 48000u);
    const auto *samples = reinterpret_cast<const std::int16_t *>(wav.data() + 44);
    std::size_t tone = 0;
    for (std::size_t block = 0; block < 250; ++block)
        tone += carriesTone(samples + block * kBlockSamples, kBlockSamples, 1000) ? 1 : 0;
    EXPECT_EQ(tone, 250u);
    // What is kept is the raw input, before the processing that the meter shows.
    double energy = 0;
    for (std::size_t i = 0; i < 48000 * 5; ++i) energy += static_cast<double>(samples[i]) * samples[i];
    EXPECT_NEAR(std::sqrt(energy / (48000 * 5)) / 32768.0, 0.5 / std::sqrt(2.0), 0.02);
    r = fresh(192);
    ASSERT_EQ(a->a.recordingDiscard(a->handle, generation, r.data()), 0u);
}

}  // namespace
