#pragma once

// Decoding a reply of the plugin and proving it against the request that asked for it: the part
// of VexoWebRtcNative that needs no channel. Each function takes the reply as the channel
// delivered it and returns the record only when the reply is a map, parses, and proves what the
// request asked; otherwise it throws VexoWebRtcProtocolException: "<label>: <format error>" for
// a reply outside the protocol, "<method> did not prove <what>" (or a version, request or call
// text) for one that does not prove the request.
//
//     VexoWebRtcCallRequest sent{.method = "call.v1.setMuted", .requestId = 5, .callRef = "call-1"};
//     sent.expectedCallGeneration = 7;
//     sent.muted = true;
//     const VexoWebRtcOperationReceipt receipt = decodeVexoWebRtcCallReceipt(sent, reply);

#include <QString>
#include <optional>

#include "platform/value/value.h"
#include "vexo_webrtc/vexo_webrtc_records.h"

namespace vexo {

// What a call command sent, as far as its reply must prove it.
struct VexoWebRtcCallRequest {
    QString method;  // "call.v1.<name>"
    qint64 requestId = 0;
    QString callRef;
    std::optional<qint64> expectedCallGeneration = std::nullopt;
    std::optional<bool> sharedAudioCapture = std::nullopt;  // createOffer, createAnswer
    std::optional<bool> held = std::nullopt;   // createReoffer, applyReofferAnswer, restoreHeldDirection
    std::optional<bool> muted = std::nullopt;  // setMuted
    std::optional<VexoWebRtcSessionDescriptionType> remoteDescriptionType =
        std::nullopt;  // applyRemoteDescription
};

VexoWebRtcOperationReceipt decodeVexoWebRtcCallReceipt(const VexoWebRtcCallRequest &sent,
                                                       const value::Value &reply);
// For the four commands that produce a description: the receipt's proofs, then the description's
// type (an offer for createOffer and createReoffer, an answer for the two others).
VexoWebRtcDescriptionResult decodeVexoWebRtcCallDescription(const VexoWebRtcCallRequest &sent,
                                                            const value::Value &reply);
// Also refuses a plugin ABI other than 2 and a diagnostic schema other than 1 (without the label).
VexoWebRtcBackendInfo decodeVexoWebRtcBackendInfo(const value::Value &reply);
VexoWebRtcEngineDisposeReceipt decodeVexoWebRtcEngineDisposeReceipt(qint64 requestId,
                                                                    const value::Value &reply);

// The microphone test's and the recording's replies, labelled with `method` ("microphone.v1.<name>"
// or "microphoneRecording.v1.<name>"): the generation sent (none for start) must be echoed;
// microphone.v1.stop must answer a stopped session and microphoneRecording.v1.discard a stopped
// recording.
VexoWebRtcMicrophoneSnapshot decodeVexoWebRtcMicrophoneSnapshot(const QString &method,
                                                                std::optional<qint64> generation,
                                                                const value::Value &reply);
VexoWebRtcMicrophoneRecordingSnapshot decodeVexoWebRtcMicrophoneRecordingSnapshot(
    const QString &method, std::optional<qint64> generation, const value::Value &reply);
VexoWebRtcMicrophoneRecording decodeVexoWebRtcMicrophoneRecording(const QString &method, qint64 generation,
                                                                  const value::Value &reply);
// One event of the transition channel, labelled "audioTransitions"; also refuses a diagnostic
// schema other than 1 (without the label).
VexoWebRtcAudioTransition decodeVexoWebRtcAudioTransition(const value::Value &event);

}  // namespace vexo
