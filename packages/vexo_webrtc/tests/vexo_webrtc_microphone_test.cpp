#include <gtest/gtest.h>

#include <QtEndian>
#include <cmath>
#include <functional>
#include <limits>

#include "vexo_webrtc/tests/webrtc_test_support.h"
#include "vexo_webrtc/vexo_webrtc_native.h"

namespace vexo::webrtc_test {
namespace {

using value::MethodCall;
using value::Value;

Value envelope(qint64 requestId, std::vector<std::pair<QString, Value>> fields) {
    std::vector<std::pair<QString, Value>> entries{{"protocolVersion", 2},
                                                   {"schemaVersion", 1},
                                                   {"requestId", requestId},
                                                   {"timeoutMicros", 10'000'000}};
    for (auto &field : fields) entries.push_back(std::move(field));
    return Value::map(std::move(entries));
}

// The reply of `method` with one entry set (a null `entry` with `remove` drops the key).
void editReply(ScriptedWebRtcPlugin &plugin, const QString &method, const QString &key, Value entry,
               bool remove = false) {
    plugin.edit(method, [key, entry, remove](Value reply, const MethodCall &) {
        return remove ? withoutEntry(reply, key) : withEntry(reply, key, entry);
    });
}

TEST(VexoWebRtcMicrophone, AGenerationBelowOneIsRefusedBeforeTheCounterMoves) {
    Fixture f;
    f.value(f.native.startMicrophoneRecording());
    const std::vector<std::function<async::Future<void>()>> refused{
        [&] { return settled(f.native.readMicrophoneRecording(0)); },
        [&] { return settled(f.native.finishMicrophoneRecording(-1)); },
        [&] { return settled(f.native.discardMicrophoneRecording(0)); },
        [&] { return settled(f.native.readMicrophoneTest(0)); },
        [&] { return settled(f.native.stopMicrophoneTest(std::numeric_limits<qint64>::min())); },
    };
    for (const auto &command : refused) {
        EXPECT_TRUE(f.failure(command()).startsWith("Invalid argument (generation): Must be positive.: "));
    }
    EXPECT_EQ(f.failure(f.native.readMicrophoneRecording(0)),
              "Invalid argument (generation): Must be positive.: 0");
    EXPECT_EQ(f.plugin.requests().size(), 1U);
    f.value(f.native.readMicrophoneRecording(7));
    EXPECT_EQ(*f.lastArguments().find("requestId"), Value(2));
}

TEST(VexoWebRtcMicrophone, RequestsCarryTheEnvelopeThenTheGeneration) {
    Fixture f;
    struct Row {
        std::function<async::Future<void>()> command;
        QString method;
        std::vector<std::pair<QString, Value>> fields;
    };
    const std::vector<Row> rows{
        {[&] { return settled(f.native.startMicrophoneTest()); }, "microphone.v1.start", {}},
        {[&] { return settled(f.native.readMicrophoneTest(7)); },
         "microphone.v1.snapshot",
         {{"generation", 7}}},
        {[&] { return settled(f.native.stopMicrophoneTest(7)); }, "microphone.v1.stop", {{"generation", 7}}},
        {[&] { return settled(f.native.startMicrophoneRecording()); }, "microphoneRecording.v1.start", {}},
        {[&] { return settled(f.native.readMicrophoneRecording(7)); },
         "microphoneRecording.v1.snapshot",
         {{"generation", 7}}},
        {[&] { return settled(f.native.finishMicrophoneRecording(7)); },
         "microphoneRecording.v1.finish",
         {{"generation", 7}}},
        {[&] { return settled(f.native.discardMicrophoneRecording(7)); },
         "microphoneRecording.v1.discard",
         {{"generation", 7}}},
    };
    qint64 requestId = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.method.toStdString());
        f.value(row.command());
        EXPECT_EQ(f.plugin.requests().back().method, row.method);
        EXPECT_EQ(f.lastArguments(), envelope(++requestId, row.fields));
    }
}

