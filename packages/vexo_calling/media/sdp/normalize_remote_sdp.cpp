#include "vexo_calling/media/sdp/normalize_remote_sdp.h"

#include <QRegularExpression>
#include <exception>

#include "vexo_calling/media/sdp/sdp_document.h"

namespace vexo {
namespace {

// Whether the session part names a packet time; everything else is left exactly as it came.
bool hasSessionPacketTime(const QString &sdp) {
    static const QRegularExpression mediaLine(QStringLiteral("(^|\\r?\\n)m="));
    static const QRegularExpression packetTime(QStringLiteral("(^|\\r?\\n)a=(max)?ptime:"));
    const QRegularExpressionMatch media = mediaLine.match(sdp);
    const QStringView session =
        media.hasMatch() ? QStringView(sdp).first(media.capturedStart()) : QStringView(sdp);
    return packetTime.match(session).hasMatch();
}

}  // namespace

QString normalizeRemoteSdp(const QString &sdp) {
    if (!hasSessionPacketTime(sdp)) return sdp;
    try {
        SdpDocument document = parseSdp(sdp);
        SdpMediaSection *audio = document.firstMedia(u"audio");
        if (audio == nullptr) return sdp;
        for (QStringView key : {u"ptime", u"maxptime"}) {
            const std::optional<QString> sessionValue = document.session.takeAttribute(key);
            if (sessionValue && !audio->attribute(key)) audio->addAttribute(key, *sessionValue);
        }
        return writeSdp(document);
    } catch (const std::exception &) {
        // A text we cannot read is passed on as it came; the engine gives its own verdict on it.
        return sdp;
    }
}

}  // namespace vexo
