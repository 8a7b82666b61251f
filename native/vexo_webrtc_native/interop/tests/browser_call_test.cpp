// The shipped engine library against a browser far end (headless chromium), in both call
// directions: sound both ways, a hold and its resume from our side and from the browser's, whose
// re-offers say actpass while the DTLS roles stay those of the first exchange; and a browser that
// sends video (and opens a data channel) beside its microphone, which we hear all the same.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtGlobal>
#include <sstream>
#include <vector>

#include "native/vexo_webrtc_native/core/tests/playout_probe.h"
#include "native/vexo_webrtc_native/interop/tests/library_call.h"
#include "testing/browser/browser_peer.h"
#include "testing/pulseaudio/pulse_audio_server.h"

namespace {

using namespace std::chrono_literals;
using interop::attribute;
using interop::audioDirection;
using interop::eventually;
using interop::LibraryCall;
using interop::LibraryEngine;
using playout_probe::Playout;
using playout_probe::ToneRuns;
using vexo::testing::BrowserPeer;
using vexo::testing::BrowserToneRuns;
using vexo::testing::soundBound;

constexpr double ourTone = 600.0;
constexpr double browserTone = 1000.0;
// Sound is heard when a run of its blocks this long came since the step, and gone when a run
// without it this long came: audio in flight when a gate moved may still arrive first, however late
// a loaded machine delivers it.
constexpr auto heardRun = 500ms;
constexpr auto silentRun = 1s;
constexpr std::size_t heardBlocks = heardRun / 20ms;

// What we decoded of the browser since now, with the wall clock as the clock of silence (a held call
// decodes nothing at all).
ToneRuns ourRuns(const Playout &heard) {
    const auto start = std::chrono::steady_clock::now();
    return ToneRuns(heard, browserTone, [start] {
        return static_cast<std::size_t>((std::chrono::steady_clock::now() - start) / 20ms);
    });
}

struct CallDirection {
    const char *name;
    bool weOffer;
};

void PrintTo(const CallDirection &direction, std::ostream *out) {
    *out << direction.name;
}

class BrowserFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(playout.isValid());
        qputenv("VEXO_WEBRTC_ICE_ADDRESSES", "127.0.0.1");
        qputenv("VEXO_WEBRTC_TEST_AUDIO", QByteArray::number(ourTone));
        qputenv("VEXO_WEBRTC_TEST_PLAYOUT_DIR", playout.path().toUtf8());
    }

    // Since the step, each side heard a run of the other's tone.
    void expectSoundBothWays(LibraryEngine &engine, const LibraryCall &call, const Playout &heard,
                             const char *when) {
        BrowserToneRuns browserHears(browser, ourTone);
        ToneRuns weHear = ourRuns(heard);
        EXPECT_TRUE(eventually([&] { return browserHears.heard(heardRun); }, soundBound(15s)))
            << when << ": the browser does not hear us (" << engine.senderSummary() << "; "
            << call.senderEvidence() << "): " << browserHears.describe().toStdString() << "; its statistics "
            << browser.stats().dump() << "\n"
            << browser.log().toStdString();
        EXPECT_TRUE(eventually([&] { return weHear.heard(heardBlocks); }, soundBound(15s)))
            << when << ": we do not hear the browser (" << weHear.describe() << "); its statistics "
            << browser.stats().dump();
    }

    QTemporaryDir playout;
    BrowserPeer browser{{.toneHz = browserTone}};
};

class BrowserCall : public BrowserFixture, public ::testing::WithParamInterface<CallDirection> {};

