#include "vexo_calling_integration/vexo_calling_audio_signals_configuration.h"

#include <QRegularExpression>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/text/text.h"

namespace vexo {

namespace {

using Configuration = VexoCallingAudioSignalsConfiguration;

struct Slot {
    VexoCallingAudioSignalKind kind;
    const char *pathKey;
    const char *volumeKey;
    QString Configuration::*path;
    double Configuration::*volume;
    std::optional<double> Configuration::Volumes::*volumeChange;
};

// The one table of the five sounds; the order is the order of the settings keys.
constexpr Slot soundSlots[] = {
    {VexoCallingAudioSignalKind::incomingCall, "incoming_call_path", "incoming_call_volume",
     &Configuration::incomingCallPath, &Configuration::incomingCallVolume,
     &Configuration::Volumes::incomingCallVolume},
    {VexoCallingAudioSignalKind::conversationStarted, "conversation_started_path",
     "conversation_started_volume", &Configuration::conversationStartedPath,
     &Configuration::conversationStartedVolume, &Configuration::Volumes::conversationStartedVolume},
    {VexoCallingAudioSignalKind::successfulCallEnded, "successful_call_ended_path",
     "successful_call_ended_volume", &Configuration::successfulCallEndedPath,
     &Configuration::successfulCallEndedVolume, &Configuration::Volumes::successfulCallEndedVolume},
    {VexoCallingAudioSignalKind::unsuccessfulCallEnded, "unsuccessful_call_ended_path",
     "unsuccessful_call_ended_volume", &Configuration::unsuccessfulCallEndedPath,
     &Configuration::unsuccessfulCallEndedVolume, &Configuration::Volumes::unsuccessfulCallEndedVolume},
    {VexoCallingAudioSignalKind::userMessageReceived, "user_message_received_path",
     "user_message_received_volume", &Configuration::userMessageReceivedPath,
     &Configuration::userMessageReceivedVolume, &Configuration::Volumes::userMessageReceivedVolume},
};

constexpr bool slotsFollowTheKinds() {
    for (std::size_t i = 0; i < std::size(soundSlots); ++i) {
        if (static_cast<std::size_t>(soundSlots[i].kind) != i) return false;
    }
    return std::size(soundSlots) == EnumNames<VexoCallingAudioSignalKind>::values.size();
}
static_assert(slotsFollowTheKinds(), "one slot per kind, in the order of the kinds");

const Slot &slotOf(VexoCallingAudioSignalKind kind) {
    return soundSlots[static_cast<std::size_t>(kind)];
}

// A decimal number as the settings may hold it in text: "0.5", ".5", "1", "-2", "5e-1".
std::optional<double> decimalNumber(const QString &text) {
    static const QRegularExpression decimal(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    const QString trimmed = text::trim(text);
    if (!decimal.match(trimmed).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

template <class Json>
Configuration read(const Json &json) {
    Configuration configuration;
    if (!json.is_object()) return configuration;
    for (const Slot &slot : soundSlots) {
        if (auto path = json.find(slot.pathKey); path != json.end() && path->is_string()) {
            configuration.*slot.path = QString::fromStdString(path->template get<std::string>());
        }
        std::optional<double> volume;
        if (auto value = json.find(slot.volumeKey); value != json.end()) {
            if (value->is_number()) {
                volume = value->template get<double>();
            } else if (value->is_string()) {
                volume = decimalNumber(QString::fromStdString(value->template get<std::string>()));
            }
        }
        configuration.*slot.volume = std::clamp(volume.value_or(Configuration{}.*slot.volume), 0.0, 1.0);
    }
    return configuration;
}

}  // namespace

const QString &VexoCallingAudioSignalsConfiguration::path(VexoCallingAudioSignalKind kind) const {
    return this->*slotOf(kind).path;
}

double VexoCallingAudioSignalsConfiguration::volume(VexoCallingAudioSignalKind kind) const {
    return this->*slotOf(kind).volume;
}

nlohmann::ordered_json VexoCallingAudioSignalsConfiguration::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const Slot &slot : soundSlots) {
        json[slot.pathKey] = (this->*slot.path).toStdString();
        json[slot.volumeKey] = this->*slot.volume;
    }
    return json;
}

Configuration VexoCallingAudioSignalsConfiguration::fromJson(const nlohmann::ordered_json &json) {
    return read(json);
}

Configuration VexoCallingAudioSignalsConfiguration::fromJson(const nlohmann::json &json) {
    return read(json);
}

Configuration VexoCallingAudioSignalsConfiguration::copyWith(const Volumes &volumes) const {
    Configuration copy = *this;
    for (const Slot &slot : soundSlots) {
        if (const auto &change = volumes.*slot.volumeChange) copy.*slot.volume = *change;
    }
    return copy;
}

}  // namespace vexo
