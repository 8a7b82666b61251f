#include "native/vexo_webrtc_native/core/sdp_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <vector>

namespace vexo_webrtc_native::core {
namespace {

constexpr std::array<std::string_view, 4> kDirections = {"sendrecv", "sendonly", "recvonly", "inactive"};

struct Line {
    std::size_t begin = 0;  // first byte of the line
    std::size_t end = 0;    // first byte after its text, before the line break
    std::size_t next = 0;   // first byte of the next line
};

std::vector<Line> linesOf(std::string_view sdp) {
    std::vector<Line> lines;
    std::size_t at = 0;
    while (at < sdp.size()) {
        const std::size_t lf = sdp.find('\n', at);
        Line line;
        line.begin = at;
        line.next = lf == std::string_view::npos ? sdp.size() : lf + 1;
        line.end = lf == std::string_view::npos ? sdp.size() : lf;
        if (line.end > line.begin && sdp[line.end - 1] == '\r') --line.end;
        lines.push_back(line);
        at = line.next;
    }
    return lines;
}

std::string_view textOf(std::string_view sdp, const Line &line) {
    return sdp.substr(line.begin, line.end - line.begin);
}

// The lines of the first audio section: [first, last) indices into linesOf().
std::optional<std::pair<std::size_t, std::size_t>> audioSection(std::string_view sdp,
                                                                const std::vector<Line> &lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!textOf(sdp, lines[i]).starts_with("m=audio")) continue;
        std::size_t j = i + 1;
        while (j < lines.size() && !textOf(sdp, lines[j]).starts_with("m=")) ++j;
        return std::pair{i, j};
    }
    return std::nullopt;
}

// The break the text uses, so that an inserted line matches its neighbours.
std::string_view lineBreak(std::string_view sdp) {
    return sdp.find("\r\n") != std::string_view::npos || sdp.find('\n') == std::string_view::npos ? "\r\n"
                                                                                                  : "\n";
}

bool isDirection(std::string_view attribute) {
    for (const auto direction : kDirections)
        if (attribute == direction) return true;
    return false;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// As the SIP side reads it: the audio section's own line, else the session level's (before the first
// media line, RFC 4566), else sendrecv.
std::string audioDirection(std::string_view sdp) {
    bool inAudio = false;
    bool seenMedia = false;
    std::string audio;
    std::string session = "sendrecv";
    for (const Line &line : linesOf(sdp)) {
        const auto text = textOf(sdp, line);
        if (text.starts_with("m=")) {
            inAudio = text.starts_with("m=audio ");
            seenMedia = true;
        } else if (text.starts_with("a=") && isDirection(text.substr(2))) {
            if (inAudio) {
                audio = std::string(text.substr(2));
            } else if (!seenMedia) {
                session = std::string(text.substr(2));
            }
        }
    }
    return audio.empty() ? session : audio;
}

std::string withAudioDirection(std::string_view sdp, std::string_view direction) {
    const auto lines = linesOf(sdp);
    const auto section = audioSection(sdp, lines);
    if (!section) return std::string(sdp);
    // A session-level direction goes: the audio section says its own, and webrtcbin, which reads
    // the section only, must not be told otherwise by a line it ignores.
    std::string out;
    out.reserve(sdp.size() + 16);
    bool written = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto text = textOf(sdp, lines[i]);
        const bool directionLine = text.starts_with("a=") && isDirection(text.substr(2));
        if (directionLine && i < section->first) {
            bool sessionLevel = true;
            for (std::size_t j = 0; j < i; ++j)
                if (textOf(sdp, lines[j]).starts_with("m=")) sessionLevel = false;
            if (sessionLevel) continue;
        }
        if (directionLine && i > section->first && i < section->second) {
            if (written) continue;
            out += "a=";
            out += direction;
            out += sdp.substr(lines[i].end, lines[i].next - lines[i].end);
            written = true;
            continue;
        }
        out += sdp.substr(lines[i].begin, lines[i].next - lines[i].begin);
        if (i == section->first && !written) {
            bool named = false;
            for (std::size_t j = i + 1; j < section->second; ++j) {
                const auto other = textOf(sdp, lines[j]);
                if (other.starts_with("a=") && isDirection(other.substr(2))) named = true;
            }
            if (!named) {
                // No direction line: one after the m= line says it.
                if (lines[i].next == lines[i].end) out += lineBreak(sdp);
                out += "a=";
                out += direction;
                out += lineBreak(sdp);
                written = true;
            }
        }
    }
    return out;
}