TEST(VexoWebRtcMicrophone, ValidRepliesAreDecodedIntoTheirRecords) {
    Fixture f;
    const VexoWebRtcMicrophoneSnapshot test = f.value(f.native.readMicrophoneTest(7));
    VexoWebRtcMicrophoneSnapshot expected;
    expected.generation = 7;
    expected.state = VexoWebRtcMicrophoneState::running;
    expected.profile = "voiceCommunication";
    expected.inputLevel = 0.25;
    expected.processedLevel = 0.5;
    expected.inputRateHz = 48000;
    expected.processedRateHz = 48000;
    expected.inputChannels = 1;
    expected.processedChannels = 1;
    EXPECT_EQ(test, expected);

    const VexoWebRtcMicrophoneRecordingSnapshot ready = f.value(f.native.readMicrophoneRecording(7));
    EXPECT_EQ(ready.state, VexoWebRtcMicrophoneRecordingState::ready);
    EXPECT_EQ(ready.durationMillis, 5000);
    EXPECT_EQ(ready.rateHz, 8000);
    EXPECT_EQ(ready.inputChannels, 2);
    EXPECT_EQ(ready.profile, "voiceCommunication");
    EXPECT_EQ(ready.error, std::nullopt);

    const VexoWebRtcMicrophoneRecording recording = f.value(f.native.finishMicrophoneRecording(7));
    EXPECT_EQ(recording.generation, 7);
    EXPECT_EQ(recording.rateHz, 8000);
    EXPECT_EQ(recording.channels, 1);
    EXPECT_EQ(recording.durationMillis, 5000);
    EXPECT_EQ(recording.wav, ScriptedWebRtcPlugin::fiveSecondWav(8000, 1));  // as received

    // Integer levels are numbers too; a stopped test without levels needs no format.
    editReply(f.plugin, "microphone.v1.snapshot", "inputLevel", 1);
    EXPECT_EQ(f.value(f.native.readMicrophoneTest(7)).inputLevel, 1.0);
    EXPECT_EQ(f.value(f.native.stopMicrophoneTest(7)).state, VexoWebRtcMicrophoneState::stopped);
}

TEST(VexoWebRtcMicrophone, SnapshotDefectsAreRefusedWithTheFirstRuleBroken) {
    struct Row {
        const char *method;
        std::function<Value(Value)> defect;
        QString expected;
    };
    const auto set = [](const char *key, Value entry) {
        return [key, entry](Value reply) { return withEntry(reply, key, entry); };
    };
    const auto drop = [](const char *key) { return [key](Value reply) { return withoutEntry(reply, key); }; };
    const QString nan = "nan";
    const std::vector<Row> rows{
        {"microphoneRecording.v1.snapshot", set("schemaVersion", 2), "Unsupported recording schema"},
        {"microphoneRecording.v1.snapshot", set("state", "paused"), "Invalid recording state"},
        {"microphoneRecording.v1.snapshot", set("durationMillis", 5001),
         "Invalid microphone recording durationMillis"},
        {"microphoneRecording.v1.snapshot", set("durationMillis", -1),
         "Invalid microphone recording durationMillis"},
        {"microphoneRecording.v1.snapshot", set("rateHz", 48001), "Invalid microphone recording rateHz"},
        {"microphoneRecording.v1.snapshot", set("channels", 3), "Invalid microphone recording channels"},
        {"microphoneRecording.v1.snapshot", set("processedLevel", std::nan("")),
         "Invalid recording processedLevel"},
        {"microphoneRecording.v1.snapshot", set("inputLevel", 1.01), "Invalid recording inputLevel"},
        {"microphoneRecording.v1.snapshot", set("inputRateHz", 192001),
         "Invalid microphone recording inputRateHz"},
        {"microphoneRecording.v1.snapshot", set("inputChannels", 0),
         "Invalid microphone recording inputChannels"},
        {"microphoneRecording.v1.snapshot", drop("rateHz"), "Recording state lacks required evidence"},
        {"microphoneRecording.v1.snapshot", drop("inputChannels"), "Recording state lacks required evidence"},
        {"microphoneRecording.v1.snapshot", set("durationMillis", 4999),
         "Recording state lacks required evidence"},
        {"microphoneRecording.v1.snapshot", set("generation", 0), "Invalid microphone recording generation"},
        {"microphoneRecording.v1.snapshot", set("profile", 3), "Invalid recording profile"},
        {"microphoneRecording.v1.snapshot", set("error", false), "Invalid recording error"},
        {"microphoneRecording.v1.start", set("state", Value()), "Invalid recording state"},
        {"microphoneRecording.v1.discard", drop("schemaVersion"), "Unsupported recording schema"},
        {"microphone.v1.snapshot", set("schemaVersion", 2), "Unsupported microphone schema"},
        {"microphone.v1.snapshot", set("state", "paused"), "Invalid microphone state"},
        {"microphone.v1.snapshot", set("profile", ""), "Invalid microphone metadata"},
        {"microphone.v1.snapshot", set("error", 5), "Invalid microphone metadata"},
        {"microphone.v1.snapshot", set("inputLevel", std::numeric_limits<double>::infinity()),
         "Invalid inputLevel"},
        {"microphone.v1.snapshot", set("processedLevel", "loud"), "Invalid processedLevel"},
        {"microphone.v1.snapshot", set("processedRateHz", 0), "Invalid processedRateHz"},
        {"microphone.v1.snapshot", set("inputChannels", 1.5), "Invalid inputChannels"},
        {"microphone.v1.snapshot", drop("inputRateHz"), "Microphone observation has no format"},
        {"microphone.v1.snapshot", drop("processedChannels"), "Microphone observation has no format"},
        {"microphone.v1.snapshot", set("generation", "7"), "Invalid generation"},
        {"microphone.v1.start", set("generation", 0), "Invalid generation"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expected.toStdString());
        Fixture f;
        f.plugin.edit(row.method, [&row](Value reply, const MethodCall &) { return row.defect(reply); });
        const QString method = row.method;
        async::Future<void> future =
            method == "microphone.v1.start"              ? settled(f.native.startMicrophoneTest())
            : method == "microphone.v1.snapshot"         ? settled(f.native.readMicrophoneTest(7))
            : method == "microphoneRecording.v1.start"   ? settled(f.native.startMicrophoneRecording())
            : method == "microphoneRecording.v1.discard" ? settled(f.native.discardMicrophoneRecording(7))
                                                         : settled(f.native.readMicrophoneRecording(7));
        EXPECT_EQ(f.failure(std::move(future)), protocol(method + ": " + row.expected));
    }
}

