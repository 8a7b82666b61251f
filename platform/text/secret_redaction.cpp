#include "platform/text/secret_redaction.h"

#include <QRegularExpression>
#include <array>

namespace vexo::text {
namespace {

struct Shape {
    QRegularExpression pattern;
    QString replacement;
};

QRegularExpression caseless(const QString &pattern) {
    // The Unicode option lets \s take a no-break space too; the byte-order mark, white space to the
    // engines our texts come from but not to \s, is named beside it where a separator may stand.
    return QRegularExpression(
        pattern, QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

const std::array<Shape, 3> &shapes() {
    static const std::array<Shape, 3> table{
        // The alternatives are tried in the order written at each position, so
        // "proxy-authorization" wins where it starts earlier than the "authorization" inside it. A
        // value may hold blanks, quotes or further pairs ("Digest username=..., response=...",
        // {"password":"two words","user":"x"}): the rest of the line goes with it. A key word at
        // the end of a line also takes the next one.
        Shape{
            caseless(QStringLiteral(
                R"((proxy-authorization|authorization|password|passwd|token|cookie|secret|api[-_ ]?key)["']?[\s\x{FEFF}]*[:=][\s\x{FEFF}]*[^\r\n]*)")),
            QStringLiteral("\\1=<redacted>")},
        // A header value or an error text quoted without its header name: "Bearer eyJ...".
        Shape{caseless(QStringLiteral(R"((basic|bearer|digest)\s+[^\s,;]+)")),
              QStringLiteral("<redacted-auth>")},
        // User information may not hold "/", "?" or "#" unencoded, so the port and path of an
        // address without one are left alone.
        Shape{caseless(QStringLiteral(R"(([a-z][a-z0-9+.\-]*://[^:/?#@\s]+:)[^@\s/?#]+@)")),
              QStringLiteral("\\1<redacted>@")},
    };
    return table;
}

}  // namespace

QString redactSecrets(const QString &text) {
    QString result = text;
    for (const Shape &shape : shapes()) result.replace(shape.pattern, shape.replacement);
    return result;
}

}  // namespace vexo::text
