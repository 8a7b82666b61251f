#pragma once

// Structured SIP header values: parameter lists, addresses (From, To, Contact, Refer-To, route
// entries), CSeq, Via and Retry-After, and the quote- and bracket-aware splitting rules they share.
//
// Parsers are pure and build immutable values; a malformed value throws
// SipHeaderValueParseException with a fixed message and builds nothing. Usable from any thread.
//
//     auto to = SipNameAddressValue::parse("\"Bob\" <sip:bob@example.com>;tag=a6c85cf");
//     to.uri();    // "sip:bob@example.com"
//     to.tag();    // "a6c85cf"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

#include "vexo_calling/sip_engine/message/text.h"

namespace vexo {

class SipParameter {
public:
    // The name must pass the strict token rule; the value must be a single line.
    SipParameter(const QString &name, std::optional<QString> value);
    const QString &name() const { return name_; }
    const std::optional<QString> &value() const { return value_; }
    friend bool operator==(const SipParameter &, const SipParameter &) = default;

private:
    QString name_;
    std::optional<QString> value_;
};

class SipParameters {
public:
    SipParameters() = default;
    explicit SipParameters(QList<SipParameter> items) : items_(std::move(items)) {}
    // Text such as ";lr;transport=ws"; empty text gives no parameters.
    static SipParameters parse(QStringView text);

    const QList<SipParameter> &items() const { return items_; }
    bool isEmpty() const { return items_.isEmpty(); }
    // The value of the first parameter of that name (any case); none when absent or valueless.
    std::optional<QString> valueOf(QStringView name) const;
    bool hasLooseRouting() const;
    friend bool operator==(const SipParameters &, const SipParameters &) = default;

private:
    QList<SipParameter> items_;
};

class SipNameAddressValue {
public:
    SipNameAddressValue(std::optional<QString> displayName, QString uri, SipParameters parameters)
        : displayName_(std::move(displayName)), uri_(std::move(uri)), parameters_(std::move(parameters)) {}
    // name-addr or addr-spec; the wildcard "*" is refused.
    static SipNameAddressValue parse(QStringView value);

    const std::optional<QString> &displayName() const { return displayName_; }
    const QString &uri() const { return uri_; }
    const SipParameters &parameters() const { return parameters_; }
    std::optional<QString> tag() const { return parameters_.valueOf(u"tag"); }
    friend bool operator==(const SipNameAddressValue &, const SipNameAddressValue &) = default;

private:
    std::optional<QString> displayName_;
    QString uri_;
    SipParameters parameters_;
};

class SipContactValue {
public:
    SipContactValue(std::optional<QString> uri, SipParameters parameters, bool isWildcard)
        : uri_(std::move(uri)), parameters_(std::move(parameters)), isWildcard_(isWildcard) {}
    // One address of a Contact header; "*" gives the wildcard.
    static SipContactValue parse(QStringView value);
    // Every address of one Contact header value, split at top-level commas.
    static QList<SipContactValue> parseList(QStringView value);

    const std::optional<QString> &uri() const { return uri_; }
    const SipParameters &parameters() const { return parameters_; }
    bool isWildcard() const { return isWildcard_; }
    friend bool operator==(const SipContactValue &, const SipContactValue &) = default;

private:
    std::optional<QString> uri_;
    SipParameters parameters_;
    bool isWildcard_;
};

class SipCSeqValue {
public:
    // The method must be a strict token and is stored upper-cased; the sequence lies in 0..2147483647.
    SipCSeqValue(qint64 sequence, const QString &method);
    static SipCSeqValue parse(QStringView value);

    qint64 sequence() const { return sequence_; }
    const QString &method() const { return method_; }
    friend bool operator==(const SipCSeqValue &, const SipCSeqValue &) = default;

private:
    qint64 sequence_;
    QString method_;
};

// One Via value; the sent protocol and sent-by are checked while parsing but not kept.
class SipViaValue {
public:
    explicit SipViaValue(SipParameters parameters) : parameters_(std::move(parameters)) {}
    // The first value of a Via header value (a header may list several, separated by commas).
    static SipViaValue parse(QStringView value);
    // Every value of one Via header value, in order.
    static QList<SipViaValue> parseList(QStringView value);

    const SipParameters &parameters() const { return parameters_; }
    std::optional<QString> branch() const { return parameters_.valueOf(u"branch"); }
    friend bool operator==(const SipViaValue &, const SipViaValue &) = default;

private:
    SipParameters parameters_;
};

// The largest delta-seconds value a peer can give (Expires, Min-Expires, Retry-After, the expires
// parameter of a Contact): a larger count is read as this one.
inline constexpr qint64 maxSipDeltaSeconds = 0xFFFFFFFF;
// A count of seconds from a peer: the integer the text holds, clamped to maxSipDeltaSeconds, so
// that no number a peer sends reaches the arithmetic of deadlines unchecked. None when the text is
// not an integer or is negative.
std::optional<qint64> readSipDeltaSeconds(QStringView text);

// The delta-seconds digits of a Retry-After value ("120 (lunch);duration=60" -> "120"), or none.
std::optional<QString> retryAfterDeltaSeconds(const std::optional<QString> &value);

// ---- Shared splitting rules (quoted strings, backslash escapes inside them, angle brackets) ----

// Follows quoted strings while text is scanned one character at a time.
class SipQuoteScanner {
public:
    // Whether `c` stands outside every quoted string; the quotes themselves count as inside.
    bool outside(QChar c) {
        if (quoted_) {
            if (escaped_) {
                escaped_ = false;
            } else if (c == u'\\') {
                escaped_ = true;
            } else if (c == u'"') {
                quoted_ = false;
            }
            return false;
        }
        quoted_ = c == u'"';
        return !quoted_;
    }
    // Whether the text so far ends inside a quoted string or after an escaping backslash.
    bool unterminated() const { return quoted_ || escaped_; }

private:
    bool quoted_ = false;
    bool escaped_ = false;
};

// The trimmed value; empty or multi-line fails with "SIP header value must be a non-empty single line.".
QString requireSipHeaderValueText(QStringView value);
// First index >= start of `ch` outside quoted strings, or -1.
qsizetype indexOutsideQuotes(QStringView text, QChar ch, qsizetype start = 0);
// Pieces between separators outside quotes and angle brackets; untrimmed, empty pieces kept.
QStringList splitSipHeaderList(QStringView text, QChar separator);
struct SipHeadAndParameters {
    QString head;
    SipParameters parameters;
};
SipHeadAndParameters splitHeadAndParameters(QStringView text);
QString unquoteSipParameterValue(QStringView text);

}  // namespace vexo
