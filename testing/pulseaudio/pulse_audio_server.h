#pragma once

// A private PulseAudio for tests that play sound: its own runtime folder, one null sink (mono,
// 48 kHz) as the default output, a remap source over the sink's monitor as the default input (Qt
// lists no monitor sources), and a silent stream that keeps the sink running, so that the monitor
// delivers a continuous recording instead of starting late with each playback. The daemon and that
// stream run as child processes of the test (testing/process), stopped by their pids.
//
// The server of a test program is sharedPulseAudio(): audio libraries bind to one server per
// process, so it is started once, before the first player, and points this process at itself
// (PULSE_SERVER and friends). What was played is recorded from the monitor with parec:
//
//     auto &pulse = vexo::testing::sharedPulseAudio();       // throws std::runtime_error when it cannot
//     start vexo::testing::MonitorRecording recording(pulse);      // returns once samples flow
//     ... play ...
//     vexo::testing::RecordedSound sound = recording.stop(); // mono 16-bit samples at 48 kHz
//     sound.loudDuration(); sound.frequency();
//
// Each client of a test (a softphone under test, a far end) can get a microphone and a speaker of its
// own: addClient("alice") adds two more null sinks. A tone played into alice's microphone sink is
// what alice's microphone picks up; what alice plays lands on her speaker's monitor, where a
// ToneDetector hears it:
//
//     const AudioClientDevices alice = pulse.addClient("alice");
//     child.start(program, args, {.environment = pulse.clientEnvironment(alice)});  // PULSE_SOURCE/SINK
//     TonePlayer tone(pulse, alice.microphoneSink, 1000.0);
//     ToneDetector speaker(pulse, bob.speakerMonitor);
//     speaker.waitForTone(1000.0, 500ms, 0.9, 10s);   // 90 % of the last 500 ms in 20 ms blocks
//
// Not thread-safe; use one from one thread.

#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace vexo::testing {

// The devices of one client of the server, by their PulseAudio names.
struct AudioClientDevices {
    // A null sink that stands for the room the microphone hears: tests play into it.
    QString microphoneSink;
    // The source over that sink's monitor: the client's PULSE_SOURCE.
    QString microphone;
    // A null sink: the client's PULSE_SINK.
    QString speaker;
    // What the client played.
    QString speakerMonitor;

    // Makes these the defaults of a client started with `environment`.
    void addTo(QProcessEnvironment &environment) const;
};

class PulseAudioServer {
public:
    // Starts the daemon and waits (at most soundBound(15 s)) until it answers; std::runtime_error with
    // the log tail.
    PulseAudioServer();
    ~PulseAudioServer();
    PulseAudioServer(const PulseAudioServer &) = delete;
    PulseAudioServer &operator=(const PulseAudioServer &) = delete;

    static QString sinkName() { return QStringLiteral("vexo_null"); }
    static QString monitorName() { return sinkName() + QStringLiteral(".monitor"); }
    static QString sourceName() { return QStringLiteral("vexo_mic"); }
    static constexpr int sampleRate = 48000;

    // "unix:<folder>/native"
    QString serverAddress() const;
    // The environment of a client program of this server (pactl, parec).
    QProcessEnvironment clientEnvironment() const;
    // The same, with the client's own devices as its defaults.
    QProcessEnvironment clientEnvironment(const AudioClientDevices &devices) const;
    // Points this process's audio libraries at the server; call before anything opens audio.
    void useInThisProcess() const;
    // The same, with the client's devices as this process's defaults (libpulse reads them when an
    // audio library connects, so the next connection uses them).
    void useInThisProcess(const AudioClientDevices &devices) const;
    // Adds the devices of the client `name` (lower-case letters, digits and '_'): "<name>_mic",
    // "<name>_mic_in" and "<name>_speaker", both sinks mono 48 kHz and kept running like the default
    // one. A second call with the same name answers the same devices. std::runtime_error on failure.
    AudioClientDevices addClient(const QString &name);
    // Ends, as the server would for a device that went away, every stream recording from `source`
    // (a source's name): its clients see the stream fail. How many there were; std::runtime_error
    // when there is no such source or pactl fails.
    int endRecordingsOf(const QString &source);
    // Ends the keep-alive stream and the daemon.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The server of this test program: started on first use, pointed at by the process, stopped at exit.
PulseAudioServer &sharedPulseAudio();

// Mono 16-bit samples as the monitor delivered them, and what tests ask of them.
class RecordedSound {
public:
    // Windows of 10 ms whose RMS is above this count as sound (of 32767: about -40 dBFS).
    static constexpr double loudRms = 330.0;

    RecordedSound() = default;
    explicit RecordedSound(std::vector<qint16> samples) : samples_(std::move(samples)) {}

