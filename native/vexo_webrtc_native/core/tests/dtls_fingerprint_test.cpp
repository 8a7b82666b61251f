#include "native/vexo_webrtc_native/core/dtls_fingerprint.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

using namespace vexo_webrtc_native::core;

// A far end's self-signed certificate, and its fingerprints as openssl prints them.
constexpr const char *kPem =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBezCCASGgAwIBAgIUdzXJWp3WE+qvthDluCNsj9bEenYwCgYIKoZIzj0EAwIw\n"
    "EjEQMA4GA1UEAwwHZmFyIGVuZDAgFw0yNjEyMjkwMzMwMTJaGA8yMTI2MTIwNTAz\n"
    "MzAxMlowEjEQMA4GA1UEAwwHZmFyIGVuZDBZMBMGByqGSM49AgEGCCqGSM49AwEH\n"
    "A0IABECVlRcGnYREF5qszeocOqDnsjB5AQKnC82edYNE5vkpDb6OzGjPjXFSGxpP\n"
    "yXPeCgKXwSDuq6XSSfk5YVeERTOjUzBRMB0GA1UdDgQWBBTPkVb/DNRbIbfW2LvX\n"
    "wR0H/FE7CzAfBgNVHSMEGDAWgBTPkVb/DNRbIbfW2LvXwR0H/FE7CzAPBgNVHRMB\n"
    "Af8EBTADAQH/MAoGCCqGSM49BAMCA0gAMEUCIQDgrw8vTark8v+9kF82RFNHec6Y\n"
    "NviS0xWbXa6NxQDgIAIgWnpQGDBagtEN+x4w9YBDcJX6vN+Ofw4oZ2VS3zUurXU=\n"
    "-----END CERTIFICATE-----\n";
const std::string kSha1 = "CD:D8:07:B4:B3:F5:02:5E:8A:22:DB:E9:77:DE:34:0C:3C:C6:0E:EC";
const std::string kSha224 =
    "22:C7:5F:20:A2:5B:1E:AE:60:82:92:B9:21:4E:59:FC:66:1A:EA:F7:73:B1:A4:16:4D:06:9A:75";
const std::string kSha256 =
    "5F:D3:2C:4C:90:35:33:33:AD:1B:23:C7:F5:84:D2:7C:FC:1B:23:3B:66:98:A3:5C:E8:1C:07:58:E0:74:FE:34";
const std::string kSha384 =
    "EB:6D:C6:EA:31:CB:6B:C4:53:46:07:2B:87:05:38:2B:24:99:BF:6C:CC:C9:6A:F0:26:90:78:2C:E0:2C:0A:33:1C:7A:"
    "F9:2B:A5:DB:D3:FF:80:E9:5F:A0:BD:4A:B0:7A";
const std::string kSha512 =
    "F5:1A:2D:26:C5:4C:C4:5E:9E:0E:73:65:0A:8A:AE:16:B0:27:03:8B:83:14:3B:AB:ED:AD:69:5E:B5:FA:05:67:6C:31:"
    "CC:0E:E3:BC:FE:29:60:17:50:F8:74:19:4B:E4:F7:E3:06:AD:1F:6D:CB:E2:C2:B7:30:14:95:97:AA:81";

// The same length, another certificate.
std::string other(std::string digest) {
    digest[0] = digest[0] == 'A' ? 'B' : 'A';
    return digest;
}

std::string lowerCase(std::string text) {
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string line(const std::string &algorithm, const std::string &digest) {
    return "a=fingerprint:" + algorithm + " " + digest + "\r\n";
}

// A description with `session` lines before its media, and `audio` lines in its audio section.
std::string description(const std::string &session, const std::string &audio,
                        const std::string &before = {}) {
    return "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n" + session + before +
           "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:0\r\n" + audio + "a=rtpmap:111 opus/48000/2\r\n";
}

TEST(DtlsFingerprint, TheCertificatesFingerprintIsTheOneOpensslPrints) {
    EXPECT_EQ(certificateFingerprint(kPem, "sha-1"), kSha1);
    EXPECT_EQ(certificateFingerprint(kPem, "SHA-256"), kSha256);
    EXPECT_EQ(certificateFingerprint(kPem, "sha-384"), kSha384);
    EXPECT_EQ(certificateFingerprint(kPem, "sha-512"), kSha512);
    EXPECT_EQ(certificateFingerprint(kPem, "sha-224"), "");
    EXPECT_EQ(certificateFingerprint("not a certificate", "sha-256"), "");
}

// Of the hash functions we support among the lines given, the strongest decides, whatever their
// order and spelling; the certificate must match one of its lines (RFC 8122 section 5).
TEST(DtlsFingerprint, TheStrongestSupportedHashAmongTheLinesDecides) {
    struct Case {
        const char *name;
        std::string sdp;
        bool proven;
    };
    const Case cases[] = {
        {"sha-256", description("", line("sha-256", kSha256)), true},
        {"sha-1", description("", line("sha-1", kSha1)), true},
        {"sha-384", description("", line("sha-384", kSha384)), true},
        {"sha-512", description("", line("sha-512", kSha512)), true},
        {"upper-case name, lower-case digest", description("", line("SHA-256", lowerCase(kSha256))), true},
        {"mixed-case name", description("", line("Sha-512", kSha512)), true},
        {"a wrong sha-256", description("", line("sha-256", other(kSha256))), false},
        {"sha-224 alone is not supported", description("", line("sha-224", kSha224)), false},
        {"an unknown hash alone", description("", line("md5", "00:11")), false},
        {"sha-224 before the right sha-256",
         description("", line("sha-224", kSha224) + line("sha-256", kSha256)), true},
        {"a wrong sha-1 before the right sha-256",
         description("", line("sha-1", other(kSha1)) + line("sha-256", kSha256)), true},
        {"the right sha-1 beside a wrong sha-256",
         description("", line("sha-1", kSha1) + line("sha-256", other(kSha256))), false},
        {"a wrong sha-256 beside the right SHA-512",
         description("", line("sha-256", other(kSha256)) + line("SHA-512", kSha512)), true},
        {"the right sha-384 beside a wrong sha-512",
         description("", line("sha-384", kSha384) + line("sha-512", other(kSha512))), false},
        {"two certificates, ours the second",
         description("", line("sha-256", other(kSha256)) + line("sha-256", kSha256)), true},
        {"session level only", description(line("sha-256", kSha256), ""), true},
        {"session level, strongest of several",
         description(line("sha-1", other(kSha1)) + line("sha-256", kSha256), ""), true},
        {"the audio section's own lines win over the session's",
         description(line("sha-256", other(kSha256)), line("sha-256", kSha256)), true},
        {"a wrong audio line is not mended by the session's",
         description(line("sha-256", kSha256), line("sha-256", other(kSha256))), false},
        {"another section's lines are not the audio's",
         description("", "", "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n" + line("sha-256", kSha256)), false},
        {"no fingerprint", description("", ""), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fault = certificateFault(kPem, descriptionFingerprints(c.sdp));
        EXPECT_EQ(fault.empty(), c.proven) << fault;
    }
}

TEST(DtlsFingerprint, AFaultSaysWhy) {
    EXPECT_EQ(certificateFault(kPem, {}), "The remote description has no DTLS fingerprint.");
    EXPECT_EQ(certificateFault(kPem, {{"sha-224", kSha224}, {"md5", "00"}}),
              "The remote description's fingerprint algorithms are not supported: sha-224, md5");
    EXPECT_EQ(certificateFault(kPem, {{"sha-256", other(kSha256)}}),
              "The far end's DTLS certificate does not match the remote description's fingerprint.");
}

}  // namespace
