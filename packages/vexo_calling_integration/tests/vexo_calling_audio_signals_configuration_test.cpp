#include "vexo_calling_integration/vexo_calling_audio_signals_configuration.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testing/support/qt_printers.h"

namespace vexo {

static void PrintTo(const VexoCallingAudioSignalsConfiguration &configuration, std::ostream *out) {
    *out << configuration.toJson().dump();
}

namespace {

using Configuration = VexoCallingAudioSignalsConfiguration;

TEST(VexoCallingAudioSignalsConfiguration, ReadsLeniently) {
    struct Case {
        const char *json;
        Configuration expected;
    };
    const Configuration defaults;
    for (const Case &c : std::initializer_list<Case>{
             {R"([{"incoming_call_volume": 0.5}])", defaults},
             {R"("sounds/x.mp3")", defaults},
             {"null", defaults},
             {R"({"incoming_call_volume": 0.25})", {.incomingCallVolume = 0.25}},
             {R"({"incoming_call_volume": "0.5"})", {.incomingCallVolume = 0.5}},
             {R"({"conversation_started_volume": " 2 "})", {.conversationStartedVolume = 1.0}},
             {R"({"successful_call_ended_volume": -1})", {.successfulCallEndedVolume = 0.0}},
             {R"({"unsuccessful_call_ended_volume": "5e-1"})", {.unsuccessfulCallEndedVolume = 0.5}},
             {R"({"user_message_received_volume": "half"})", defaults},
             {R"({"user_message_received_volume": "0x1"})", defaults},
             {R"({"user_message_received_volume": true})", defaults},
             {R"({"user_message_received_volume": null})", defaults},
             {R"({"incoming_call_path": 5})", defaults},
             {R"({"incoming_call_path": ""})", {.incomingCallPath = ""}},
             {R"({"user_message_received_path": "C:\\m.mp3"})", {.userMessageReceivedPath = "C:\\m.mp3"}},
         }) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(Configuration::fromJson(nlohmann::ordered_json::parse(c.json)), c.expected);
        EXPECT_EQ(Configuration::fromJson(nlohmann::json::parse(c.json)), c.expected);
    }
}

TEST(VexoCallingAudioSignalsConfiguration, WritesTheTenKeysInOrderAndReadsThemBack) {
    const Configuration configuration{.incomingCallPath = "/ring.wav",
                                      .incomingCallVolume = 0.5,
                                      .successfulCallEndedPath = "",
                                      .userMessageReceivedVolume = 0.0};
    EXPECT_EQ(
        configuration.toJson().dump(),
        R"({"incoming_call_path":"/ring.wav","incoming_call_volume":0.5,)"
        R"("conversation_started_path":"sounds/call_answered.mp3","conversation_started_volume":1.0,)"
        R"("successful_call_ended_path":"","successful_call_ended_volume":1.0,)"
        R"("unsuccessful_call_ended_path":"sounds/call_failed.mp3","unsuccessful_call_ended_volume":1.0,)"
        R"("user_message_received_path":"sounds/message.mp3","user_message_received_volume":0.0})");
    EXPECT_EQ(Configuration::fromJson(configuration.toJson()), configuration);
}

TEST(VexoCallingAudioSignalsConfiguration, CopyWithReplacesTheVolumesGivenAndKeepsEverythingElse) {
    const Configuration configuration{.incomingCallPath = "/ring.wav", .conversationStartedVolume = 0.7};
    const Configuration copy =
        configuration.copyWith({.incomingCallVolume = 0.2, .userMessageReceivedVolume = 0.9});
    EXPECT_EQ(copy, (Configuration{.incomingCallPath = "/ring.wav",
                                   .incomingCallVolume = 0.2,
                                   .conversationStartedVolume = 0.7,
                                   .userMessageReceivedVolume = 0.9}));
}

TEST(VexoCallingAudioSignalsConfiguration, NamesThePathAndVolumeOfEachKind) {
    const Configuration configuration{.unsuccessfulCallEndedPath = "/failed.wav",
                                      .unsuccessfulCallEndedVolume = 0.3};
    EXPECT_EQ(configuration.path(VexoCallingAudioSignalKind::unsuccessfulCallEnded), "/failed.wav");
    EXPECT_EQ(configuration.volume(VexoCallingAudioSignalKind::unsuccessfulCallEnded), 0.3);
    EXPECT_EQ(configuration.path(VexoCallingAudioSignalKind::userMessageReceived), "sounds/message.mp3");
}

}  // namespace
}  // namespace vexo
