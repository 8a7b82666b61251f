#pragma once

// Reason header values (RFC 3326): the protocol ("Q.850", "SIP") and parameters of each entry.
//
// The parser never throws: an entry that breaks the grammar is kept as a malformed entry with its
// raw text, so a response is still classified by what can be read. Stateless; any thread.
//
//     auto reasons = SipReasonHeaderParser().parse("Q.850;cause=16;text=\"Normal call clearing\"");
//     reasons[0].cause();   // 16
//     reasons[0].text();    // "Normal call clearing"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>

#include "vexo_calling/sip_engine/message/message.h"

namespace vexo {

// Lower-cased parameter names with their values, in the order the names first occurred.
using SipReasonParameters = QList<std::pair<QString, std::optional<QString>>>;

class SipReasonHeaderValue {
public:
    SipReasonHeaderValue(bool isMalformed, QString raw, std::optional<QString> protocol,
                         SipReasonParameters params)
        : isMalformed_(isMalformed),
          raw_(std::move(raw)),
          protocol_(std::move(protocol)),
          params_(std::move(params)) {}
    static SipReasonHeaderValue malformed(QString raw) { return SipReasonHeaderValue(std::move(raw)); }

    bool isMalformed() const { return isMalformed_; }
    const QString &raw() const { return raw_; }
    const std::optional<QString> &protocol() const { return protocol_; }
    const SipReasonParameters &params() const { return params_; }
    std::optional<QString> parameter(QStringView name) const;
    std::optional<qint64> cause() const;
    std::optional<QString> text() const { return parameter(u"text"); }
    friend bool operator==(const SipReasonHeaderValue &, const SipReasonHeaderValue &) = default;

private:
    // No protocol and no parameters, built in place: moved from empty temporaries, GCC 12 with the
    // sanitizers at -O2 reports a maybe-uninitialised read.
    explicit SipReasonHeaderValue(QString raw) : isMalformed_(true), raw_(std::move(raw)) {}

    bool isMalformed_;
    QString raw_;
    std::optional<QString> protocol_;
    SipReasonParameters params_;
};

class SipReasonHeaderParser {
public:
    // The entries of one Reason header value, in order.
    QList<SipReasonHeaderValue> parse(QStringView value) const;
    // The entries of every Reason header of the message, in header order.
    QList<SipReasonHeaderValue> reasonsOf(const SipMessage &message) const;
};

}  // namespace vexo