    const std::vector<qint16> &samples() const { return samples_; }
    std::chrono::milliseconds length() const;
    // The RMS of the samples between two times from the start (all of them by default).
    double rms(std::chrono::milliseconds from = std::chrono::milliseconds(0),
               std::chrono::milliseconds to = std::chrono::milliseconds::max()) const;
    // How long there was sound: the loud 10 ms windows, counted.
    std::chrono::milliseconds loudDuration() const;
    // The share (0..1) of its whole 20 ms blocks in which `frequency` is heard: loud, and the tone
    // holds most of the block's energy (Goertzel). 0 for a recording shorter than a block.
    double toneBlockRatio(double frequency) const;
    // The frequency of what was loud, from the spacing of its zero crossings; 0 without sound.
    double frequency() const;
    // The recording without its last `tail`: what was heard before.
    RecordedSound withoutLast(std::chrono::milliseconds tail) const;
    RecordedSound last(std::chrono::milliseconds tail) const;

    // The last `tail` of a raw mono 16-bit 48 kHz file that may still be growing (parec's, or an
    // engine's playout); less when the file holds less, nothing when it does not exist yet.
    static RecordedSound lastOfRawFile(const QString &path, std::chrono::milliseconds tail);

private:
    std::vector<qint16> samples_;
};

// parec on the monitor of the server's sink, writing raw samples to a file of its own.
class MonitorRecording {
public:
    // Starts parec and waits until samples arrive (at most soundBound(10 s)); std::runtime_error otherwise.
    explicit MonitorRecording(const PulseAudioServer &server);
    ~MonitorRecording();
    MonitorRecording(const MonitorRecording &) = delete;
    MonitorRecording &operator=(const MonitorRecording &) = delete;

    // Ends parec and returns what it recorded.
    RecordedSound stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A sine played into a sink until stopped (sox into pacat, child processes of the test).
class TonePlayer {
public:
    // Starts the tone; it reaches the sink's monitor a few tens of milliseconds later.
    TonePlayer(const PulseAudioServer &server, const QString &sink, double frequency, double amplitude = 0.5);
    ~TonePlayer();
    TonePlayer(const TonePlayer &) = delete;
    TonePlayer &operator=(const TonePlayer &) = delete;

    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// parec on a source (a sink's monitor) into a file that is read while it grows, so that a test can
// ask what the last stretch of time carried.
class ToneDetector {
public:
    // Starts parec and waits until samples arrive (at most soundBound(10 s)); std::runtime_error otherwise.
    ToneDetector(const PulseAudioServer &server, const QString &source);
    ~ToneDetector();
    ToneDetector(const ToneDetector &) = delete;
    ToneDetector &operator=(const ToneDetector &) = delete;

    // The last `window` of what the source delivered (less while less has been recorded).
    RecordedSound last(std::chrono::milliseconds window) const;
    // RecordedSound::toneBlockRatio of the last `window`.
    double blockRatio(double frequency, std::chrono::milliseconds window) const;
    // Polls every 20 ms, at most `timeout`, until blockRatio(frequency, window) is at least / at most
    // `ratio`; whether it came to that.
    bool waitForTone(double frequency, std::chrono::milliseconds window, double ratio,
                     std::chrono::milliseconds timeout);
    bool waitForToneBelow(double frequency, std::chrono::milliseconds window, double ratio,
                          std::chrono::milliseconds timeout);
    // Ends parec; the source's recording so far stays readable through last().
    void stop();

    // How many samples the source has delivered so far, and what it delivered from one of them on.
    qint64 recordedSamples() const;
    RecordedSound from(qint64 sample) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// What a detector's source carried from the moment this was made, for one frequency: the runs of
// consecutive 20 ms blocks with the tone and without it. A sound is heard when a run of tone blocks
// came, however late the test looked: a poll delayed by a loaded machine still finds a run that
// passed, where a share of the last window could miss it. Read forward, once per block.
//
//     ToneRuns bobHearsAlice(bobSpeaker, 1000.0);
//     ASSERT_TRUE(runUntil([&] { return bobHearsAlice.heard(300ms); }, soundBound(20s)))
//         << bobHearsAlice.describe().toStdString();
class ToneRuns {
public:
    ToneRuns(const ToneDetector &detector, double frequency);

    // Reads the blocks that arrived since the last call.
    void update();
    // update(), then whether a run of tone blocks at least `run` long came.
    bool heard(std::chrono::milliseconds run);
    // update(), then whether a run of blocks without the tone at least `run` long came.
    bool silent(std::chrono::milliseconds run);
    std::chrono::milliseconds longestTone() const;
    std::chrono::milliseconds longestWithout() const;
    // What was heard, run by run ("tone 0.30 s, quiet 0.04 s, other 0.02 s, …"), for a failure.
    QString describe() const;

private:
    const ToneDetector &detector_;
    double frequency_;
    qint64 next_;
    qint64 tone_ = 0, without_ = 0, longestTone_ = 0, longestWithout_ = 0;
    // 't' tone, 'o' other sound, 'q' quiet, with the number of blocks.
    std::vector<std::pair<char, qint64>> runs_;
};

// The bound of a wait for sound to come or go, for this tree: longer in the sanitizers' trees, which
// run the engines and players about three times slower, and VEXO_TEST_TIME_SCALE times longer again
// where that is set (a machine known to be loaded).
std::chrono::milliseconds soundBound(std::chrono::milliseconds bound);

// A complete mono 16-bit 48 kHz WAV file with a sine tone of `frequency` at `amplitude` (0..1).
QByteArray sineWav(double frequency, std::chrono::milliseconds duration, double amplitude = 0.5);

}  // namespace vexo::testing
