#include "native/vexo_webrtc_native/core/dtls_fingerprint.h"

#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace vexo_webrtc_native::core {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::optional<GChecksumType> checksumFor(std::string_view algorithm) {
    const std::string name = lower(algorithm);
    if (name == "sha-1") return G_CHECKSUM_SHA1;
    if (name == "sha-256") return G_CHECKSUM_SHA256;
    if (name == "sha-384") return G_CHECKSUM_SHA384;
    if (name == "sha-512") return G_CHECKSUM_SHA512;
    return std::nullopt;
}

// How strong a hash function we support is; 0 for one we do not (sha-224, md5, anything else).
int strength(std::string_view algorithm) {
    const std::string name = lower(algorithm);
    if (name == "sha-512") return 4;
    if (name == "sha-384") return 3;
    if (name == "sha-256") return 2;
    if (name == "sha-1") return 1;
    return 0;
}

// A property of `object` that the running GStreamer may not have: null instead of a warning.
template <class T>
T *objectProperty(gpointer object, const char *name) {
    if (object == nullptr || g_object_class_find_property(G_OBJECT_GET_CLASS(object), name) == nullptr)
        return nullptr;
    T *value = nullptr;
    g_object_get(object, name, &value, nullptr);
    return value;
}

std::string remoteDescriptionText(GstElement *webrtc) {
    GstWebRTCSessionDescription *description = nullptr;
    g_object_get(webrtc, "remote-description", &description, nullptr);
    if (description == nullptr) return {};
    gchar *text = description->sdp != nullptr ? gst_sdp_message_as_text(description->sdp) : nullptr;
    std::string out = text != nullptr ? text : "";
    g_free(text);
    gst_webrtc_session_description_free(description);
    return out;
}

// The PEM of the far end's certificate on the (bundled) DTLS transport, or empty.
std::string remoteCertificatePem(GstElement *webrtc) {
    GstWebRTCRTPTransceiver *transceiver = nullptr;
    g_signal_emit_by_name(webrtc, "get-transceiver", 0, &transceiver);
    if (transceiver == nullptr) return {};
    std::string pem;
    if (auto *receiver = objectProperty<GstWebRTCRTPReceiver>(transceiver, "receiver")) {
        if (auto *dtls = objectProperty<GstWebRTCDTLSTransport>(receiver, "transport")) {
            if (gchar *text = objectProperty<gchar>(dtls, "remote-certificate")) {
                pem = text;
                g_free(text);
            }
            gst_object_unref(dtls);
        }
        gst_object_unref(receiver);
    }
    gst_object_unref(transceiver);
    return pem;
}

}  // namespace

std::vector<Fingerprint> descriptionFingerprints(std::string_view sdp) {
    std::vector<Fingerprint> session;
    std::vector<Fingerprint> audio;
    enum class Where { session, audio, other } where = Where::session;
    bool audioSeen = false;
    std::size_t at = 0;
    while (at < sdp.size()) {
        std::size_t end = sdp.find('\n', at);
        if (end == std::string_view::npos) end = sdp.size();
        std::string_view line = sdp.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        at = end + 1;
        if (line.starts_with("m=")) {
            // The first audio section is the one the call carries.
            const bool carried = line.starts_with("m=audio ") && !audioSeen;
            audioSeen = audioSeen || carried;
            where = carried ? Where::audio : Where::other;
            continue;
        }
        if (where == Where::other || !line.starts_with("a=fingerprint:")) continue;
        std::string_view value = line.substr(14);
        while (value.starts_with(' ')) value.remove_prefix(1);
        const auto space = value.find(' ');
        if (space == 0 || space == std::string_view::npos) continue;
        std::string_view digest = value.substr(space + 1);
        while (digest.starts_with(' ')) digest.remove_prefix(1);
        while (digest.ends_with(' ')) digest.remove_suffix(1);
        if (digest.empty()) continue;
        Fingerprint found{lower(value.substr(0, space)), std::string(digest)};
        (where == Where::audio ? audio : session).push_back(std::move(found));
    }
    return audio.empty() ? session : audio;
}

std::string certificateFingerprint(std::string_view pem, std::string_view algorithm) {
    const auto type = checksumFor(algorithm);
    if (!type) return {};
    const std::string_view begin = "-----BEGIN CERTIFICATE-----";
    const auto from = pem.find(begin);
    const auto to = pem.find("-----END CERTIFICATE-----");
    if (from == std::string_view::npos || to == std::string_view::npos || to < from) return {};
    const std::string body(pem.substr(from + begin.size(), to - from - begin.size()));
    gsize size = 0;
    guchar *der = g_base64_decode(body.c_str(), &size);
    if (der == nullptr || size == 0) {
        g_free(der);
        return {};
    }
    GChecksum *checksum = g_checksum_new(*type);
    g_checksum_update(checksum, der, size);
    g_free(der);
    const std::string hex = g_checksum_get_string(checksum);
    g_checksum_free(checksum);
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        if (!out.empty()) out += ':';
        out += upper(hex.substr(i, 2));
    }
    return out;
}

std::string certificateFault(std::string_view pem, const std::vector<Fingerprint> &given) {
    if (given.empty()) return "The remote description has no DTLS fingerprint.";
    int strongest = 0;
    for (const Fingerprint &f : given) strongest = std::max(strongest, strength(f.algorithm));
    if (strongest == 0) {
        std::string named;
        for (const Fingerprint &f : given) named += (named.empty() ? "" : ", ") + f.algorithm;
        return "The remote description's fingerprint algorithms are not supported: " + named;
    }
    for (const Fingerprint &f : given) {
        if (strength(f.algorithm) != strongest) continue;
        const std::string actual = certificateFingerprint(pem, f.algorithm);
        if (!actual.empty() && actual == upper(f.digest)) return {};
    }
    return "The far end's DTLS certificate does not match the remote description's fingerprint.";
}

std::string remoteCertificateFault(GstElement *webrtc) {
    const std::vector<Fingerprint> expected = descriptionFingerprints(remoteDescriptionText(webrtc));
    if (expected.empty()) return "The remote description has no DTLS fingerprint.";
    const std::string pem = remoteCertificatePem(webrtc);
    if (pem.empty()) return "The DTLS transport has no remote certificate.";
    return certificateFault(pem, expected);
}

}  // namespace vexo_webrtc_native::core
