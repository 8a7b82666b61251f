#pragma once

// The rules of SIP text shared by the whole SIP stack: white space and trimming (those of
// platform/text, over views), the validators of names, tokens and URIs, and canonical header names.
//
// Pure functions of their arguments; usable from any thread. Validators return the accepted text and
// throw ArgumentError(message, name, value) for anything else:
//
//     QString method = validateSipToken(" INVITE ", "method");     // "INVITE"
//     canonicalSipHeaderName(" I ");                                 // "call-id"

#include <QString>
#include <QStringView>
#include <optional>

#include "platform/errors/errors.h"

namespace vexo {

// A malformed header value met while reading a message; `source` is the offending text or the
// text of the underlying error.
class SipHeaderValueParseException : public FormatError {
public:
    explicit SipHeaderValueParseException(QString message, QString source = {});
};

// ---- Shared rules of SIP text ----

// White space as the rest of the stack trims it: every Unicode white-space character.
bool isSipWhiteSpace(char16_t c);
// White space, U+0000..U+001F or U+007F.
bool isSipWhiteSpaceOrControl(char16_t c);
QStringView trimSipText(QStringView text);
// The lenient integer reading of header text (text::readInteger) over a view.
std::optional<qint64> readSipInteger(QStringView text);

// Validators; each returns the accepted text and throws ArgumentError naming `name`.
QString requireNoLineBreak(const QString &value, const QString &name);
QString requireNonEmptySipValue(const QString &value, const QString &name);
QString validateSipToken(const QString &value, const QString &name);
QString validateSipHeaderName(const QString &name);
QString validateStrictSipToken(const QString &value, const QString &name);
QString validateSipTransportToken(const QString &value);
QString requireSipUri(const QString &value);
QString requireSipToken(const QString &value, const QString &name);

// Trimmed, lower-cased, and a one-letter compact form replaced by its full name ("I" -> "call-id").
QString canonicalSipHeaderName(QStringView name);
// Whether `name` canonicalises to `canonical` (which must already be canonical); allocates nothing
// for ASCII names.
bool sipHeaderNameIs(QStringView name, QStringView canonical);

}  // namespace vexo
