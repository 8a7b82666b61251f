#include "native/vexo_webrtc_native/core/engine_settings.h"

#include <cstdlib>

namespace vexo_webrtc_native::core {
namespace {

std::string trimmed(const std::string &text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// An address is digits, hex letters, dots and colons only: it goes to libnice as it is, and
// anything else is a mistake in the environment, not an address.
bool looksLikeAddress(const std::string &text) {
    if (text.empty() || text.size() > 45) return false;
    for (const char c : text) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
                        c == '.' || c == ':';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

EngineSettings readEngineSettings(const std::function<const char *(const char *)> &lookup) {
    EngineSettings settings;
    const auto value = [&](const char *name) -> std::string {
        const char *text = lookup(name);
        return text == nullptr ? std::string() : trimmed(text);
    };

    const std::string addresses = value("VEXO_WEBRTC_ICE_ADDRESSES");
    std::size_t at = 0;
    while (at <= addresses.size() && !addresses.empty()) {
        const std::size_t comma = addresses.find(',', at);
        const std::string address =
            trimmed(addresses.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (!looksLikeAddress(address)) {
            throw SettingsError("VEXO_WEBRTC_ICE_ADDRESSES holds a malformed address.");
        }
        settings.iceAddresses.push_back(address);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }

    const std::string tone = value("VEXO_WEBRTC_TEST_AUDIO");
    if (!tone.empty()) {
        char *end = nullptr;
        const double hz = std::strtod(tone.c_str(), &end);
        if (end == nullptr || *end != '\0' || !(hz >= 20 && hz <= 20000)) {
            throw SettingsError("VEXO_WEBRTC_TEST_AUDIO must be a tone frequency of 20-20000 Hz.");
        }
        settings.testToneHz = hz;
        settings.testPlayoutDirectory = value("VEXO_WEBRTC_TEST_PLAYOUT_DIR");
    }
    settings.captureDevice = value("VEXO_WEBRTC_CAPTURE_DEVICE");
    settings.playoutDevice = value("VEXO_WEBRTC_PLAYOUT_DEVICE");
    return settings;
}

}  // namespace vexo_webrtc_native::core
