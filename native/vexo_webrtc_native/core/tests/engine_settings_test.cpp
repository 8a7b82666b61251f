#include "native/vexo_webrtc_native/core/engine_settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace vexo_webrtc_native::core;

EngineSettings read(std::map<std::string, std::string> environment) {
    return readEngineSettings([environment](const char *name) -> const char * {
        const auto it = environment.find(name);
        return it == environment.end() ? nullptr : it->second.c_str();
    });
}

TEST(EngineSettings, NothingSetMeansDevicesAndEveryInterface) {
    const EngineSettings settings = read({});
    EXPECT_TRUE(settings.iceAddresses.empty());
    EXPECT_FALSE(settings.testAudio());
    EXPECT_EQ(settings.captureDevice, "");
}

TEST(EngineSettings, AddressesToneAndDevicesAreRead) {
    const EngineSettings settings = read({{"VEXO_WEBRTC_ICE_ADDRESSES", " 127.0.0.1, ::1 "},
                                          {"VEXO_WEBRTC_TEST_AUDIO", "600"},
                                          {"VEXO_WEBRTC_TEST_PLAYOUT_DIR", "/tmp/x"},
                                          {"VEXO_WEBRTC_CAPTURE_DEVICE", "mic_a.monitor"},
                                          {"VEXO_WEBRTC_PLAYOUT_DEVICE", "spk_a"}});
    EXPECT_EQ(settings.iceAddresses, (std::vector<std::string>{"127.0.0.1", "::1"}));
    ASSERT_TRUE(settings.testAudio());
    EXPECT_EQ(*settings.testToneHz, 600);
    EXPECT_EQ(settings.testPlayoutDirectory, "/tmp/x");
    EXPECT_EQ(settings.captureDevice, "mic_a.monitor");
    EXPECT_EQ(settings.playoutDevice, "spk_a");
}

TEST(EngineSettings, MalformedValuesRefuseTheEngine) {
    for (const auto &[name, value] : std::initializer_list<std::pair<const char *, const char *>>{
             {"VEXO_WEBRTC_ICE_ADDRESSES", "127.0.0.1,"},
             {"VEXO_WEBRTC_ICE_ADDRESSES", "localhost"},
             {"VEXO_WEBRTC_ICE_ADDRESSES", "127.0.0.1;rm"},
             {"VEXO_WEBRTC_TEST_AUDIO", "loud"},
             {"VEXO_WEBRTC_TEST_AUDIO", "19"},
             {"VEXO_WEBRTC_TEST_AUDIO", "1000Hz"}}) {
        SCOPED_TRACE(std::string(name) + "=" + value);
        EXPECT_THROW(read({{name, value}}), SettingsError);
    }
}

}  // namespace
