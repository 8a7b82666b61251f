#include "runner/audio_marker/audio_marker_probe.h"

#include <cmath>
#include <system_error>

#include "runner/audio_marker/audio_marker_probe_result_maps.h"
#include "runner/audio_marker/decoder/audio_marker_decoder.h"

namespace vexo {
namespace {

using audio_marker::AudioMarkerCaptureRequest;
using audio_marker::AudioMarkerProbeResult;
using value::Value;

const QString invalidParamsCode = QStringLiteral("invalid_audio_probe_params");
const QString paramsRequiredMessage = QStringLiteral("Audio marker capture parameters are required.");
const QString paramsInvalidMessage = QStringLiteral("Audio marker capture parameters are invalid.");

QString text(const std::string &value) {
    return QString::fromStdString(value);
}

}  // namespace

AudioMarkerProbe::AudioMarkerProbe(engine::BinaryMessenger &messenger, HostMessagePoster &poster,
                                   AudioMarkerCapture capture)
    : messenger_(messenger), poster_(poster), capture_(std::move(capture)) {
    if (!capture_.startThread) {
        capture_.startThread = [](std::function<void()> body) { return std::thread(std::move(body)); };
    }
    engine::MethodChannel(messenger_, channelName)
        .setMethodCallHandler([this](const value::MethodCall &call, engine::MethodResult reply) {
            handleMethodCall(call, std::move(reply));
        });
}

AudioMarkerProbe::~AudioMarkerProbe() {
    std::function<void()> requestClose;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        cancel_.exchange(true);
        abortDecode_.store(true);
        requestClose = requestClose_;
    }
    closingChanged_.notify_all();
    // The result is dropped anyway: a decode under way stops, and so does a wait for activation.
    if (requestClose) requestClose();
    if (thread_.joinable()) thread_.join();
    engine::MethodChannel(messenger_, channelName).setMethodCallHandler(nullptr);
    std::lock_guard lock(mutex_);
    pendingReply_.reset();
    storedResult_.reset();
    requestClose_ = nullptr;
}

AudioMarkerProbe::ParsedRequest AudioMarkerProbe::parseCaptureArguments(const Value &arguments) {
    if (!arguments.isMap()) return {std::nullopt, paramsRequiredMessage};
    const ParsedRequest invalid{std::nullopt, paramsInvalidMessage};
    AudioMarkerCaptureRequest request;

    // Any value that is not a text means that no marker is expected.
    if (const Value *marker = arguments.find(QStringLiteral("expected_marker_id"));
        marker && marker->isString()) {
        const std::string id = marker->asString().toStdString();
        if (!audio_marker::isSupportedAudioMarkerId(id)) return invalid;
        request.expectedMarkerId = id;
    }

    // One integer kind: a value sent as 64 bits is accepted when it is in range.
    const Value *window = arguments.find(QStringLiteral("observation_window_ms"));
    if (window == nullptr || !window->isInt()) return invalid;
    if (window->asInt() < 100 || window->asInt() > 60000) return invalid;
    request.observationWindowMs = static_cast<int32_t>(window->asInt());

    const Value *ratio = arguments.find(QStringLiteral("minimum_confidence_ratio"));
    if (ratio == nullptr) return invalid;
    double minimumRatio = 0;
    if (ratio->isDouble()) {
        minimumRatio = ratio->asDouble();
        if (!std::isfinite(minimumRatio)) return invalid;
    } else if (ratio->isInt()) {
        minimumRatio = static_cast<double>(ratio->asInt());
    } else {
        return invalid;
    }
    if (minimumRatio < 1 || minimumRatio > 100000) return invalid;
    request.minimumConfidenceRatio = minimumRatio;
    return {request, {}};
}

void AudioMarkerProbe::handleMethodCall(const value::MethodCall &call, engine::MethodResult reply) {
    if (call.method == QStringLiteral("isSupported")) {
        reply.success(Value(capture_.isSupported && capture_.isSupported()));
    } else if (call.method == QStringLiteral("startCapture")) {
        const ParsedRequest parsed = parseCaptureArguments(call.arguments);
        if (!parsed.request) {
            reply.error(invalidParamsCode, parsed.errorMessage);
            return;
        }
        startCapture(*parsed.request, std::move(reply));
    } else if (call.method == QStringLiteral("stopCapture")) {
        cancel_.exchange(true);
        reply.success();
    } else {
        reply.notImplemented();
    }
}

void AudioMarkerProbe::startCapture(const AudioMarkerCaptureRequest &request, engine::MethodResult reply) {
    {
        std::lock_guard lock(mutex_);
        if (closing_ || pendingReply_) {
            reply.error(QStringLiteral("audio_probe_busy"),
                        QStringLiteral("Another audio marker capture is already active."));
            return;
        }
    }
    // The previous capture has stored its result already: this wait is short.
    if (thread_.joinable()) thread_.join();

    AudioMarkerCaptureSession session = capture_.makeSession();
    {
        std::lock_guard lock(mutex_);
        cancel_.exchange(false);
        pendingReply_ = std::move(reply);
        storedResult_.reset();
        requestClose_ = session.requestClose;
    }
    try {
        thread_ = capture_.startThread([this, request, session = std::move(session)]() mutable {
            runCapture(request, std::move(session));
        });
    } catch (const std::system_error &) {
        std::optional<engine::MethodResult> unanswered;
        {
            std::lock_guard lock(mutex_);
            unanswered = std::move(pendingReply_);
            pendingReply_.reset();
            requestClose_ = nullptr;
        }
        unanswered->error(QStringLiteral("audio_probe_thread_failed"),
                          QStringLiteral("Unable to start the audio marker capture thread."));
    }
}

void AudioMarkerProbe::runCapture(const AudioMarkerCaptureRequest &request,
                                  AudioMarkerCaptureSession session) {
    AudioMarkerProbeResult result =
        audio_marker::runPlayoutCapture(request, cancel_, *session.source, session.clocks,
                                        audio_marker::AudioMarkerDecoding{capture_.decode, &abortDecode_});
    {
        std::lock_guard lock(mutex_);
        if (closing_) return;
        storedResult_ = std::move(result);
    }
    announceResult();
}

void AudioMarkerProbe::announceResult() {
    // Without the lock; a failed post is tried again until it is queued or the probe closes.
    while (!poster_.post(kAudioProbeResultMessage, 0, 0)) {
        std::unique_lock lock(mutex_);
        if (closingChanged_.wait_for(lock, capture_.postRetryInterval, [this] { return closing_; })) return;
    }
}

void AudioMarkerProbe::deliverResult() {
    std::optional<AudioMarkerProbeResult> result;
    std::optional<engine::MethodResult> reply;
    {
        std::lock_guard lock(mutex_);
        if (!storedResult_ || !pendingReply_) return;
        result = std::move(storedResult_);
        reply = std::move(pendingReply_);
        storedResult_.reset();
        pendingReply_.reset();
        requestClose_ = nullptr;
    }
    if (thread_.joinable()) thread_.join();
    if (result->completed) {
        reply->success(Value(audio_marker::toResultMap(*result)));
    } else {
        reply->error(text(result->errorCode), text(result->errorMessage),
                     Value(audio_marker::toDiagnosticsMap(*result)));
    }
}

}  // namespace vexo
