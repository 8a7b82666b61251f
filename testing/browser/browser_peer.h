#pragma once

// A headless browser as the far end of a call: Debian's chromium with a page that holds one
// RTCPeerConnection with one audio transceiver (complete SDP, no ICE servers), whose microphone is the
// browser's fake capture of a tone, and which hears what it receives on an AnalyserNode. The page
// talks to a signalling relay on 127.0.0.1 (relay.py); the test talks to the page through the relay.
//
// Everything runs in the test's own network namespace, which must have loopback only: the fixture
// refuses to start otherwise, so nothing a browser sends can leave the machine. A test program gets
// such a namespace from vexo_test(... LOOPBACK_ONLY) (scripts/loopback-only.sh).
//
//     vexo::testing::BrowserPeer browser({.toneHz = 1000.0});   // throws std::runtime_error
//     const std::string offer = browser.offer();                 // or browser.answer(ourOffer)
//     browser.applyAnswer(ourAnswer);
//     browser.waitForTone(600.0, 500ms, 0.9, 10s);               // heard what we send
//
// Not thread-safe; use one from one thread. Every wait is bounded and fails with the page's and the
// browser's logs.

#include <QString>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace vexo::testing {

class BrowserPeer {
public:
    struct Options {
        // What the page's microphone picks up: a sine at this frequency, half of full scale.
        double toneHz = 1000.0;
        // The page the browser opens, speaking the same requests; page.html unless given.
        QString page = {};
        // Whether the page may open TLS connections to loopback servers with test certificates
        // (a SIP agent page registering over wss).
        bool acceptAnyCertificate = false;
    };

    // Starts the relay and the browser and waits (at most 60 s) until the page is ready.
    explicit BrowserPeer(Options options);
    BrowserPeer() : BrowserPeer(Options{}) {}
    ~BrowserPeer();
    BrowserPeer(const BrowserPeer &) = delete;
    BrowserPeer &operator=(const BrowserPeer &) = delete;

    // Sends `message` (a JSON object with a "type") and waits for the page's reply to it;
    // std::runtime_error when the page answers an error or nothing in time.
    nlohmann::json request(nlohmann::json message,
                           std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // The page's offer, or its re-offer; `direction` is the transceiver's before it ("sendonly" for a
    // hold by the browser), the current one when empty. Gathering complete: the SDP is whole.
    std::string offer(const std::string &direction = {});
    // The page's answer to `offer` (a first offer or a re-offer).
    std::string answer(const std::string &offer, const std::string &direction = {});
    void applyAnswer(const std::string &answer);
    // Whether the microphone track sends sound.
    void setSending(bool enabled);
    // getStats() in short: packetsReceived, packetsSent, audioLevel, dtlsRole, dtlsState, direction,
    // currentDirection, connectionState, signalingState.
    nlohmann::json stats();
    // The share (0..1) of the page's 20 ms blocks of the last `window` in which it heard `hz`.
    double toneRatio(double hz, std::chrono::milliseconds window);
    // Polls toneRatio every 20 ms, at most `timeout`, until it is at least / at most `ratio`.
    bool waitForTone(double hz, std::chrono::milliseconds window, double ratio,
                     std::chrono::milliseconds timeout);
    bool waitForToneBelow(double hz, std::chrono::milliseconds window, double ratio,
                          std::chrono::milliseconds timeout);
    // Closes the peer connection; the next offer or answer makes a new one.
    void close();

    // What the page and the browser logged.
    QString log() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// What the page heard of one frequency from the moment this was made, as runs of consecutive 20 ms
// blocks with the tone and without it (see ToneRuns of testing/pulseaudio, which this mirrors): a run
// that passed is found however late the test looks.
class BrowserToneRuns {
public:
    BrowserToneRuns(BrowserPeer &browser, double hz);

    // Asks the page; whether a run of tone blocks / of blocks without the tone at least `run` long came.
    bool heard(std::chrono::milliseconds run);
    bool silent(std::chrono::milliseconds run);
    // What the page heard since, run by run ("t15 q3 o1 …": tone, quiet, other, in blocks), for a failure.
    QString describe();

private:
    nlohmann::json ask();

    BrowserPeer &browser_;
    double hz_;
    double since_;
};

// Whether this process's network namespace has no interface but loopback.
bool onlyLoopbackHere();

}  // namespace vexo::testing
