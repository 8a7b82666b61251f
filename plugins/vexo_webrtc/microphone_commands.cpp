#include "plugins/vexo_webrtc/microphone_commands.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "native/vexo_webrtc_native/abi/byte_io.h"
#include "plugins/vexo_webrtc/audio_state_vocabulary.h"

namespace vexo_webrtc {

using vexo::value::Value;

namespace {

namespace test_record = abi::microphone_test_record;
namespace recording_record = abi::microphone_recording_record;

using TestRecord = std::array<std::byte, test_record::kSize>;
using RecordingRecord = std::array<std::byte, recording_record::kSize>;

static_assert(test_record::kError + test_record::kErrorSize <= test_record::kSize &&
                  test_record::kProfile + test_record::kProfileSize <= test_record::kError,
              "the test record's texts lie inside it, side by side");
static_assert(recording_record::kProfile + recording_record::kProfileSize <= recording_record::kSize,
              "the recording record's profile lies inside it");

constexpr int kSchemaVersion = 1;

namespace names {
constexpr std::string_view testState[] = {"starting", "running", "stopped"};
// 4 is no state of a recording; it fails like every code outside the table.
constexpr std::string_view recordingState[] = {"starting", "recording", "ready", "failed", "stopped"};
constexpr std::string_view recordingError[] = {"format_changed", "invalid_samples", "capture_timeout"};
}  // namespace names

constexpr Vocabulary kTestState{names::testState, "failed"};
constexpr Vocabulary kRecordingState{names::recordingState, "failed"};
constexpr Vocabulary kRecordingError{names::recordingError, "capture_failed", /*zeroIsNone=*/true};

constexpr char kTestUnavailable[] = "WebRTC microphone test unavailable.";
constexpr char kRecordingUnavailable[] = "WebRTC microphone recording unavailable.";

struct CommandName {
    const char *method;
    MicrophoneCommand command;
};
constexpr CommandName kCommands[] = {
    {"microphone.v1.start", MicrophoneCommand::testStart},
    {"microphone.v1.snapshot", MicrophoneCommand::testSnapshot},
    {"microphone.v1.stop", MicrophoneCommand::testStop},
    {"microphoneRecording.v1.start", MicrophoneCommand::recordingStart},
    {"microphoneRecording.v1.snapshot", MicrophoneCommand::recordingSnapshot},
    {"microphoneRecording.v1.finish", MicrophoneCommand::recordingFinish},
    {"microphoneRecording.v1.discard", MicrophoneCommand::recordingDiscard},
};

// Each engine call gets a record that holds nothing of an earlier call but its own size.
template <std::size_t N>
void prepare(std::array<std::byte, N> &record) {
    record.fill(std::byte{0});
    (void)abi::storeU32(record, abi::kSizeOffset, static_cast<std::uint32_t>(N));
}

// Reads the fields of a result record the engine filled.
class RecordFields {
public:
    explicit RecordFields(std::span<const std::byte> bytes) : bytes_(bytes) {}

