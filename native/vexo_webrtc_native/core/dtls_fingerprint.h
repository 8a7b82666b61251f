#pragma once

// The far end's DTLS certificate checked against the fingerprint of the remote description
// (RFC 5763 section 5). webrtcbin completes DTLS with any certificate and never compares it with the
// a=fingerprint it was given, so without this check DTLS-SRTP authenticates nobody: a peer with
// a corrupted (or another's) fingerprint still connects and hears the call.
//
//     if (auto fault = remoteCertificateFault(webrtc); !fault.empty()) { /* fail the peer */ }

#include <gst/gst.h>

#include <string>
#include <string_view>

namespace vexo_webrtc_native::core {

// The a=fingerprint of a description (the audio section's, else the session's): algorithm in
// lower case and the hex digest as written, or empty strings.
struct Fingerprint {
    std::string algorithm;
    std::string digest;
};
Fingerprint descriptionFingerprint(std::string_view sdp);

// The fingerprint of a PEM certificate with `algorithm` ("sha-1", "sha-256", "sha-384", "sha-512"),
// upper-case hex pairs joined by colons; empty for an unknown algorithm or a certificate that does
// not decode.
std::string certificateFingerprint(std::string_view pem, std::string_view algorithm);

// Why the connected DTLS transport of `webrtc` does not prove the remote description's peer, or
// empty when it does.
std::string remoteCertificateFault(GstElement *webrtc);

}  // namespace vexo_webrtc_native::core