TEST_P(BrowserCall, CarriesSoundBothWaysThroughHoldsFromEitherSide) {
    LibraryEngine engine(VEXO_ENGINE_LIBRARY);
    LibraryCall call(engine);
    std::string ourRole;  // DTLS: "active" or "passive", fixed by the first exchange
    if (GetParam().weOffer) {
        const std::string offer = call.createOffer();
        EXPECT_EQ(attribute(offer, "setup"), "actpass");
        EXPECT_NE(offer.find(" 127.0.0.1 "), std::string::npos) << offer;
        const std::string answer = browser.answer(offer);
        call.applyRemoteDescription(answer);
        ourRole = attribute(answer, "setup") == "active" ? "passive" : "active";
    } else {
        const std::string offer = browser.offer();
        const std::string answer = call.createAnswer(offer);
        EXPECT_EQ(audioDirection(answer), "sendrecv");
        browser.applyAnswer(answer);
        ourRole = attribute(answer, "setup");
    }
    const Playout heard(playout.path().toStdString());
    expectSoundBothWays(engine, call, heard, "after the first exchange");
    const std::string browserRole = browser.stats().value("dtlsRole", "");
    EXPECT_FALSE(browserRole.empty());

    // Our hold: the re-offer goes out sendonly, the browser answers recvonly; silence both ways.
    // Like every later description, it keeps our DTLS role and our candidates: the browser gathers
    // none here and reaches us through ours.
    const std::string hold = call.createReoffer(true);
    EXPECT_EQ(attribute(hold, "setup"), ourRole);
    EXPECT_NE(hold.find(" 127.0.0.1 "), std::string::npos) << hold;
    const std::string holdAnswer = browser.answer(hold);
    EXPECT_EQ(audioDirection(holdAnswer), "recvonly");
    {
        BrowserToneRuns browserHears(browser, ourTone);
        ToneRuns weHear = ourRuns(heard);
        call.applyReofferAnswer(holdAnswer);
        EXPECT_TRUE(eventually([&] { return browserHears.silent(silentRun); }, soundBound(10s)))
            << "held, the browser hears us: " << browserHears.describe().toStdString();
        EXPECT_TRUE(eventually([&] { return weHear.silent(silentRun / 20ms); }, soundBound(10s)))
            << "held, we hear the browser: " << weHear.describe();
    }
    call.applyReofferAnswer(browser.answer(call.createReoffer(false)));
    expectSoundBothWays(engine, call, heard, "after our resume");

    // The browser's hold: its sendonly re-offer says actpass; we answer recvonly in the role we have
    // and stop sending, and go on hearing the browser.
    const std::string browserHold = browser.offer("sendonly");
    EXPECT_EQ(attribute(browserHold, "setup"), "actpass");
    const std::string ourHoldAnswer = call.answerRemoteOffer(browserHold);
    EXPECT_EQ(audioDirection(ourHoldAnswer), "recvonly");
    EXPECT_EQ(attribute(ourHoldAnswer, "setup"), ourRole);
    EXPECT_NE(ourHoldAnswer.find(" 127.0.0.1 "), std::string::npos) << ourHoldAnswer;
    {
        BrowserToneRuns browserHears(browser, ourTone);
        ToneRuns weHear = ourRuns(heard);
        browser.applyAnswer(ourHoldAnswer);
        EXPECT_TRUE(eventually([&] { return browserHears.silent(silentRun) && weHear.heard(heardBlocks); },
                               soundBound(10s)))
            << "held by the browser: " << browserHears.describe().toStdString() << "; we heard "
            << weHear.describe();
    }
    const std::string ourResumeAnswer = call.answerRemoteOffer(browser.offer("sendrecv"));
    EXPECT_EQ(audioDirection(ourResumeAnswer), "sendrecv");
    EXPECT_EQ(attribute(ourResumeAnswer, "setup"), ourRole);
    browser.applyAnswer(ourResumeAnswer);
    expectSoundBothWays(engine, call, heard, "after the browser's resume");
    EXPECT_EQ(browser.stats().value("dtlsRole", ""), browserRole);

    call.close();
}