std::string answerDirectionFor(std::string_view offered) {
    if (offered == "sendonly") return "recvonly";
    if (offered == "recvonly") return "sendonly";
    if (offered == "inactive") return "inactive";
    return "sendrecv";
}

std::string mirroredDirection(std::string_view answered) {
    return answerDirectionFor(answered);
}

bool directionSends(std::string_view direction) {
    return direction == "sendrecv" || direction == "sendonly";
}

std::string setupRole(std::string_view sdp) {
    for (const Line &line : linesOf(sdp)) {
        const auto text = textOf(sdp, line);
        if (text.starts_with("a=setup:")) return std::string(text.substr(8));
    }
    return {};
}

std::string withSetupRole(std::string_view sdp, std::string_view role) {
    std::string out;
    out.reserve(sdp.size() + 8);
    for (const Line &line : linesOf(sdp)) {
        const auto text = textOf(sdp, line);
        if (text.starts_with("a=setup:")) {
            out += "a=setup:";
            out += role;
            out += sdp.substr(line.end, line.next - line.end);
        } else {
            out += sdp.substr(line.begin, line.next - line.begin);
        }
    }
    return out;
}

std::string roleAgainst(std::string_view answered) {
    return answered == "passive" ? "active" : "passive";
}

int opusPayloadType(std::string_view sdp, int fallback) {
    const auto lines = linesOf(sdp);
    const auto section = audioSection(sdp, lines);
    if (!section) return fallback;
    for (std::size_t i = section->first; i < section->second; ++i) {
        const auto text = textOf(sdp, lines[i]);
        if (!text.starts_with("a=rtpmap:")) continue;
        const auto rest = text.substr(9);
        const auto space = rest.find(' ');
        if (space == std::string_view::npos) continue;
        if (!lower(rest.substr(space + 1)).starts_with("opus/48000")) continue;
        int pt = 0;
        const auto digits = rest.substr(0, space);
        if (digits.empty() || digits.size() > 3) continue;
        for (const char c : digits) {
            if (c < '0' || c > '9') return fallback;
            pt = pt * 10 + (c - '0');
        }
        // Dynamic payload types only: anything else is not an Opus mapping we can send.
        return pt >= 96 && pt <= 127 ? pt : fallback;
    }
    return fallback;
}

bool hasCandidates(std::string_view sdp) {
    for (const Line &line : linesOf(sdp))
        if (textOf(sdp, line).starts_with("a=candidate:")) return true;
    return false;
}

std::string withCandidates(std::string_view sdp, std::string_view candidateLines) {
    if (candidateLines.empty() || hasCandidates(sdp)) return std::string(sdp);
    const auto lines = linesOf(sdp);
    const auto section = audioSection(sdp, lines);
    if (!section) return std::string(sdp);
    const std::size_t at = section->second < lines.size() ? lines[section->second].begin : sdp.size();
    std::string out(sdp.substr(0, at));
    if (!out.empty() && out.back() != '\n') out += lineBreak(sdp);
    out += candidateLines;
    out += sdp.substr(at);
    return out;
}

std::string carriageFault(std::string_view sdp) {
    const auto lines = linesOf(sdp);
    const auto section = audioSection(sdp, lines);
    if (!section) return "The description has no audio section.";
    // m=audio <port> <proto> <formats...>
    const auto m = textOf(sdp, lines[section->first]);
    const auto portStart = m.find(' ');
    const auto portEnd = m.find(' ', portStart + 1);
    if (portEnd == std::string_view::npos) return "The audio section's media line is malformed.";
    const auto port = m.substr(portStart + 1, portEnd - portStart - 1);
    if (port.empty() || port.find_first_not_of('0') == std::string_view::npos)
        return "The audio section is rejected (port 0).";
    const int pt = opusPayloadType(sdp, -1);
    if (pt < 0) return "The audio section offers no Opus.";
    const auto protoEnd = m.find(' ', portEnd + 1);
    const std::string wanted = std::to_string(pt);
    for (auto at = protoEnd; at != std::string_view::npos;) {
        const auto next = m.find(' ', at + 1);
        if (m.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1) ==
            wanted)
            return {};
        at = next;
    }
    return "The audio section's formats do not list Opus.";
}

