#include "native/vexo_webrtc_native/core/sdp_text.h"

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