INSTANTIATE_TEST_SUITE_P(BothDirections, BrowserCall,
                         ::testing::Values(CallDirection{"WeOffer", true},
                                           CallDirection{"TheBrowserOffers", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// The media sections of a description in order: the media, its port, whether it says inactive, and
// whether it is the first of a BUNDLE group.
struct Section {
    std::string media, port;
    bool inactive = false;
    bool tagged = false;
};
std::vector<Section> sections(const std::string &sdp) {
    std::vector<Section> out;
    std::string tag;
    std::istringstream lines(sdp);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with("a=group:BUNDLE ") && tag.empty()) {
            std::istringstream mids(line.substr(15));
            mids >> tag;
        }
        if (line.starts_with("m=")) {
            std::istringstream fields(line.substr(2));
            Section section;
            fields >> section.media >> section.port;
            out.push_back(section);
        }
        if (out.empty()) continue;
        if (line == "a=inactive") out.back().inactive = true;
        if (line == "a=mid:" + tag) out.back().tagged = true;
    }
    return out;
}

// Every section of `answer` answers the one of `offer` at its place, and only the audio one is
// taken: the others are rejected, but for the first of the BUNDLE group (whose transport the audio
// shares, and which cannot be rejected without it), which is inactive.
void expectOnlyAudioTaken(const std::string &offer, const std::string &answer, const char *when) {
    const auto offered = sections(offer);
    const auto answered = sections(answer);
    ASSERT_EQ(offered.size(), answered.size()) << when << ":\n" << offer << "\n" << answer;
    for (std::size_t i = 0; i < offered.size(); ++i) {
        SCOPED_TRACE(std::string(when) + ", section " + std::to_string(i) + "\n" + answer);
        const Section &a = answered[i];
        EXPECT_EQ(a.media, offered[i].media);
        if (a.media == "audio") {
            EXPECT_NE(a.port, "0");
            EXPECT_FALSE(a.inactive);
        } else {
            EXPECT_TRUE(a.port == "0" || (offered[i].tagged && a.tagged && a.inactive));
        }
    }
}

struct FarEndMedia {
    const char *name;
    bool videoFirst;   // the video section comes before the audio one
    bool dataChannel;  // and a data channel's section after them
    int audioAfterMs;  // the browser's audio starts this long after the connection; its video at once
};

void PrintTo(const FarEndMedia &media, std::ostream *out) {
    *out << media.name;
}

class BrowserSendingVideo : public BrowserFixture, public ::testing::WithParamInterface<FarEndMedia> {};

// A browser that offers its camera (here a canvas) beside its microphone: we answer the video and
// data channel sections rejected and hear the browser's audio, whichever stream comes first; the
// re-offers of either side keep every section in its place.
TEST_P(BrowserSendingVideo, IsHeardBothWaysWithItsOtherSectionsRejected) {
    const FarEndMedia &media = GetParam();
    browser.request({{"type", "media"},
                     {"video", true},
                     {"videoFirst", media.videoFirst},
                     {"data", media.dataChannel},
                     {"audioAfterMs", media.audioAfterMs}});
    LibraryEngine engine(VEXO_ENGINE_LIBRARY);
    LibraryCall call(engine);
    const std::string offer = browser.offer();
    ASSERT_NE(offer.find("m=video "), std::string::npos) << offer;
    ASSERT_EQ(offer.find("m=application ") != std::string::npos, media.dataChannel) << offer;
    const std::string answer = call.createAnswer(offer);
    expectOnlyAudioTaken(offer, answer, "our answer");
    EXPECT_EQ(audioDirection(answer), "sendrecv");
    browser.applyAnswer(answer);
    const Playout heard(playout.path().toStdString());
    expectSoundBothWays(engine, call, heard, "after the first exchange");

    const std::string reoffer = call.createReoffer(false);
    expectOnlyAudioTaken(offer, reoffer, "our re-offer");
    call.applyReofferAnswer(browser.answer(reoffer));
    expectSoundBothWays(engine, call, heard, "after our re-offer");

    const std::string browserReoffer = browser.offer();
    const std::string reanswer = call.answerRemoteOffer(browserReoffer);
    expectOnlyAudioTaken(browserReoffer, reanswer, "our answer to the browser's re-offer");
    browser.applyAnswer(reanswer);
    expectSoundBothWays(engine, call, heard, "after the browser's re-offer");
    call.close();
}

INSTANTIATE_TEST_SUITE_P(FarEnds, BrowserSendingVideo,
                         ::testing::Values(FarEndMedia{"VideoAndDataBesideTheTone", false, true, 0},
                                           FarEndMedia{"AudioTwoSecondsAfterItsVideo", true, false, 2000}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
