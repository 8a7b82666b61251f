// The engine's contract over the real core: the same refused inputs as every core, a call through
// every command kind against a second engine, the build record, destruction with a command in
// flight, and the microphone test and recording on the test tone.

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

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
    std::optional<Bytes> waitFor(std::uint32_t kind, std::uint32_t state, std::uint64_t call,
                                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex);
        std::optional<Bytes> found;
        changed.wait_for(lock, limit, [&] {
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
    // A finished recording holds the microphone no longer: the next start needs no discard.
    r = fresh(192);
    ASSERT_EQ(a->a.recordingStart(a->handle, r.data()), 0u);
    const std::uint64_t next = rd64(r.data(), 8);
    EXPECT_GT(next, generation);
    r = fresh(192);
    EXPECT_EQ(a->a.recordingDiscard(a->handle, generation, r.data()), 6u) << "the finished one is gone";
    ASSERT_EQ(a->a.recordingDiscard(a->handle, next, r.data()), 0u);
}

}  // namespace

namespace {

std::uint32_t leases(Engine &e) {
    return rd32(e.state().data(), 88);
}

// The origin line of a description: "<sess-id> <sess-version>".
std::pair<std::string, std::string> origin(const std::string &sdp) {
    const auto at = sdp.find("o=");
    std::istringstream line(sdp.substr(at + 2, sdp.find('\n', at) - at - 2));
    std::string user, id, version;
    line >> user >> id >> version;
    return {id, version};
}

// A fingerprint with its first hex digit changed: the same length, another certificate.
std::string corruptFingerprint(std::string sdp) {
    const std::string key = "a=fingerprint:sha-256 ";
    const auto at = sdp.find(key);
    if (at == std::string::npos) return sdp;
    char &digit = sdp[at + key.size()];
    digit = digit == 'A' ? 'B' : 'A';
    return sdp;
}

// Our answer's origin line is ours (RFC 3264 section 5), its version moving with each answer; and
// since every candidate is in what we send, nothing of ours says it trickles.
TEST_F(RealCore, OurDescriptionsHaveTheirOwnOriginAndDoNotOfferTrickle) {
    b = std::make_unique<Engine>(600, root, "b");
    const Completion offer = a->run(kind(1));
    ASSERT_EQ(Engine::result(offer), 0u);
    const CallRef ca = Engine::refOf(offer);
    const Completion answer = b->run(withOffer(kind(2), offer.sdp));
    ASSERT_EQ(Engine::result(answer), 0u);
    const CallRef cb = Engine::refOf(answer);
    ASSERT_EQ(Engine::result(a->run(withAnswer(kind(5, ca), answer.sdp))), 0u);
    EXPECT_NE(origin(answer.sdp).first, origin(offer.sdp).first);
    const Completion reoffer = a->run(kind(3, ca));
    ASSERT_EQ(Engine::result(reoffer), 0u);
    const Completion reanswer = b->run(withOffer(kind(4, cb), reoffer.sdp));
    ASSERT_EQ(Engine::result(reanswer), 0u);
    EXPECT_EQ(origin(reanswer.sdp).first, origin(answer.sdp).first);
    EXPECT_EQ(std::stoull(origin(reanswer.sdp).second), std::stoull(origin(answer.sdp).second) + 1);
    for (const std::string *sdp : {&offer.sdp, &answer.sdp, &reoffer.sdp, &reanswer.sdp}) {
        EXPECT_EQ(sdp->find("trickle"), std::string::npos) << *sdp;
        EXPECT_NE(sdp->find("a=candidate:"), std::string::npos);
    }
}

// Offers the engine cannot carry fail at once (not at their deadline) and leave nothing behind: an
// answer needs a live audio section with Opus.
TEST_F(RealCore, AnOfferWithoutALiveOpusAudioSectionFailsAtOnceAndLeavesNoCall) {
    const std::string head = "v=0\r\no=- 42 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\na=group:BUNDLE 0\r\n";
    const std::string secure =
        "c=IN IP4 "
        "127.0.0.1\r\na=mid:0\r\na=setup:actpass\r\na=ice-ufrag:abcd\r\na=ice-pwd:"
        "abcdefghijklmnopqrstuvwx\r\n"
        "a=fingerprint:sha-256 "
        "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF\r\n"
        "a=sendrecv\r\na=rtcp-mux\r\n";
    struct Case {
        const char *name;
        std::string offer;
    };
    const Case cases[] = {
        {"video only", head + "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n" + secure + "a=rtpmap:96 VP8/90000\r\n"},
        {"pcmu only", head + "m=audio 9 UDP/TLS/RTP/SAVPF 0\r\n" + secure + "a=rtpmap:0 PCMU/8000\r\n"},
        {"no media section", head},
        {"rejected audio",
         head + "m=audio 0 UDP/TLS/RTP/SAVPF 111\r\n" + secure + "a=rtpmap:111 OPUS/48000/2\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CommandSpec answerIt = withOffer(kind(2), c.offer);
        answerIt.shared = 1;
        const auto started = std::chrono::steady_clock::now();
        const Completion answer = a->run(answerIt);
        EXPECT_EQ(Engine::result(answer), 7u);
        EXPECT_EQ(completionFault(answer, {2, a->ids, true}), "");
        // Well before its ten-second deadline (a timed-out answer would say 4, not 7).
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_EQ(leases(*a), 0u);
    }
}

// The far end's certificate must be the one the remote description names (RFC 5763 section 5): with
// a fingerprint that does not match, the peer connection fails and no audio flows either way.
TEST_F(RealCore, AFarEndWhoseCertificateIsNotTheFingerprintFailsThePeerConnectionAndCarriesNoAudio) {
    struct Case {
        const char *name;
        bool offer, answer;  // which fingerprint the far end gets corrupted
    };
    for (const Case &c : {Case{"both", true, true}, Case{"the answer's", false, true}}) {
        SCOPED_TRACE(c.name);
        b = std::make_unique<Engine>(600, root / c.name, "b");
        a = std::make_unique<Engine>(1000, root / c.name, "a");
        Events events;
        ASSERT_EQ(a->a.setCallback(a->handle, Events::callback, &events), 0u);
        const Completion offer = a->run(kind(1));
        const CallRef ca = Engine::refOf(offer);
        const Completion answer =
            b->run(withOffer(kind(2), c.offer ? corruptFingerprint(offer.sdp) : offer.sdp));
        ASSERT_EQ(Engine::result(answer), 0u);
        ASSERT_EQ(Engine::result(a->run(
                      withAnswer(kind(5, ca), c.answer ? corruptFingerprint(answer.sdp) : answer.sdp))),
                  0u);
        EXPECT_TRUE(events.waitFor(2, 5, ca.handle).has_value()) << "no failed peer connection";
        EXPECT_FALSE(events.waitFor(2, 3, ca.handle, std::chrono::milliseconds(1)).has_value())
            << "connected to an unproven peer";
        EXPECT_FALSE(b->playout.waitForTone(0, 1000, std::chrono::seconds(2)).has_value()) << "B hears A";
        EXPECT_FALSE(a->playout.waitForTone(0, 600, std::chrono::seconds(1)).has_value()) << "A hears B";
        ASSERT_EQ(a->a.setCallback(a->handle, nullptr, nullptr), 0u);
        a.reset();
        b.reset();
    }
}

// A creation the layer times out is abandoned in the core: its call and its capture lease go, so
// eight of them (every lease there is) leave room for the next call.
TEST_F(RealCore, CreationsThatTimedOutLeaveNoLeaseAndTheNextCallWorks) {
    b = std::make_unique<Engine>(600, root, "b");
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        CommandSpec create = kind(1);
        create.shared = 1;
        create.deadline = a->deadline(1);
        EXPECT_EQ(Engine::result(a->run(create)), 4u);
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (leases(*a) != 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(leases(*a), 0u);
    CommandSpec create = kind(1);
    create.shared = 1;
    const Completion offer = a->run(create);
    ASSERT_EQ(Engine::result(offer), 0u);
    const CallRef ca = Engine::refOf(offer);
    const Completion answer = b->run(withOffer(kind(2), offer.sdp));
    ASSERT_EQ(Engine::result(answer), 0u);
    ASSERT_EQ(Engine::result(a->run(withAnswer(kind(5, ca), answer.sdp))), 0u);
    EXPECT_TRUE(b->playout.waitForTone(0, 1000).has_value());
    EXPECT_EQ(leases(*a), 1u);
    ASSERT_EQ(Engine::result(a->run(kind(9, ca))), 0u);
    EXPECT_EQ(leases(*a), 0u);
}

}  // namespace
