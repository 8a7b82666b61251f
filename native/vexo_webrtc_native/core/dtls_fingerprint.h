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
#include <vector>

namespace vexo_webrtc_native::core {

// An a=fingerprint line: its hash function in lower case and the hex digest as written.
struct Fingerprint {
    std::string algorithm;
    std::string digest;
    bool operator==(const Fingerprint &) const = default;
};
// The fingerprints that speak for the audio section's certificate: the section's own lines, else
// the session level's (RFC 8122 section 5). Lines of other media sections are not the audio's.
std::vector<Fingerprint> descriptionFingerprints(std::string_view sdp);

// The fingerprint of a PEM certificate with `algorithm` ("sha-1", "sha-256", "sha-384", "sha-512"),
// upper-case hex pairs joined by colons; empty for an unknown algorithm or a certificate that does
// not decode.
std::string certificateFingerprint(std::string_view pem, std::string_view algorithm);

// Why the certificate `pem` is not the one the fingerprints name, or empty when it is: of the hash
// functions we support among them, the strongest decides, and the certificate must match one of its
// fingerprints (RFC 8122 section 5: a far end may list several hashes, or several certificates).
std::string certificateFault(std::string_view pem, const std::vector<Fingerprint> &given);

// Why the connected DTLS transport of `webrtc` does not prove the remote description's peer, or
// empty when it does.
std::string remoteCertificateFault(GstElement *webrtc);

}  // namespace vexo_webrtc_native::core
