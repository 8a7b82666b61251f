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

std::string audioDirection(std::string_view sdp) {
    const auto lines = linesOf(sdp);
    const auto section = audioSection(sdp, lines);
    if (!section) return "sendrecv";
    for (std::size_t i = section->first; i < section->second; ++i) {
        const auto text = textOf(sdp, lines[i]);
        if (text.starts_with("a=") && isDirection(text.substr(2))) return std::string(text.substr(2));
    }
    return "sendrecv";
}

std::string withAudioDirection(std::string_view sdp, std::string_view direction) {
    const auto lines = linesOf(sdp);
    const auto section = audioSection(sdp, lines);
    if (!section) return std::string(sdp);
    for (std::size_t i = section->first; i < section->second; ++i) {
        const auto text = textOf(sdp, lines[i]);
        if (text.starts_with("a=") && isDirection(text.substr(2))) {
            std::string out(sdp.substr(0, lines[i].begin + 2));
            out += direction;
            out += sdp.substr(lines[i].end);
            return out;
        }
    }
    // No direction line: one after the m= line says it.
    const Line &m = lines[section->first];
    std::string out(sdp.substr(0, m.next));
    if (m.next == m.end) out += lineBreak(sdp);
    out += "a=";
    out += direction;
    out += lineBreak(sdp);
    out += sdp.substr(m.next);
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

}  // namespace vexo_webrtc_native::core