namespace {

// The description cut at its media lines: [0] the session part, then each media section, every
// piece with its line breaks.
std::vector<std::string_view> piecesOf(std::string_view sdp) {
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    for (const Line &line : linesOf(sdp)) {
        if (!textOf(sdp, line).starts_with("m=")) continue;
        pieces.push_back(sdp.substr(from, line.begin - from));
        from = line.begin;
    }
    pieces.push_back(sdp.substr(from));
    return pieces;
}

std::string_view midOf(std::string_view section) {
    for (const Line &line : linesOf(section)) {
        const auto text = textOf(section, line);
        if (text.starts_with("a=mid:")) return text.substr(6);
    }
    return {};
}

std::vector<std::string_view> fieldsOf(std::string_view text) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0; at <= text.size();) {
        const auto space = text.find(' ', at);
        const auto end = space == std::string_view::npos ? text.size() : space;
        if (end > at) fields.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

// The mids of the session's BUNDLE groups, each group in its order.
std::vector<std::vector<std::string_view>> bundleGroups(std::string_view session) {
    std::vector<std::vector<std::string_view>> groups;
    for (const Line &line : linesOf(session)) {
        const auto text = textOf(session, line);
        if (!text.starts_with("a=group:BUNDLE")) continue;
        auto fields = fieldsOf(text.substr(14));
        if (!fields.empty()) groups.push_back(std::move(fields));
    }
    return groups;
}

// Lines of a section that say how its stream goes rather than what it carries: what a bundled
// section of ours shares with the audio section.
bool isTransportLine(std::string_view text) {
    for (const std::string_view key :
         {"c=", "a=ice-ufrag:", "a=ice-pwd:", "a=ice-options:", "a=fingerprint:", "a=setup:", "a=candidate:",
          "a=end-of-candidates", "a=rtcp-mux", "a=rtcp:"}) {
        if (text.starts_with(key)) return true;
    }
    return false;
}

// A section as the answer or a later offer has it when it is not carried. Rejected: port 0 (its
// formats are ignored, but one must be there), a connection line of its own, and its mid. Bundled:
// its first format (with that format's lines) or its data channel's lines, inactive; the
// transport's lines are the audio section's, added when it is written.
MediaLayout::Section otherSection(std::string_view section, bool bundled, std::string_view lineBreakText) {
    const auto lines = linesOf(section);
    const auto fields = fieldsOf(textOf(section, lines.front()).substr(2));
    const std::string_view media = fields.empty() ? std::string_view("audio") : fields[0];
    const std::string_view proto = fields.size() > 2 ? fields[2] : std::string_view("RTP/AVP");
    const bool rtp = proto.find("RTP/") != std::string_view::npos;
    MediaLayout::Section out;
    out.bundled = bundled;
    out.mid = std::string(midOf(section));
    std::string &text = out.text;
    text = "m=";
    text += media;
    text += bundled ? " 9 " : " 0 ";
    text += proto;
    const std::size_t formats = bundled && rtp ? std::min<std::size_t>(fields.size(), 4) : fields.size();
    for (std::size_t i = 3; i < formats; ++i) {
        text += ' ';
        text += fields[i];
    }
    if (fields.size() <= 3) text += " 0";
    text += lineBreakText;
    if (!bundled) {
        text += "c=IN IP4 0.0.0.0";
        text += lineBreakText;
    } else {
        const std::string format = fields.size() > 3 ? std::string(fields[3]) : std::string();
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const auto line = textOf(section, lines[i]);
            const bool formatLine =
                rtp && !format.empty() &&
                (line.starts_with("a=rtpmap:" + format + " ") || line.starts_with("a=fmtp:" + format + " "));
            const bool channelLine =
                !rtp && (line.starts_with("a=sctp-port:") || line.starts_with("a=max-message-size:"));
            if (formatLine || channelLine) {
                text += line;
                text += lineBreakText;
            }
        }
        if (rtp) {
            text += "a=inactive";
            text += lineBreakText;
        }
    }
    if (!out.mid.empty()) {
        text += "a=mid:";
        text += out.mid;
        text += lineBreakText;
    }
    return out;
}

