#include "runner/audio_marker/audio_marker_probe_result_maps.h"

#include <QString>

namespace vexo::audio_marker {
namespace {

using value::Value;
using Entries = std::vector<value::ValueMap::Entry>;

Value text(const std::string &value) {
    return Value(QString::fromStdString(value));
}

void addDurations(Entries &entries, const AudioMarkerProbeResult &result) {
    entries.insert(entries.end(), {
                                      {"diagnostic_actual_duration_ms", result.actualDurationMs},
                                      {"diagnostic_setup_duration_ms", result.setupDurationMs},
                                      {"diagnostic_capture_duration_ms", result.captureDurationMs},
                                      {"diagnostic_teardown_duration_ms", result.teardownDurationMs},
                                      {"diagnostic_full_window_completed", result.fullWindowCompleted},
                                  });
}

void addDecoderCounters(Entries &entries, const AudioMarkerProbeResult &result) {
    entries.insert(
        entries.end(),
        {
            {"diagnostic_acquisition_candidate_count", result.acquisitionCandidateCount},
            {"diagnostic_preamble_candidate_count", result.preambleCandidateCount},
            {"diagnostic_payload_decode_attempt_count", result.payloadDecodeAttemptCount},
            {"diagnostic_timing_locked_payload_count", result.timingLockedPayloadCount},
            {"diagnostic_direct_crc_valid_frame_count", result.directCrcValidFrameCount},
            {"diagnostic_soft_recovered_crc_valid_frame_count", result.softRecoveredCrcValidFrameCount},
            {"diagnostic_soft_recovery_candidate_count", result.softRecoveryCandidateCount},
            {"diagnostic_crc_valid_frame_count", result.crcValidFrameCount},
            {"diagnostic_consistent_frame_count", result.consistentFrameCount},
            {"diagnostic_confidence_qualified_frame_count", result.confidenceQualifiedFrameCount},
            {"diagnostic_confidence_rejected_frame_count", result.confidenceRejectedFrameCount},
            {"diagnostic_confidence_rejection_count", result.confidenceRejectionCount},
            {"diagnostic_required_consistent_frame_count", result.requiredConsistentFrameCount},
        });
}

}  // namespace

value::ValueMap toResultMap(const AudioMarkerProbeResult &result) {
    Entries entries{
        {"observed_at", text(result.observedAt)},
        {"decoded_frames_present", result.decodedFramesPresent},
    };
    if (result.detectedMarkerId) entries.emplace_back("detected_marker_id", text(*result.detectedMarkerId));
    if (result.confidenceRatio) entries.emplace_back("confidence_ratio", *result.confidenceRatio);
    if (result.snrDb) entries.emplace_back("snr_db", *result.snrDb);
    addDurations(entries, result);
    entries.insert(entries.end(), {
                                      {"diagnostic_sample_rate", result.sampleRate},
                                      {"diagnostic_channels", result.channels},
                                      {"diagnostic_bits_per_sample", result.bitsPerSample},
                                      {"diagnostic_valid_bits_per_sample", result.validBitsPerSample},
                                      {"diagnostic_block_align", result.blockAlign},
                                      {"diagnostic_channel_mask", qint64(result.channelMask)},
                                      {"diagnostic_captured_buffer_count", result.capturedBufferCount},
                                      {"diagnostic_silent_buffer_count", result.silentBufferCount},
                                      {"diagnostic_silent_buffer_ratio", result.silentBufferRatio},
                                      {"diagnostic_captured_frame_count", result.capturedFrameCount},
                                      {"diagnostic_valid_marker_frame_count", result.consistentFrameCount},
                                  });
    addDecoderCounters(entries, result);
    entries.insert(entries.end(), {
                                      {"diagnostic_selected_quorum_confidence_bucket",
                                       text(result.selectedQuorumConfidenceBucket)},
                                      {"diagnostic_winning_signal_path", text(result.winningSignalPath)},
                                      {"diagnostic_encoding", text(result.encoding)},
                                      {"diagnostic_signal_bucket", text(result.signalBucket)},
                                      {"diagnostic_peak_bucket", text(result.peakBucket)},
                                      {"diagnostic_rms_bucket", text(result.rmsBucket)},
                                      {"diagnostic_decoder_stage_reason", text(result.decoderStageReason)},
                                      {"diagnostic_lifecycle_reason", text(result.lifecycleReason)},
                                      {"diagnostic_hresult", text(result.hresultText)},
                                  });
    return value::ValueMap(std::move(entries));
}

value::ValueMap toDiagnosticsMap(const AudioMarkerProbeResult &result) {
    Entries entries;
    addDurations(entries, result);
    entries.insert(entries.end(), {
                                      {"diagnostic_sample_rate", result.sampleRate},
                                      {"diagnostic_channels", result.channels},
                                      {"diagnostic_captured_buffer_count", result.capturedBufferCount},
                                      {"diagnostic_silent_buffer_count", result.silentBufferCount},
                                      {"diagnostic_captured_frame_count", result.capturedFrameCount},
                                  });
    addDecoderCounters(entries, result);
    entries.insert(entries.end(), {
                                      {"diagnostic_lifecycle_reason", text(result.lifecycleReason)},
                                      {"diagnostic_hresult", text(result.hresultText)},
                                  });
    return value::ValueMap(std::move(entries));
}

}  // namespace vexo::audio_marker
