#pragma once

// The in-memory form of one SIP request or response, the validators of SIP text shared by the
// whole SIP stack, and the accessors that find and parse particular headers.
//
// Messages are immutable values and cheap to copy (their parts are implicitly shared); they may be
// read from any thread. Header lookups compare canonical names, so "Content-Length",
// "content-length" and "l" are the same header. Constructors refuse bad input with an ArgumentError;
// accessors refuse malformed header values with SipHeaderValueParseException.
//
//     SipMessage request(SipRequestLine("OPTIONS", "sip:alice@example.com"),
//                        {SipHeader("Call-ID", "a84b4c76e66710"), SipHeader("CSeq", "1 OPTIONS")});
//     QString callId = request.callId();          // "a84b4c76e66710"
//     SipCSeqValue cseq = request.cseq();         // 1, "OPTIONS"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <utility>
#include <variant>

#include "vexo_calling/contracts/session_description.h"
#include "vexo_calling/sip_engine/message/header_values.h"
#include "vexo_calling/sip_engine/message/text.h"

namespace vexo {

// ---- Start lines ----

class SipRequestLine {
public:
    SipRequestLine(const QString &method, const QString &requestUri, const QString &version = sipVersion());
    const QString &method() const { return method_; }
    const QString &requestUri() const { return requestUri_; }
    const QString &version() const { return version_; }
    static const QString &sipVersion();
    friend bool operator==(const SipRequestLine &, const SipRequestLine &) = default;

private:
    QString method_;
    QString requestUri_;
    QString version_;
};

class SipStatusLine {
public:
    SipStatusLine(qint64 statusCode, const QString &reasonPhrase,
                  const QString &version = SipRequestLine::sipVersion());
    int statusCode() const { return statusCode_; }
    const QString &reasonPhrase() const { return reasonPhrase_; }
    const QString &version() const { return version_; }
    friend bool operator==(const SipStatusLine &, const SipStatusLine &) = default;

private:
    QString version_;
    int statusCode_;
    QString reasonPhrase_;
};

// The first line of a message: exactly a request line or a status line.
using SipStartLine = std::variant<SipRequestLine, SipStatusLine>;

// ---- Headers ----

class SipHeader {
public:
    // The name is stored trimmed but keeps its spelling ("i" stays "i"); the value is stored as given.
    SipHeader(const QString &name, const QString &value);
    const QString &name() const { return name_; }
    const QString &value() const { return value_; }
    friend bool operator==(const SipHeader &, const SipHeader &) = default;

private:
    friend class SipMessageDecoder;
    struct Checked {};
    SipHeader(QString name, QString value, Checked) : name_(std::move(name)), value_(std::move(value)) {}

    QString name_;
    QString value_;
};

// The headers of one canonical name, found lazily while iterated, in message order. Holds its own
// (shared) copy of the header list, so it stays valid after the message is gone.
class SipHeadersNamed {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = SipHeader;
        using difference_type = qsizetype;
        using pointer = const SipHeader *;
        using reference = const SipHeader &;

        Iterator() = default;
        const SipHeader &operator*() const { return *at_; }
        const SipHeader *operator->() const { return at_; }
        Iterator &operator++() {
            ++at_;
            skip();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const Iterator &a, const Iterator &b) { return a.at_ == b.at_; }

    private:
        friend class SipHeadersNamed;
        Iterator(const SipHeader *at, const SipHeader *end, const QString *canonical)
            : at_(at), end_(end), canonical_(canonical) {
            skip();
        }
        void skip();

        const SipHeader *at_ = nullptr;
        const SipHeader *end_ = nullptr;
        const QString *canonical_ = nullptr;
    };

    SipHeadersNamed(QList<SipHeader> headers, QString canonicalName)
        : headers_(std::move(headers)), canonical_(std::move(canonicalName)) {}
    Iterator begin() const {
        return Iterator(headers_.constData(), headers_.constData() + headers_.size(), &canonical_);
    }
    Iterator end() const {
        const SipHeader *last = headers_.constData() + headers_.size();
        return Iterator(last, last, &canonical_);
    }
    bool isEmpty() const { return begin() == end(); }
    qsizetype size() const { return std::distance(begin(), end()); }
    QList<SipHeader> toList() const { return QList<SipHeader>(begin(), end()); }

private:
    QList<SipHeader> headers_;
    QString canonical_;
};

// Diagnostics of a failed request, in a fixed key order.
using SipFailureDetails = QList<std::pair<QString, QString>>;

// ---- Message ----

class SipMessage {
public:
    SipMessage(SipStartLine startLine, QList<SipHeader> headers, QByteArray body = {});

    const SipStartLine &startLine() const { return startLine_; }
    bool isRequest() const { return std::holds_alternative<SipRequestLine>(startLine_); }
    bool isResponse() const { return !isRequest(); }
    // nullptr when the message is of the other kind.
    const SipRequestLine *requestLine() const { return std::get_if<SipRequestLine>(&startLine_); }
    const SipStatusLine *statusLine() const { return std::get_if<SipStatusLine>(&startLine_); }
    const QList<SipHeader> &headers() const { return headers_; }
    const QByteArray &body() const { return body_; }

    SipHeadersNamed headersNamed(QStringView name) const;
    std::optional<QString> headerValue(QStringView name) const;
    // The only header of that name; for Via the first of one or more.
    QString requireSingleHeaderValue(const QString &name) const;
    QString callId() const;
    SipCSeqValue cseq() const;
    // The first value of the first Via header (a header may list several values).
    SipViaValue topVia() const;
    SipNameAddressValue to() const;
    SipNameAddressValue from() const;
    QList<SipContactValue> contacts() const;
    std::optional<QString> firstContactUri(std::optional<QString> fallback = std::nullopt) const;
    QString contactOrFromUri() const;
    // The body as an SDP answer when the Content-Type is application/sdp and the body is not blank;
    // a body that is not valid UTF-8 throws FormatError.
    std::optional<SessionDescription> sdpAnswer() const;
    // The headers whose canonical name is one of `canonicalNames`, in message order.
    QList<SipHeader> headersIn(std::initializer_list<QStringView> canonicalNames) const;
    QList<SipHeader> headersIn(const QList<QString> &canonicalNames) const;
    SipFailureDetails failureDetails(const QString &callId, const QString &targetUri) const;

    friend bool operator==(const SipMessage &, const SipMessage &) = default;

private:
    friend class SipMessageDecoder;
    struct Checked {};
    SipMessage(SipStartLine startLine, QList<SipHeader> headers, QByteArray body, Checked)
        : startLine_(std::move(startLine)), headers_(std::move(headers)), body_(std::move(body)) {}

    SipStartLine startLine_;
    QList<SipHeader> headers_;
    QByteArray body_;
};

}  // namespace vexo
