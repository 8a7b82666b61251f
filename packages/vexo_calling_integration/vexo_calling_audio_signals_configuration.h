#pragma once

// The sound file and volume of each call sound, as the settings store them ("audio_signals" of the
// settings file). A plain value: equal when all ten fields are; build one with designated
// initializers, every field left out keeps its default. An empty path makes its kind silent.
//
//     VexoCallingAudioSignalsConfiguration sounds{.incomingCallPath = "C:\\Sounds\\ring.mp3"};
//     auto quieter = sounds.copyWith({.incomingCallVolume = 0.3});
//     auto read = VexoCallingAudioSignalsConfiguration::fromJson(settings["audio_signals"]);
//     settings["audio_signals"] = sounds.toJson();   // the ten keys, in the table's order

#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "vexo_calling_integration/vexo_calling_audio_signal_kind.h"

namespace vexo {

struct VexoCallingAudioSignalsConfiguration {
    QString incomingCallPath = QStringLiteral("sounds/incoming_call.mp3");
    double incomingCallVolume = 1.0;
    QString conversationStartedPath = QStringLiteral("sounds/call_answered.mp3");
    double conversationStartedVolume = 1.0;
    QString successfulCallEndedPath = QStringLiteral("sounds/call_end.mp3");
    double successfulCallEndedVolume = 1.0;
    QString unsuccessfulCallEndedPath = QStringLiteral("sounds/call_failed.mp3");
    double unsuccessfulCallEndedVolume = 1.0;
    QString userMessageReceivedPath = QStringLiteral("sounds/message.mp3");
    double userMessageReceivedVolume = 1.0;

    const QString &path(VexoCallingAudioSignalKind kind) const;
    double volume(VexoCallingAudioSignalKind kind) const;

    // Paths as text, volumes as numbers, under the settings keys ("incoming_call_path", ...).
    nlohmann::ordered_json toJson() const;
    // Lenient: anything but an object gives the defaults; a path is taken when it is text (empty text
    // too), a volume when it is a number or a text that is a decimal number (white space around it
    // ignored); anything else gives that field's default; volumes are clamped to 0..1.
    static VexoCallingAudioSignalsConfiguration fromJson(const nlohmann::ordered_json &json);
    static VexoCallingAudioSignalsConfiguration fromJson(const nlohmann::json &json);

    struct Volumes {
        std::optional<double> incomingCallVolume = std::nullopt;
        std::optional<double> conversationStartedVolume = std::nullopt;
        std::optional<double> successfulCallEndedVolume = std::nullopt;
        std::optional<double> unsuccessfulCallEndedVolume = std::nullopt;
        std::optional<double> userMessageReceivedVolume = std::nullopt;
    };
    // The same paths, with the volumes given replaced.
    VexoCallingAudioSignalsConfiguration copyWith(const Volumes &volumes) const;

    friend bool operator==(const VexoCallingAudioSignalsConfiguration &,
                           const VexoCallingAudioSignalsConfiguration &) = default;
};

}  // namespace vexo