std::optional<std::size_t> carriedIndex(const std::vector<std::string_view> &pieces) {
    for (std::size_t i = 1; i < pieces.size(); ++i)
        if (pieces[i].starts_with("m=audio")) return i - 1;
    return std::nullopt;
}

}  // namespace

MediaLayout mediaLayout(std::string_view sdp) {
    const auto pieces = piecesOf(sdp);
    const auto carried = carriedIndex(pieces);
    const std::string_view audioMid = carried ? midOf(pieces[*carried + 1]) : std::string_view();
    // The first mid of the group that holds the audio carries the transport the audio shares.
    std::string_view tag;
    for (const auto &group : bundleGroups(pieces.front())) {
        if (!audioMid.empty() && std::find(group.begin(), group.end(), audioMid) != group.end())
            tag = group.front();
    }
    MediaLayout layout;
    layout.audioAt = carried.value_or(pieces.size() - 1);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (carried && i - 1 == *carried) continue;
        const auto mid = midOf(pieces[i]);
        const bool bundled = !tag.empty() && mid == tag && tag != audioMid;
        layout.others.push_back(otherSection(pieces[i], bundled, lineBreak(sdp)));
    }
    return layout;
}

std::string carriedAudioOnly(std::string_view sdp) {
    const auto pieces = piecesOf(sdp);
    const auto carried = carriedIndex(pieces);
    const std::string_view mid = carried ? midOf(pieces[*carried + 1]) : std::string_view();
    std::string out;
    out.reserve(sdp.size());
    const std::string_view session = pieces.front();
    for (const Line &line : linesOf(session)) {
        const auto text = textOf(session, line);
        if (!text.starts_with("a=group:")) {
            out += session.substr(line.begin, line.next - line.begin);
            continue;
        }
        // a=group:<semantics> <mid> ...: only the carried section's mid stays.
        const auto space = text.find(' ');
        if (space == std::string_view::npos || mid.empty()) continue;
        const auto mids = fieldsOf(text.substr(space + 1));
        if (std::find(mids.begin(), mids.end(), mid) == mids.end()) continue;
        out += text.substr(0, space + 1);
        out += mid;
        out += session.substr(line.end, line.next - line.end);
    }
    if (!carried) return out;
    const std::string_view audio = pieces[*carried + 1];
    out += audio;
    // A bundled section may leave the transport's lines to the group's first (RFC 8843 section 8):
    // the audio section takes those it lacks from there.
    std::string_view tag;
    for (const auto &group : bundleGroups(session))
        if (std::find(group.begin(), group.end(), mid) != group.end()) tag = group.front();
    if (tag.empty() || tag == mid) return out;
    std::string_view tagged;
    for (std::size_t i = 1; i < pieces.size(); ++i)
        if (midOf(pieces[i]) == tag) tagged = pieces[i];
    if (tagged.empty()) return out;
    const std::string_view breakText = lineBreak(sdp);
    if (!out.empty() && out.back() != '\n') out += breakText;
    for (const std::string_view key : {"a=ice-ufrag:", "a=ice-pwd:", "a=ice-options:", "a=fingerprint:",
                                       "a=setup:", "a=candidate:", "a=end-of-candidates", "a=rtcp-mux"}) {
        bool own = false;
        for (const Line &line : linesOf(audio))
            if (textOf(audio, line).starts_with(key)) own = true;
        if (own) continue;
        for (const Line &line : linesOf(tagged)) {
            const auto text = textOf(tagged, line);
            if (!text.starts_with(key) || (key == "a=rtcp-mux" && text != key)) continue;
            out += text;
            out += breakText;
        }
    }
    return out;
}

