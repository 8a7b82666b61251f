#include "vexo_calling/sip_engine/message/header_redaction.h"

#include <QRegularExpression>

namespace vexo {
namespace {

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}
bool isLineEnd(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// The value shown for one sensitive header line.
QString replacementFor(const QString &name, const QString &value, bool showBearerEdges) {
    if (showBearerEdges && name.compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0 &&
        value.startsWith(QLatin1String("bearer"), Qt::CaseInsensitive)) {
        qsizetype i = 6;
        while (i < value.size() && isBlank(value[i])) ++i;
        if (i > 6 && i < value.size()) return maskBearerToken(value.mid(i));
    }
    return QStringLiteral("<redacted>");
}

}  // namespace

const QStringList &defaultSensitiveSipHeaderNames() {
    static const QStringList names{QStringLiteral("Authorization"), QStringLiteral("Proxy-Authorization")};
    return names;
}

QString maskBearerToken(const QString &token) {
    static const QRegularExpression shape(QStringLiteral("\\A[A-Za-z0-9\\-._~+/]+=*\\z"));
    if (token.size() < 32 || !shape.match(token).hasMatch()) return QStringLiteral("Bearer <redacted>");
    return QStringLiteral("Bearer ") + token.left(8) + QStringLiteral("...") + token.right(6);
}

QString redactSipAuthorizationHeaders(const QString &text, const QStringList &sensitiveNames,
                                      bool showBearerEdges) {
    if (sensitiveNames.isEmpty()) return text;
    QString result;
    result.reserve(text.size());
    const qsizetype length = text.size();
    qsizetype lineStart = 0;
    // The line end written after the last line kept; it is dropped together with a hidden continuation.
    QStringView pendingEnd;
    bool hiding = false;
    for (;;) {
        // A lone CR also ends a line, so nothing hides behind one; CR LF is one line end.
        qsizetype lineEnd = lineStart;
        while (lineEnd < length && !isLineEnd(text[lineEnd])) ++lineEnd;
        const QStringView line = QStringView(text).mid(lineStart, lineEnd - lineStart);
        qsizetype next = lineEnd;
        if (next < length) {
            const bool crLf =
                text[next] == QLatin1Char('\r') && next + 1 < length && text[next + 1] == QLatin1Char('\n');
            next += crLf ? 2 : 1;
        }

        // A received header may be folded: its value goes on in lines that begin with a blank, and
        // those belong to the hidden value as much as its first line.
        if (!(hiding && !line.isEmpty() && isBlank(line[0]))) {
            result += pendingEnd;
            hiding = false;
            for (const QString &name : sensitiveNames) {
                if (name.isEmpty() || !line.startsWith(name, Qt::CaseInsensitive)) continue;
                qsizetype i = name.size();
                while (i < line.size() && isBlank(line[i])) ++i;
                if (i >= line.size() || line[i] != QLatin1Char(':')) continue;
                ++i;
                while (i < line.size() && isBlank(line[i])) ++i;
                const QString writtenName = line.left(name.size()).toString();
                result += writtenName + QStringLiteral(": ") +
                          replacementFor(writtenName, line.mid(i).toString(), showBearerEdges);
                hiding = true;
                break;
            }
            if (!hiding) result += line;
        }
        pendingEnd = QStringView(text).mid(lineEnd, next - lineEnd);
        if (lineEnd >= length) break;
        lineStart = next;
    }
    result += pendingEnd;
    return result;
}

}  // namespace vexo
