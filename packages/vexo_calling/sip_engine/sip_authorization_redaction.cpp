#include "vexo_calling/sip_engine/sip_authorization_redaction.h"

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
    while (lineStart <= length) {
        // A lone CR also ends a line, so nothing hides behind one.
        qsizetype lineEnd = lineStart;
        while (lineEnd < length && !isLineEnd(text[lineEnd])) ++lineEnd;
        const QStringView line = QStringView(text).mid(lineStart, lineEnd - lineStart);

        bool replaced = false;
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
            replaced = true;
            break;
        }
        if (!replaced) result += line;
        if (lineEnd >= length) break;
        result += text[lineEnd];
        lineStart = lineEnd + 1;
    }
    return result;
}

SipAuthorizationDiagnosticContext::SipAuthorizationDiagnosticContext(
    const CallingRegistrationAuthorization &authorization, CallingSipAuthorizationDiagnosticMode mode)
    : sensitiveHeaderNames_{QStringLiteral("Authorization"), QStringLiteral("Proxy-Authorization")},
      bearerEdges_(std::holds_alternative<CallingDynamicTokenCredentials>(authorization) &&
                   mode == CallingSipAuthorizationDiagnosticMode::maskedDynamicRegisterBearerTokenEdges) {
    if (const auto *token = std::get_if<CallingTokenCredentials>(&authorization)) {
        sensitiveHeaderNames_ << token->headerName();
        sensitiveHeaderNames_.removeDuplicates();
    }
}

QString SipAuthorizationDiagnosticContext::redactFrame(const QString &frame, bool outgoing) const {
    const bool showBearerEdges = bearerEdges_ && outgoing && frame.startsWith(QLatin1String("REGISTER "));
    return redactSipAuthorizationHeaders(frame, sensitiveHeaderNames_, showBearerEdges);
}

}  // namespace vexo