std::string withRejectedSections(std::string_view audioOnly, const MediaLayout &layout) {
    if (layout.others.empty()) return std::string(audioOnly);
    const auto pieces = piecesOf(audioOnly);
    const std::string_view breakText = lineBreak(audioOnly);
    const std::string_view audio = pieces.size() > 1 ? pieces[1] : std::string_view();
    const std::string_view audioMid = midOf(audio);
    // The audio section's port and transport lines, for a bundled section.
    std::string port = "9";
    std::string transport;
    if (!audio.empty()) {
        const auto lines = linesOf(audio);
        const auto fields = fieldsOf(textOf(audio, lines.front()).substr(2));
        if (fields.size() > 1) port = std::string(fields[1]);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const auto text = textOf(audio, lines[i]);
            if (!isTransportLine(text)) continue;
            transport += text;
            transport += breakText;
        }
    }
    const MediaLayout::Section *bundled = nullptr;
    for (const auto &other : layout.others)
        if (other.bundled) bundled = &other;

    std::string out;
    out.reserve(audioOnly.size() + 512);
    const std::string_view session = pieces.front();
    for (const Line &line : linesOf(session)) {
        const auto text = textOf(session, line);
        if (bundled != nullptr && !audioMid.empty() && text.starts_with("a=group:BUNDLE")) {
            // The bundled section is the group's first again, before the audio.
            const auto mids = fieldsOf(text.substr(14));
            if (std::find(mids.begin(), mids.end(), audioMid) != mids.end()) {
                out += "a=group:BUNDLE ";
                out += bundled->mid;
                for (const auto mid : mids) {
                    out += ' ';
                    out += mid;
                }
                out += breakText;
                continue;
            }
        }
        out += session.substr(line.begin, line.next - line.begin);
    }
    if (!out.empty() && out.back() != '\n') out += breakText;
    std::size_t next = 0;
    for (std::size_t at = 0; next < layout.others.size() || at <= layout.audioAt; ++at) {
        if (at == layout.audioAt) {
            for (std::size_t i = 1; i < pieces.size(); ++i) {
                out += pieces[i];
                if (!out.empty() && out.back() != '\n') out += breakText;
            }
            continue;
        }
        if (next >= layout.others.size()) continue;
        const MediaLayout::Section &other = layout.others[next++];
        if (!other.bundled) {
            out += other.text;
            continue;
        }
        // m=<media> 9 ...: our port, then our transport's lines.
        const auto firstBreak = other.text.find('\n') + 1;
        const auto mediaLine = std::string_view(other.text).substr(0, firstBreak);
        const auto portAt = mediaLine.find(' ') + 1;
        out += mediaLine.substr(0, portAt);
        out += port;
        out += mediaLine.substr(mediaLine.find(' ', portAt));
        out += transport;
        out += std::string_view(other.text).substr(firstBreak);
    }
    return out;
}

std::string withOrigin(std::string_view sdp, std::uint64_t sessionId, std::uint64_t version) {
    std::string out;
    out.reserve(sdp.size() + 16);
    bool done = false;
    for (const Line &line : linesOf(sdp)) {
        const auto text = textOf(sdp, line);
        if (!done && text.starts_with("o=")) {
            // o=<username> <sess-id> <sess-version> <nettype> <addrtype> <address>
            const auto user = text.find(' ');
            const auto id = user == std::string_view::npos ? user : text.find(' ', user + 1);
            const auto rest = id == std::string_view::npos ? id : text.find(' ', id + 1);
            if (rest != std::string_view::npos) {
                out += text.substr(0, user + 1);
                out += std::to_string(sessionId);
                out += ' ';
                out += std::to_string(version);
                out += text.substr(rest);
                out += sdp.substr(line.end, line.next - line.end);
                done = true;
                continue;
            }
        }
        out += sdp.substr(line.begin, line.next - line.begin);
    }
    return out;
}

std::string withoutTrickle(std::string_view sdp) {
    std::string out;
    out.reserve(sdp.size());
    for (const Line &line : linesOf(sdp)) {
        const auto text = textOf(sdp, line);
        if (text.starts_with("a=ice-options:")) {
            std::string kept;
            std::string_view options = text.substr(14);
            while (!options.empty()) {
                const auto space = options.find(' ');
                const auto option = options.substr(0, space);
                if (!option.empty() && option != "trickle") {
                    if (!kept.empty()) kept += ' ';
                    kept += option;
                }
                if (space == std::string_view::npos) break;
                options.remove_prefix(space + 1);
            }
            if (kept.empty()) continue;
            out += "a=ice-options:" + kept;
            out += sdp.substr(line.end, line.next - line.end);
            continue;
        }
        out += sdp.substr(line.begin, line.next - line.begin);
    }
    return out;
}

}  // namespace vexo_webrtc_native::core
