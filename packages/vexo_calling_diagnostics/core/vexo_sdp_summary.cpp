#include "vexo_calling_diagnostics/core/vexo_sdp_summary.h"

#include <array>
#include <utility>

#include "platform/text/text.h"

namespace vexo {
namespace {

// Splits at runs of white space, dropping empty items.
QStringList splitAtWhiteSpace(const QString &line) {
    QStringList items;
    QString item;
    for (const QChar c : line) {
        if (text::isWhiteSpace(c.unicode())) {
            if (!item.isEmpty()) items.append(std::exchange(item, {}));
        } else {
            item.append(c);
        }
    }
    if (!item.isEmpty()) items.append(item);
    return items;
}

}  // namespace

std::optional<VexoSdpSummary> summarizeSdp(const QString &startLine, const QString &messageText) {
    QString folded = messageText;
    folded.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    QString head = folded;
    QString body;
    if (const auto blank = folded.indexOf(QStringLiteral("\n\n")); blank >= 0) {
        head = folded.left(blank);
        body = text::trim(folded.mid(blank + 2));
    }
    const bool bodyIsSdp = body.startsWith(QStringLiteral("v=0"));
    if (!bodyIsSdp && !text::toLowerCase(head).contains(QStringLiteral("content-type: application/sdp"))) {
        return std::nullopt;
    }
    const QString sdp = bodyIsSdp ? body : folded;
    if (!sdp.startsWith(QStringLiteral("m=audio ")) && !sdp.contains(QStringLiteral("\nm=audio "))) {
        return std::nullopt;
    }

    QStringList lines;
    for (const auto &raw : sdp.split(QLatin1Char('\n'))) {
        if (auto line = text::trim(raw); !line.isEmpty()) lines.append(std::move(line));
    }

    VexoSdpSummary summary;
    summary.kind = startLine.startsWith(QStringLiteral("SIP/2.0")) ? VexoSdpKind::answer : VexoSdpKind::offer;

    // A fixed preference, not the order of the lines: a session-level sendonly loses to a
    // media-level sendrecv.
    constexpr std::array preference{VexoSdpDirection::sendrecv, VexoSdpDirection::sendonly,
                                    VexoSdpDirection::recvonly, VexoSdpDirection::inactive};
    for (const auto direction : preference) {
        if (lines.contains(QStringLiteral("a=") + wireName(direction))) {
            summary.direction = direction;
            break;
        }
    }

    for (const auto &line : std::as_const(lines)) {
        if (line.startsWith(QStringLiteral("a=rtpmap:"))) {
            if (const auto blank = line.indexOf(QLatin1Char(' ')); blank >= 0) {
                if (auto codec = text::trim(line.mid(blank + 1)); !codec.isEmpty()) {
                    summary.codecs.append(std::move(codec));
                }
            }
        } else if (line.startsWith(QStringLiteral("m=audio ")) && !summary.audioPort) {
            // A trimmed line that starts "m=audio " always has a second field.
            summary.audioPort = splitAtWhiteSpace(line).value(1);
        } else if (line.startsWith(QStringLiteral("a=setup:")) && !summary.setup) {
            summary.setup = line.mid(8);
        } else if (line.startsWith(QStringLiteral("a=candidate:"))) {
            ++summary.candidateCount;
        }
    }
    return summary;
}

}  // namespace vexo