TEST(VexoWebRtcMicrophone, RepliesMustProveTheGenerationAndTheEndOfTheSession) {
    Fixture f;
    editReply(f.plugin, "microphoneRecording.v1.snapshot", "generation", 8);
    EXPECT_EQ(f.failure(f.native.readMicrophoneRecording(7)),
              protocol("microphoneRecording.v1.snapshot did not prove the requested recording generation"));
    editReply(f.plugin, "microphoneRecording.v1.finish", "generation", 8);
    EXPECT_EQ(f.failure(f.native.finishMicrophoneRecording(7)),
              protocol("microphoneRecording.v1.finish did not prove the requested recording generation"));
    editReply(f.plugin, "microphone.v1.stop", "generation", 6);
    EXPECT_EQ(f.failure(f.native.stopMicrophoneTest(7)),
              protocol("microphone.v1.stop did not prove the requested microphone generation"));
    editReply(f.plugin, "microphone.v1.stop", "state", "running");
    EXPECT_EQ(f.failure(f.native.stopMicrophoneTest(7)),
              protocol("microphone.v1.stop did not prove a stopped microphone session"));
    editReply(f.plugin, "microphoneRecording.v1.discard", "state", "recording");
    EXPECT_EQ(f.failure(f.native.discardMicrophoneRecording(7)),
              protocol("microphoneRecording.v1.discard did not prove a discarded recording"));
    // A start sent no generation: any one is its answer.
    editReply(f.plugin, "microphoneRecording.v1.start", "generation", 42);
    EXPECT_EQ(f.value(f.native.startMicrophoneRecording()).generation, 42);
}

TEST(VexoWebRtcMicrophone, ErrorRepliesBecomeNativeExceptions) {
    Fixture f;
    f.plugin.answerError("microphoneRecording.v1.finish", "notReady", "Recording is not ready.");
    EXPECT_EQ(f.failure(f.native.finishMicrophoneRecording(7)),
              "VexoWebRtcNativeException(notReady): Recording is not ready.");
}

// A WAV file written field by field at the header's offsets, followed by five seconds of a tone.
QByteArray wavFixture(quint32 rateHz, quint16 channels, quint16 bitsPerSample = 16) {
    const quint32 dataBytes = rateHz * channels * 2 * 5;
    QByteArray wav(44, '\0');
    auto put32 = [&](int offset, quint32 n) { qToLittleEndian<quint32>(n, wav.data() + offset); };
    auto put16 = [&](int offset, quint16 n) { qToLittleEndian<quint16>(n, wav.data() + offset); };
    wav.replace(0, 4, "RIFF");
    put32(4, 36 + dataBytes);
    wav.replace(8, 8, "WAVEfmt ");
    put32(16, 16);
    put16(20, 1);
    put16(22, channels);
    put32(24, rateHz);
    put32(28, rateHz * channels * 2);
    put16(32, static_cast<quint16>(channels * 2));
    put16(34, bitsPerSample);
    wav.replace(36, 4, "data");
    put32(40, dataBytes);
    QByteArray samples(static_cast<qsizetype>(dataBytes), '\0');
    for (qsizetype i = 0; i + 1 < samples.size(); i += 2) {
        qToLittleEndian<qint16>(static_cast<qint16>(3000 * std::sin(static_cast<double>(i) / 9)),
                                samples.data() + i);
    }
    return wav + samples;
}

