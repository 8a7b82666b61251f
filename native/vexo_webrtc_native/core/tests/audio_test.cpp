// Two engines of the real core in one process, on loopback, each call side fed its own tone:
// what each side hears, block by block, through talking, holds, mute and restored states.

#include <gtest/gtest.h>

#include <functional>

#include "native/vexo_webrtc_native/core/tests/engine_pair.h"

namespace {

using namespace engine_pair;

constexpr double kToneA = 1000;
constexpr double kToneB = 600;
constexpr std::size_t kWindow = 50;  // one second of blocks
constexpr std::size_t kGrace = 25;   // blocks in flight, and concealed, when a gate moves
constexpr std::chrono::milliseconds kSoundBound{10'000};

class TwoEngines : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("vexo-core-audio-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        a = std::make_unique<Engine>(kToneA, root, "a");
        b = std::make_unique<Engine>(kToneB, root, "b");
    }
    void TearDown() override {
        a.reset();
        b.reset();
        std::filesystem::remove_all(root);
    }

    // A calls B: A offers, B answers, A applies the answer.
    void connect() {
        CommandSpec create = kind(1);
        create.shared = 1;
        const Completion offer = a->run(create);
        ASSERT_EQ(Engine::result(offer), 0u);
        ASSERT_EQ(completionFault(offer, {1, a->ids, true}), "");
        callA = Engine::refOf(offer);
        CommandSpec answerIt = withOffer(kind(2), offer.sdp);
        answerIt.shared = 1;
        const Completion answer = b->run(answerIt);
        ASSERT_EQ(Engine::result(answer), 0u);
        ASSERT_EQ(completionFault(answer, {2, b->ids, true}), "");
        callB = Engine::refOf(answer);
        const Completion applied = a->run(withAnswer(kind(5, callA), answer.sdp));
        ASSERT_EQ(completionFault(applied, {5, a->ids, true, callA.handle, callA.generation}), "");
        ASSERT_EQ(Engine::result(applied), 0u);
    }

    // Since the step, each side heard a second of the far side's tone without a gap.
    void expectTalking(const char *when) {
        SCOPED_TRACE(when);
        auto aHearsB = toneRuns(*a, kToneB);
        auto bHearsA = toneRuns(*b, kToneA);
        EXPECT_TRUE(soundUntil([&] { return aHearsB.heard(kWindow) && bHearsA.heard(kWindow); }, kSoundBound))
            << "A: " << aHearsB.describe() << "\nB: " << bHearsA.describe();
    }

    // Since the step, neither side heard the other's tone for a second of its own capture: what was
    // in flight when the gate moved may still play first, however late a loaded machine moved it.
    void expectSilence(const char *when) {
        SCOPED_TRACE(when);
        auto aHearsB = toneRuns(*a, kToneB);
        auto bHearsA = toneRuns(*b, kToneA);
        EXPECT_TRUE(
            soundUntil([&] { return aHearsB.silent(kWindow) && bHearsA.silent(kWindow); }, kSoundBound))
            << "A: " << aHearsB.describe() << "\nB: " << bHearsA.describe();
    }

    // The offerer's re-offer, sent with `sent` as its direction, answered by the other engine, and
    // installed with its answer. Returns the answer's direction.
    std::string reofferRound(Engine &offerer, CallRef offererCall, Engine &answerer, CallRef answererCall,
                             bool held, const std::string &sent) {
        CommandSpec prepare = kind(3, offererCall);
        prepare.hold = held ? 1 : 0;
        const Completion reoffer = offerer.run(prepare);
        EXPECT_EQ(Engine::result(reoffer), 0u);
        EXPECT_EQ(
            completionFault(reoffer, {3, offerer.ids, true, offererCall.handle, offererCall.generation}), "");
        const std::string local = direction(reoffer.sdp, sent);
        const Completion answer = answerer.run(withOffer(kind(4, answererCall), local));
        EXPECT_EQ(Engine::result(answer), 0u);
        EXPECT_EQ(
            completionFault(answer, {4, answerer.ids, true, answererCall.handle, answererCall.generation}),
            "");
        CommandSpec install = withAnswer(kind(6, offererCall), answer.sdp);
        install.second = {1, local};
        install.hold = held ? 1 : 0;
        const Completion installed = offerer.run(install);
        EXPECT_EQ(Engine::result(installed), 0u);
        EXPECT_EQ(
            completionFault(installed, {6, offerer.ids, true, offererCall.handle, offererCall.generation}),
            "");
        return directionOf(answer.sdp);
    }

    // The offerer's re-offer (for the hold target `held`) as `rewrite` makes it, answered by the other
    // engine; the answerer's answer goes back with `answered` as its direction (the application's rewrite for
    // SIP), or as made when `answered` is empty.
    void remoteReoffer(Engine &offerer, CallRef offererCall, Engine &answerer, CallRef answererCall,
                       const std::function<std::string(const std::string &)> &rewrite,
                       const std::string &answered, bool held = false) {
        CommandSpec prepare = kind(3, offererCall);
        prepare.hold = held ? 1 : 0;
        const Completion reoffer = offerer.run(prepare);
        ASSERT_EQ(Engine::result(reoffer), 0u);
        const std::string local = rewrite(reoffer.sdp);
        const Completion answer = answerer.run(withOffer(kind(4, answererCall), local));
        ASSERT_EQ(Engine::result(answer), 0u);
        ASSERT_EQ(
            completionFault(answer, {4, answerer.ids, true, answererCall.handle, answererCall.generation}),
            "");
        lastAnswer = answer.sdp;
        CommandSpec install =
            withAnswer(kind(6, offererCall), answered.empty() ? answer.sdp : direction(answer.sdp, answered));
        install.second = {1, local};
        install.hold = held ? 1 : 0;
        const Completion installed = offerer.run(install);
        ASSERT_EQ(Engine::result(installed), 0u);
        ASSERT_EQ(
            completionFault(installed, {6, offerer.ids, true, offererCall.handle, offererCall.generation}),
            "");
    }

    std::filesystem::path root;
    std::unique_ptr<Engine> a, b;
    CallRef callA, callB;
    std::string lastAnswer;
};

TEST_F(TwoEngines, EveryBlockOfEachDirectionCarriesTheFarSidesTone) {
    ASSERT_NO_FATAL_FAILURE(connect());
    expectTalking("talking");
}

// A sender whose capture was fed before its pipeline played (so before the appsrc could stamp the
// audio) sent a packet or two and then nothing for the whole call, in about one set-up of thirteen.
// Each set-up of a run must carry a run of the far side's tone both ways.
TEST_F(TwoEngines, EverySetUpOfARunCarriesTheToneBothWays) {
    constexpr int kSetUps = 20;
    constexpr std::size_t kRun = 25;
    for (int i = 0; i < kSetUps; ++i) {
        SCOPED_TRACE(i);
        a.reset();
        b.reset();
        a = std::make_unique<Engine>(kToneA, root / std::to_string(i), "a");
        b = std::make_unique<Engine>(kToneB, root / std::to_string(i), "b");
        ASSERT_NO_FATAL_FAILURE(connect());
        for (auto [listener, toneHz] : {std::pair{a.get(), kToneB}, std::pair{b.get(), kToneA}}) {
            SCOPED_TRACE(toneHz);
            const auto first = listener->playout.waitForTone(0, toneHz, std::chrono::seconds(5));
            ASSERT_TRUE(first.has_value()) << "no tone";
            ASSERT_TRUE(listener->playout.waitForBlocks(*first + kRun, std::chrono::seconds(3)))
                << "the far side stopped sending";
            EXPECT_EQ(listener->playout.toneBlocks(*first, *first + kRun, toneHz), kRun);
        }
    }
}

// The state record counts what each sender sent: it grows while the call talks, stands still
// while the hold closes both senders, and grows again after the resume.
TEST_F(TwoEngines, OurHoldSilencesBothWaysAndTheResumeBringsTheSoundBack) {
    ASSERT_NO_FATAL_FAILURE(connect());
    expectTalking("talking");
    for (Engine *e : {a.get(), b.get()}) {
        const Engine::Sent talking = e->waitSentMoreThan(0);
        ASSERT_TRUE(talking.packets && talking.bytes) << "no sender statistics";
        EXPECT_GT(*talking.bytes, *talking.packets);
    }
    EXPECT_EQ(reofferRound(*a, callA, *b, callB, true, "sendonly"), "recvonly");
    expectSilence("held");
    std::uint64_t held[2] = {};
    for (int i : {0, 1}) held[i] = (i == 0 ? a : b)->sent().packets.value_or(0);
    a->waitCaptured(kGrace);
    EXPECT_EQ(a->sent().packets.value_or(0), held[0]) << "A sent while held";
    EXPECT_EQ(b->sent().packets.value_or(0), held[1]) << "B sent while held";
    EXPECT_EQ(reofferRound(*a, callA, *b, callB, false, "sendrecv"), "sendrecv");
    expectTalking("resumed");
    EXPECT_GT(a->waitSentMoreThan(held[0]).packets.value_or(0), held[0]) << "A sends after the resume";
    EXPECT_GT(b->waitSentMoreThan(held[1]).packets.value_or(0), held[1]) << "B sends after the resume";
}

// The far end holds (a sendonly or inactive re-offer), then resumes with sendrecv.
TEST_F(TwoEngines, AFarEndHoldIsAnsweredByItsDirectionAndItsResumeBringsTheSoundBack) {
    struct Case {
        const char *offered, *answered;
    };
    ASSERT_NO_FATAL_FAILURE(connect());
    for (const Case &c : std::initializer_list<Case>{{"sendonly", "recvonly"}, {"inactive", "inactive"}}) {
        SCOPED_TRACE(c.offered);
        EXPECT_EQ(reofferRound(*b, callB, *a, callA, true, c.offered), c.answered);
        expectSilence("held by the far end");
        EXPECT_EQ(reofferRound(*b, callB, *a, callA, false, "sendrecv"), "sendrecv");
        expectTalking("resumed by the far end");
    }
}

TEST_F(TwoEngines, MuteSilencesTheToneWhileTheAudioKeepsFlowing) {
    ASSERT_NO_FATAL_FAILURE(connect());
    expectTalking("talking");
    CommandSpec mute = kind(8, callA);
    mute.mute = 1;
    const Completion muted = a->run(mute);
    ASSERT_EQ(completionFault(muted, {8, a->ids, true, callA.handle, callA.generation}), "");
    // A second of blocks keeps arriving at B (RTP flows) without A's tone, while A goes on hearing B.
    auto aHearsB = toneRuns(*a, kToneB);
    auto bHearsA = toneRuns(*b, kToneA);
    EXPECT_TRUE(
        soundUntil([&] { return bHearsA.quietWhileFlowing(kWindow) && aHearsB.heard(kWindow); }, kSoundBound))
        << "A: " << aHearsB.describe() << "\nB: " << bHearsA.describe();
    mute.mute = 0;
    ASSERT_EQ(Engine::result(a->run(mute)), 0u);
    expectTalking("unmuted");
}

TEST_F(TwoEngines, AFailedHoldAndAGlareRestoreTheConfirmedStateAndLaterHoldsWork) {
    ASSERT_NO_FATAL_FAILURE(connect());
    expectTalking("talking");

    // The far end refuses our hold: its re-offer was only prepared, the gates go back.
    CommandSpec hold = kind(3, callA);
    hold.hold = 1;
    const Completion refused = a->run(hold);
    ASSERT_EQ(Engine::result(refused), 0u);
    CommandSpec restore = kind(7, callA);
    restore.hold = 0;
    const Completion restored = a->run(restore);
    ASSERT_EQ(completionFault(restored, {7, a->ids, true, callA.handle, callA.generation}), "");
    expectTalking("after the refused hold");

    // Glare: our hold offer is out when the far end's re-offer arrives; theirs is answered, ours
    // is dropped, and the confirmed state is restored.
    ASSERT_EQ(Engine::result(a->run(hold)), 0u);
    CommandSpec theirs = kind(3, callB);
    theirs.hold = 0;
    const Completion theirOffer = b->run(theirs);
    ASSERT_EQ(Engine::result(theirOffer), 0u);
    const Completion ourAnswer = a->run(withOffer(kind(4, callA), theirOffer.sdp));
    ASSERT_EQ(Engine::result(ourAnswer), 0u);
    CommandSpec install = withAnswer(kind(6, callB), ourAnswer.sdp);
    install.second = {1, theirOffer.sdp};
    ASSERT_EQ(Engine::result(b->run(install)), 0u);
    ASSERT_EQ(Engine::result(a->run(restore)), 0u);
    expectTalking("after the glare");

    EXPECT_EQ(reofferRound(*a, callA, *b, callB, true, "sendonly"), "recvonly");
    expectSilence("held at last");
}

// A remote re-offer while we hold: the far end's offer changes what the negotiation allows, never
// our hold. The application answers sendonly for the held call; our microphone stays closed until
// our own resume.
TEST_F(TwoEngines, ARemoteReofferWhileWeHoldKeepsTheHoldUntilOurResume) {
    ASSERT_NO_FATAL_FAILURE(connect());
    expectTalking("talking");
    EXPECT_EQ(reofferRound(*a, callA, *b, callB, true, "sendonly"), "recvonly");
    expectSilence("held");
    // B re-offers sendrecv (a session refresh, say); A, held, is answered sendonly by its application.
    ASSERT_NO_FATAL_FAILURE(remoteReoffer(
        *b, callB, *a, callA, [](const std::string &sdp) { return direction(sdp, "sendrecv"); }, "sendonly"));
    expectSilence("held after the far end's re-offer");
    EXPECT_EQ(reofferRound(*a, callA, *b, callB, false, "sendrecv"), "sendrecv");
    expectTalking("resumed");
}

// The far end holds us; our own hold is then refused (491/488) and the confirmed state restored. The
// receipt's sender flag is the hold/mute switch, which is on; the negotiated direction still keeps
// the sender closed until the far end resumes.
TEST_F(TwoEngines, ARefusedHoldWhileTheFarEndHoldsUsRestoresWithTheSwitchOnAndTheSenderClosed) {
    ASSERT_NO_FATAL_FAILURE(connect());
    expectTalking("talking");
    EXPECT_EQ(reofferRound(*b, callB, *a, callA, true, "sendonly"), "recvonly");
    CommandSpec hold = kind(3, callA);
    hold.hold = 1;
    ASSERT_EQ(Engine::result(a->run(hold)), 0u);
    CommandSpec restore = kind(7, callA);
    restore.hold = 0;
    const Completion restored = a->run(restore);
    ASSERT_EQ(Engine::result(restored), 0u);
    EXPECT_EQ(completionFault(restored, {7, a->ids, true, callA.handle, callA.generation}), "");
    expectSilence("still held by the far end");
    EXPECT_EQ(reofferRound(*b, callB, *a, callA, false, "sendrecv"), "sendrecv");
    expectTalking("resumed by the far end");
}

// A hold written at the session level, before the first media line (RFC 4566), is a hold.
TEST_F(TwoEngines, AFarEndHoldAtTheSessionLevelIsAnsweredAsAHold) {
    ASSERT_NO_FATAL_FAILURE(connect());
    expectTalking("talking");
    const auto sessionLevel = [](const std::string &sdp) {
        std::string out = direction(sdp, "sendrecv");
        out.erase(out.find("a=sendrecv\r\n"), 12);
        return out.insert(out.find("m=audio"), "a=sendonly\r\n");
    };
    ASSERT_NO_FATAL_FAILURE(remoteReoffer(*b, callB, *a, callA, sessionLevel, "", true));
    EXPECT_EQ(directionOf(lastAnswer), "recvonly");
    expectSilence("held at the session level");
}

}  // namespace
