#pragma once

// Edits of SDP text that the engine makes around webrtcbin: the audio section's direction, the DTLS
// role, the Opus payload type, and the candidate lines. webrtcbin cannot renegotiate a direction,
// copies its DTLS role from the last description it generated, and writes candidates only while it
// gathers, so the engine keeps these three itself and writes them into every text it installs or
// returns. Lines end in CRLF as webrtcbin writes them; a bare LF is read too.
//
//     std::string answer = withAudioDirection(text, answerDirectionFor(audioDirection(offer)));

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexo_webrtc_native::core {

// "sendrecv", "sendonly", "recvonly" or "inactive": the audio section's, else the session level's,
// else sendrecv. Writing one puts it into the audio section and drops a session-level one.
std::string audioDirection(std::string_view sdp);
std::string withAudioDirection(std::string_view sdp, std::string_view direction);

// The RFC 3264 answer to an offered direction, and what the offerer then does.
std::string answerDirectionFor(std::string_view offered);
std::string mirroredDirection(std::string_view answered);
bool directionSends(std::string_view direction);

// "actpass", "active", "passive", or empty when there is no a=setup line.
std::string setupRole(std::string_view sdp);
std::string withSetupRole(std::string_view sdp, std::string_view role);
// The role this side takes once the peer has answered with `answered`.
std::string roleAgainst(std::string_view answered);

// The payload type of Opus in the audio section, or `fallback` when there is none.
int opusPayloadType(std::string_view sdp, int fallback = 111);

// Why the description cannot carry a call of ours, or empty when it can: it needs an audio section
// that is not rejected (port 0) and lists Opus among its formats.
std::string carriageFault(std::string_view sdp);

// The engine carries one stream: the first audio section. Every other media section of a far end's
// offer (video, a data channel, a second audio) is answered rejected (RFC 3264 section 6) and stays
// in its place, rejected, in every later offer and answer (section 8); webrtcbin sees none of them,
// or it would accept them and hand their streams to us. One exception: the section that carries the
// BUNDLE transport our audio shares (the first of the group, RFC 8843 section 7.3.3) cannot be
// rejected without taking the audio with it, and browsers refuse an answer that does; it stays in
// the group, inactive, on our transport, and nothing flows on it.
struct MediaLayout {
    struct Section {
        // As we write it: the media line and the section's own lines, without the transport.
        std::string text;
        // The group's first, kept on our transport (its media line's port is then ours).
        bool bundled = false;
        std::string mid;
        bool operator==(const Section &) const = default;
    };
    // Where the carried audio section stands among the media sections.
    std::size_t audioAt = 0;
    // The other sections in their order.
    std::vector<Section> others;
    bool operator==(const MediaLayout &) const = default;
};
MediaLayout mediaLayout(std::string_view sdp);
// The session part and the carried audio section alone; the session's groups name only its mid.
std::string carriedAudioOnly(std::string_view sdp);
// A description of the carried audio section alone with the layout's other sections put back in
// their places: rejected, or the bundled one on the audio section's transport and first in its group.
std::string withRejectedSections(std::string_view audioOnly, const MediaLayout &layout);

// The origin line made ours (RFC 3264 section 5): webrtcbin's answer copies the offerer's.
std::string withOrigin(std::string_view sdp, std::uint64_t sessionId, std::uint64_t version);
// Every candidate is in our descriptions, so we do not trickle and do not say we do.
std::string withoutTrickle(std::string_view sdp);

bool hasCandidates(std::string_view sdp);
// Appends `lines` (each "a=candidate:...\r\n") at the end of the audio section when it has none.
std::string withCandidates(std::string_view sdp, std::string_view lines);

}  // namespace vexo_webrtc_native::core
