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
    const QStringView all(text);
    const qsizetype length = text.size();
    // A line ends at CR LF; a lone CR or LF ends it too, so that nothing hides behind one, except
    // inside a hidden value, which runs to the CR LF that ends it, as a SIP line does.
    const auto lineEndFrom = [&](qsizetype from, bool wire) {
        qsizetype end = from;
        while (end < length && !(wire ? text[end] == QLatin1Char('\r') && end + 1 < length &&
                                            text[end + 1] == QLatin1Char('\n')
                                      : isLineEnd(text[end])))
            ++end;
        return end;
    };
    qsizetype lineStart = 0;
    // The line end written after the last line kept; it is dropped together with a hidden continuation.
    QStringView pendingEnd;
    bool hiding = false;
    for (;;) {
        qsizetype lineEnd = lineEndFrom(lineStart, false);
        const QStringView line = all.mid(lineStart, lineEnd - lineStart);

        // A received header may be folded: its value goes on in lines that begin with a blank, and
        // those belong to the hidden value as much as its first line.
        if (hiding && !line.isEmpty() && isBlank(line[0])) {
            lineEnd = lineEndFrom(lineStart, true);
        } else {
            result += pendingEnd;
            hiding = false;
            const qsizetype wireEnd = lineEndFrom(lineStart, true);
            const QStringView wire = all.mid(lineStart, wireEnd - lineStart);
            for (const QString &name : sensitiveNames) {
                if (name.isEmpty() || !wire.startsWith(name, Qt::CaseInsensitive)) continue;
                qsizetype i = name.size();
                while (i < wire.size() && (isBlank(wire[i]) || isLineEnd(wire[i]))) ++i;
                if (i < wire.size() && wire[i] == QLatin1Char(':')) {
                    ++i;
                    while (i < wire.size() && isBlank(wire[i])) ++i;
                } else if (i == name.size() || i >= wire.size()) {
                    // Another name that begins with this one, or the name alone.
                    continue;
                }
                // Otherwise the colon was lost, and what follows the blank is still the value.
                const QString writtenName = wire.left(name.size()).toString();
                result += writtenName + QStringLiteral(": ") +
                          replacementFor(writtenName, wire.mid(i).toString(), showBearerEdges);
                hiding = true;
                lineEnd = wireEnd;
                break;
            }
            if (!hiding) result += line;
        }
        qsizetype next = lineEnd;
        if (next < length) {
            const bool crLf =
                text[next] == QLatin1Char('\r') && next + 1 < length && text[next + 1] == QLatin1Char('\n');
            next += crLf ? 2 : 1;
        }
        pendingEnd = all.mid(lineEnd, next - lineEnd);
        if (lineEnd >= length) break;
        lineStart = next;
    }
    result += pendingEnd;
    return result;
}

}  // namespace vexo