TEST(VexoWebRtcMicrophone, AFinishedRecordingMustBeOneCanonicalFiveSecondPcmWav) {
    const QString bounded = "Invalid bounded WAV payload";
    const QString mismatch = "WAV does not match completed five-second PCM recording";
    const auto put32 = [](QByteArray wav, int offset, quint32 n) {
        qToLittleEndian<quint32>(n, wav.data() + offset);
        return wav;
    };
    const auto put16 = [](QByteArray wav, int offset, quint16 n) {
        qToLittleEndian<quint16>(n, wav.data() + offset);
        return wav;
    };
    const QByteArray mono = wavFixture(8000, 1);
    // A LIST chunk between fmt and data, the sizes kept consistent.
    QByteArray listed = mono.left(36) + QByteArray("LIST\x04\0\0\0INFO", 12) + mono.mid(36);
    listed = put32(listed, 4, static_cast<quint32>(listed.size() - 8));
    const QByteArray eightBit = wavFixture(8000, 1, 8);
    struct Row {
        qint64 rateHz;
        qint64 channels;
        QByteArray wav;
        QString expected;  // empty: accepted
    };
    const std::vector<Row> rows{
        {8000, 1, mono, {}},
        {48000, 2, wavFixture(48000, 2), {}},
        {8000, 1, mono.left(43), bounded},
        {48000, 2, wavFixture(48000, 2) + QByteArray(1, '\0'), bounded},
        {8000, 1, listed, mismatch},
        {8000, 1, put32(mono, 28, 16001), mismatch},
        {8000, 1, put16(mono, 32, 3), mismatch},
        {8000, 1, eightBit, mismatch},
        {8000, 1, put32(mono, 40, 79999), mismatch},
        {8000, 1, put32(mono, 4, 80035), mismatch},
        {8000, 1, put16(mono, 20, 3), mismatch},  // IEEE float
        {8000, 2, mono, mismatch},                // the fields describe another recording
        {16000, 1, mono, mismatch},
        {8000, 1, QByteArray(mono).replace(8, 4, "AVI "), mismatch},
        {8000, 1, mono.left(80043) + QByteArray(1, 'x'), {}},  // samples are not judged
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expected.toStdString() + " " + std::to_string(row.wav.size()));
        Fixture f;
        f.plugin.edit("microphoneRecording.v1.finish", [&row](Value reply, const MethodCall &) {
            reply = withEntry(reply, "rateHz", row.rateHz);
            reply = withEntry(reply, "channels", row.channels);
            return withEntry(reply, "wav", row.wav);
        });
        auto future = f.native.finishMicrophoneRecording(7);
        if (row.expected.isEmpty()) {
            EXPECT_EQ(f.value(std::move(future)).wav, row.wav);
        } else {
            EXPECT_EQ(f.failure(std::move(future)),
                      protocol("microphoneRecording.v1.finish: " + row.expected));
        }
    }
}

TEST(VexoWebRtcMicrophone, FinishedRecordingFieldsAreCheckedBeforeTheBytes) {
    struct Row {
        const char *key;
        Value entry;
        QString expected;
    };
    const std::vector<Row> rows{
        {"schemaVersion", 2, "Unsupported recording schema"},
        {"generation", 0, "Invalid microphone recording generation"},
        {"rateHz", 7999, "Invalid microphone recording rateHz"},
        {"channels", 0, "Invalid microphone recording channels"},
        {"durationMillis", 4999, "Invalid microphone recording durationMillis"},
        {"wav", "RIFF", "Invalid bounded WAV payload"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.expected.toStdString());
        Fixture f;
        f.plugin.edit("microphoneRecording.v1.finish", [&row](Value reply, const MethodCall &) {
            // The bytes are broken too: the field must fail first.
            return withEntry(withEntry(reply, "wav", QByteArray(10, 'x')), row.key, row.entry);
        });
        EXPECT_EQ(f.failure(f.native.finishMicrophoneRecording(7)),
                  protocol("microphoneRecording.v1.finish: " + row.expected));
    }
    Fixture f;
    // A wrong generation with broken bytes: nothing of a refused reply counts, the bytes fail first.
    f.plugin.edit("microphoneRecording.v1.finish", [](Value reply, const MethodCall &) {
        return withEntry(withEntry(reply, "generation", 8), "wav", QByteArray(44, 'x'));
    });
    EXPECT_EQ(
        f.failure(f.native.finishMicrophoneRecording(7)),
        protocol("microphoneRecording.v1.finish: WAV does not match completed five-second PCM recording"));
}

}  // namespace
}  // namespace vexo::webrtc_test
