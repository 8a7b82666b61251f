#include "vexo_calling/media/sdp/sdp_direction.h"

#include <QStringList>

#include "platform/errors/errors.h"

namespace vexo {
namespace {

// A line that is exactly "a=" and one of the directions gives that direction.
bool isDirectionLine(QStringView line) {
    return line.startsWith(u"a=") && isSdpDirection(line.mid(2).toString());
}

}  // namespace

bool isSdpDirection(const QString &text) {
    return text == u"sendrecv" || text == u"sendonly" || text == u"recvonly" || text == u"inactive";
}

QString sdpAudioDirection(const QString &sdp) {
    bool inAudio = false;
    bool seenMedia = false;
    QString audioDirection;
    QString sessionDirection = QStringLiteral("sendrecv");
    for (QStringView line : QStringView(sdp).split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.startsWith(u"m=")) {
            inAudio = line.startsWith(u"m=audio ");
            seenMedia = true;
        } else if (isDirectionLine(line)) {
            if (inAudio) {
                audioDirection = line.mid(2).toString();
            } else if (!seenMedia) {
                sessionDirection = line.mid(2).toString();
            }
        }
    }
    return audioDirection.isEmpty() ? sessionDirection : audioDirection;
}

QString withSdpAudioDirection(const QString &sdp, const QString &direction) {
    if (!sdp.contains(u"m=audio")) return sdp;
    if (!isSdpDirection(direction)) {
        throw ArgumentError(QStringLiteral("Unsupported SDP direction."), QStringLiteral("direction"),
                            ArgumentError::quoted(direction));
    }
    const QString separator = sdp.contains(u"\r\n") ? QStringLiteral("\r\n") : QStringLiteral("\n");
    const QString directionLine = QStringLiteral("a=") + direction;
    const QStringList lines = sdp.split(separator);

    QStringList out;
    out.reserve(lines.size() + 2);
    bool inAudio = false;
    bool written = false;
    for (const QString &line : lines) {
        if (line.startsWith(u"m=")) {
            if (inAudio && !written) out.append(directionLine);
            inAudio = line.startsWith(u"m=audio ");
            written = false;
            out.append(line);
        } else if (inAudio && isDirectionLine(line)) {
            if (!written) out.append(directionLine);
            written = true;
        } else {
            out.append(line);
        }
    }
    if (inAudio && !written) {
        // Keep a final separator final: the line goes before the empty piece it leaves.
        if (!out.isEmpty() && out.last().isEmpty()) {
            out.insert(out.size() - 1, directionLine);
        } else {
            out.append(directionLine);
        }
    }
    return out.join(separator);
}

bool isCompatibleAnswerDirection(const QString &answer, const QString &offer) {
    if (offer == u"sendrecv") return isSdpDirection(answer);
    if (offer == u"sendonly") return answer == u"recvonly" || answer == u"inactive";
    if (offer == u"recvonly") return answer == u"sendonly" || answer == u"inactive";
    if (offer == u"inactive") return answer == u"inactive";
    return false;
}

}  // namespace vexo