    std::uint32_t u32(std::size_t offset) const { return abi::loadU32(bytes_, offset).value_or(0); }
    Value count(std::size_t offset) const { return Value(qint64{u32(offset)}); }
    Value countOrNull(std::size_t offset) const { return u32(offset) == 0 ? Value() : count(offset); }
    Value level(std::size_t offset) const { return Value(abi::loadF64(bytes_, offset).value_or(0.0)); }
    // The generation travels as the channel's 64-bit integer, bit for bit.
    Value generation(std::size_t offset) const {
        return Value(static_cast<qint64>(abi::loadU64(bytes_, offset).value_or(0)));
    }
    // A text the engine wrote into a fixed field: up to its NUL, or the whole field when the engine
    // left none, so nothing beyond the field is ever read. Bytes that are not UTF-8 become
    // replacement characters: the reply must encode whatever the engine wrote.
    QString text(std::size_t offset, std::size_t size) const {
        const std::span<const std::byte> field = bytes_.subspan(offset, size);
        const auto end = std::find(field.begin(), field.end(), std::byte{0});
        return QString::fromUtf8(reinterpret_cast<const char *>(field.data()),
                                 static_cast<qsizetype>(end - field.begin()));
    }

private:
    std::span<const std::byte> bytes_;
};

Value testReply(const TestRecord &record) {
    namespace r = test_record;
    const RecordFields f(record);
    const std::uint32_t present = f.u32(r::kPresentFlags);
    const bool input = (present & r::kPresentInput) != 0;
    const bool processed = (present & r::kPresentProcessed) != 0;
    const QString error = f.text(r::kError, r::kErrorSize);
    return Value::map({
        {"schemaVersion", kSchemaVersion},
        {"generation", f.generation(r::kGeneration)},
        {"state", kTestState.name(f.u32(r::kState))},
        {"inputLevel", input ? f.level(r::kInputLevel) : Value()},
        {"processedLevel", processed ? f.level(r::kProcessedLevel) : Value()},
        {"inputRateHz", input ? f.count(r::kInputRateHz) : Value()},
        {"processedRateHz", processed ? f.count(r::kProcessedRateHz) : Value()},
        {"inputChannels", input ? f.count(r::kInputChannels) : Value()},
        {"processedChannels", processed ? f.count(r::kProcessedChannels) : Value()},
        {"profile", f.text(r::kProfile, r::kProfileSize)},
        {"error", error.isEmpty() ? Value() : Value(error)},
    });
}

Value recordingReply(const RecordingRecord &record) {
    namespace r = recording_record;
    const RecordFields f(record);
    const std::uint32_t present = f.u32(r::kPresentFlags);
    const bool input = (present & r::kPresentInput) != 0;
    const bool processed = (present & r::kPresentProcessed) != 0;
    return Value::map({
        {"schemaVersion", kSchemaVersion},
        {"generation", f.generation(r::kGeneration)},
        {"durationMillis", f.count(r::kDurationMillis)},
        {"rateHz", f.countOrNull(r::kRateHz)},
        {"channels", f.countOrNull(r::kChannels)},
        {"state", kRecordingState.name(f.u32(r::kState))},
        {"inputLevel", input ? f.level(r::kInputLevel) : Value()},
        {"processedLevel", processed ? f.level(r::kProcessedLevel) : Value()},
        {"inputRateHz", input ? f.count(r::kInputRateHz) : Value()},
        {"inputChannels", input ? f.count(r::kInputChannels) : Value()},
        {"profile", f.text(r::kProfile, r::kProfileSize)},
        {"error", kRecordingError.name(f.u32(r::kError))},
    });
}

Value finishReply(const RecordingRecord &record, QByteArray wav) {
    namespace r = recording_record;
    const RecordFields f(record);
    return Value::map({
        {"schemaVersion", kSchemaVersion},
        {"generation", f.generation(r::kGeneration)},
        {"durationMillis", f.count(r::kDurationMillis)},
        {"rateHz", f.countOrNull(r::kRateHz)},
        {"channels", f.countOrNull(r::kChannels)},
        {"wav", std::move(wav)},
    });
}

MicrophoneOutcome unsupported(const char *message) {
    return {std::nullopt, QStringLiteral("unsupported"), QString::fromLatin1(message)};
}

MicrophoneOutcome rejected(MicrophoneCommand command, const char *code) {
    return {std::nullopt, QString::fromLatin1(code),
            isRecordingCommand(command) ? QStringLiteral("Microphone recording operation rejected.")
                                        : QStringLiteral("Microphone operation rejected.")};
}

// The engine's verdict on a command it refused. Busy and stale are both status 6: a start finds
// another session running, any other command names a generation that is not the current one.
MicrophoneOutcome refusal(MicrophoneCommand command, std::uint32_t status) {
    if (status == abi::kStatusRejected) {
        return rejected(command,
                        takesGeneration(command) ? "microphone_stale_generation" : "microphone_busy");
    }
    if (status == abi::kStatusNotReady && isRecordingCommand(command)) {
        return rejected(command, "microphone_recording_not_ready");
    }
    return rejected(command, "microphone_failed");
}

MicrophoneOutcome runTest(const NativeEngineLoader &loader, abi::EngineHandle engine,
                          MicrophoneCommand command, std::uint64_t generation) {
    const std::optional<MicrophoneTestApi> api = loader.microphoneTestApi();
    if (!loader.loaded() || !api || engine == nullptr) return unsupported(kTestUnavailable);
    TestRecord record;
    prepare(record);
    std::uint32_t status = abi::kStatusOk;
    switch (command) {
        case MicrophoneCommand::testStart:
            status = api->start(engine, record.data());
            break;
        case MicrophoneCommand::testSnapshot:
            status = api->snapshot(engine, generation, record.data());
            break;
        default:
            status = api->stop(engine, generation, record.data());
            break;
    }
    if (status != abi::kStatusOk) return refusal(command, status);
    return {testReply(record), {}, {}};
}

// Finishing asks the engine twice: first how many bytes the WAV file has, then for the file in a
// buffer of exactly that size. A size no recording can have is the engine's fault, not ours to
// allocate for.
MicrophoneOutcome finish(const MicrophoneRecordingApi &api, abi::EngineHandle engine,
                         std::uint64_t generation) {
    namespace r = recording_record;
    RecordingRecord record;
    prepare(record);
    QByteArray wav;
    std::uint32_t status = api.finish(engine, generation, nullptr, 0, record.data());
    if (status == abi::kStatusBufferTooSmall) {
        const std::uint32_t size = abi::loadU32(record, r::kWavSize).value_or(0);
        if (size < r::kWavHeaderSize || size > r::kMaxWavSize) {
            return rejected(MicrophoneCommand::recordingFinish, "microphone_failed");
        }
        wav = QByteArray(static_cast<qsizetype>(size), '\0');
        prepare(record);
        status = api.finish(engine, generation, wav.data(), size, record.data());
    }
    if (status != abi::kStatusOk) return refusal(MicrophoneCommand::recordingFinish, status);
    return {finishReply(record, std::move(wav)), {}, {}};
}

MicrophoneOutcome runRecording(const NativeEngineLoader &loader, abi::EngineHandle engine,
                               MicrophoneCommand command, std::uint64_t generation) {
    const std::optional<MicrophoneRecordingApi> api = loader.microphoneRecordingApi();
    if (!loader.loaded() || !api || engine == nullptr) return unsupported(kRecordingUnavailable);
    if (command == MicrophoneCommand::recordingFinish) return finish(*api, engine, generation);
    RecordingRecord record;
    prepare(record);
    std::uint32_t status = abi::kStatusOk;
    switch (command) {
        case MicrophoneCommand::recordingStart:
            status = api->start(engine, record.data());
            break;
        case MicrophoneCommand::recordingSnapshot:
            status = api->snapshot(engine, generation, record.data());
            break;
        default:
            status = api->discard(engine, generation, record.data());
            break;
    }
    if (status != abi::kStatusOk) return refusal(command, status);
    return {recordingReply(record), {}, {}};
}

}  // namespace

std::optional<MicrophoneCommand> microphoneCommandNamed(const QString &method) {
    for (const CommandName &entry : kCommands) {
        if (method == QLatin1String(entry.method)) return entry.command;
    }
    return std::nullopt;
}

bool isRecordingCommand(MicrophoneCommand command) {
    return command >= MicrophoneCommand::recordingStart;
}

bool takesGeneration(MicrophoneCommand command) {
    return command != MicrophoneCommand::testStart && command != MicrophoneCommand::recordingStart;
}

QString invalidMicrophoneRequestMessage(MicrophoneCommand command) {
    return isRecordingCommand(command) ? QStringLiteral("Invalid microphone recording request.")
                                       : QStringLiteral("Invalid microphone request.");
}

MicrophoneOutcome runMicrophoneCommand(const NativeEngineLoader &loader, abi::EngineHandle engine,
                                       MicrophoneCommand command, std::uint64_t generation) {
    return isRecordingCommand(command) ? runRecording(loader, engine, command, generation)
                                       : runTest(loader, engine, command, generation);
}

}  // namespace vexo_webrtc
