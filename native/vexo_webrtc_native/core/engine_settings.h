#pragma once

// What the engine takes from its environment. The creation record carries no settings, so these
// variables are read once, when an engine is created; an engine keeps what it read for its life.
//
//   VEXO_WEBRTC_ICE_ADDRESSES     comma-separated host addresses ICE may gather on ("127.0.0.1");
//                                 unset or empty: every interface except loopback
//   VEXO_WEBRTC_TEST_AUDIO        a tone frequency in Hz (20-20000): capture is that tone instead of
//                                 the microphone, and playout goes to a measuring sink, not a speaker
//   VEXO_WEBRTC_TEST_PLAYOUT_DIR  with test audio: each call's decoded audio is appended to
//                                 <dir>/call-<call handle>.s16 (16-bit mono 48 kHz), block by block
//   VEXO_WEBRTC_CAPTURE_DEVICE    the capture device's name; unset: the system's default
//   VEXO_WEBRTC_PLAYOUT_DEVICE    the playout device's name; unset: the system's default
//
//     EngineSettings settings = readEngineSettings(std::getenv);  // throws on a malformed value

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexo_webrtc_native::core {

struct EngineSettings {
    std::vector<std::string> iceAddresses;
    std::optional<double> testToneHz;
    std::string testPlayoutDirectory;
    std::string captureDevice;
    std::string playoutDevice;
    bool testAudio() const { return testToneHz.has_value(); }
};

class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `lookup` answers a variable's value or null, as std::getenv does.
EngineSettings readEngineSettings(const std::function<const char *(const char *)> &lookup);

}  // namespace vexo_webrtc_native::core
