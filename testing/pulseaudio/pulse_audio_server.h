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
// Not thread-safe; use one from one thread.

#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <memory>
#include <vector>

namespace vexo::testing {

class PulseAudioServer {
public:
    // Starts the daemon and waits (at most 15 s) until it answers; std::runtime_error with the log tail.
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
    // Points this process's audio libraries at the server; call before anything opens audio.
    void useInThisProcess() const;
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
    // The frequency of what was loud, from the spacing of its zero crossings; 0 without sound.
    double frequency() const;
    // The recording without its last `tail`: what was heard before.
    RecordedSound withoutLast(std::chrono::milliseconds tail) const;
    RecordedSound last(std::chrono::milliseconds tail) const;

private:
    std::vector<qint16> samples_;
};

// parec on the monitor of the server's sink, writing raw samples to a file of its own.
class MonitorRecording {
public:
    // Starts parec and waits until samples arrive (at most 10 s); std::runtime_error otherwise.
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

// A complete mono 16-bit 48 kHz WAV file with a sine tone of `frequency` at `amplitude` (0..1).
QByteArray sineWav(double frequency, std::chrono::milliseconds duration, double amplitude = 0.5);

}  // namespace vexo::testing
