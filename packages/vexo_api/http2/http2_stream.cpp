#include "vexo_api/http2/http2_stream.h"

#include <array>

namespace vexo::api {

QString http2ErrorCodeName(std::uint32_t code) {
    static constexpr std::array<const char *, 14> names{"NO_ERROR",
                                                        "PROTOCOL_ERROR",
                                                        "INTERNAL_ERROR",
                                                        "FLOW_CONTROL_ERROR",
                                                        "SETTINGS_TIMEOUT",
                                                        "STREAM_CLOSED",
                                                        "FRAME_SIZE_ERROR",
                                                        "REFUSED_STREAM",
                                                        "CANCEL",
                                                        "COMPRESSION_ERROR",
                                                        "CONNECT_ERROR",
                                                        "ENHANCE_YOUR_CALM",
                                                        "INADEQUATE_SECURITY",
                                                        "HTTP_1_1_REQUIRED"};
    if (code < names.size()) return QString::fromLatin1(names[code]);
    return QStringLiteral("0x") + QString::number(code, 16);
}

QString Http2StreamEnd::text() const {
    QString out;
    switch (kind) {
        case Http2StreamEndKind::completed:
            out = QStringLiteral("completed");
            break;
        case Http2StreamEndKind::reset:
            out = QStringLiteral("stream reset, ") + http2ErrorCodeName(errorCode);
            break;
        case Http2StreamEndKind::streamError:
            out = QStringLiteral("stream error, ") + http2ErrorCodeName(errorCode);
            break;
        case Http2StreamEndKind::cancelled:
            out = QStringLiteral("stream cancelled");
            break;
        case Http2StreamEndKind::refusedByGoaway:
            out = QStringLiteral("stream refused by GOAWAY, ") + http2ErrorCodeName(errorCode);
            break;
        case Http2StreamEndKind::neverSent:
            out = QStringLiteral("stream never sent");
            break;
        case Http2StreamEndKind::connectionLost:
            out = QStringLiteral("connection lost");
            break;
    }
    if (!detail.isEmpty()) out += QStringLiteral(": ") + detail;
    if (notProcessed)
        out += QStringLiteral(". ") + QString::fromLatin1(notProcessedSentence) + QLatin1Char('.');
    return out;
}

}  // namespace vexo::api
