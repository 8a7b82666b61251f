#pragma once

// The wire form of SIP messages: SipMessageEncoder writes one message, SipMessageDecoder frames a
// stream of received bytes into messages by the blank line that ends each head and by Content-Length,
// so an input may hold several messages or part of one.
//
// The encoder is stateless and may be shared. A decoder belongs to one owner on one thread and
// returns messages in arrival order. When the input turns out malformed, `add` returns the messages
// completed before the fault together with the fault, and the decoder starts afresh with the next
// input (the rest of the faulty input is dropped):
//
//     SipMessageDecoder decoder;
//     SipDecodeResult result = decoder.add(chunk);
//     for (const SipMessage &message : result.messages) handle(message);
//     if (result.failure) reportProtocolFailure(*result.failure);
//
// Over WebSocket every SIP message comes in a WebSocket message of its own (RFC 7118),
// and nothing of one may run on into the next: `decodeMessage` frames one such message alone, and a
// message that leaves bytes behind, or holds a request whose CSeq names another method, is a fault.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/errors/errors.h"
#include "vexo_calling/sip_engine/message/message.h"

namespace vexo {

// Received bytes that cannot be framed or whose head cannot be parsed; `source` is the text of the
// underlying error, when there is one.
class SipMessageParseException : public FormatError {
public:
    explicit SipMessageParseException(QString message, QString source = {});
};

class SipMessageEncoder {
public:
    // Names and values as stored; every Content-Length header is replaced by one computed from the
    // body and written last.
    QByteArray encode(const SipMessage &message) const;
};

struct SipDecodeResult {
    QList<SipMessage> messages;                       // completed messages, in arrival order
    std::optional<SipMessageParseException> failure;  // the fault that ended this input, if any
};

// What a frame the decoder refused still tells, so that a request among such frames can be answered
// 400 (RFC 3261 section 8.2): its Via, From, To, Call-ID and CSeq headers, each read on its own (one
// that does not read is left out), every Via first, then one each of the others, with their full
// names. None when the frame begins like a response, is an ACK by its request line or its CSeq
// (never answered), or has no Via or no CSeq that reads. Only the first maxHeaderBytes are looked at.
//
//     if (auto headers = headersToAnswerRefusedRequest(frame)) send(SipMessage(SipStatusLine(400, ...),
//     *headers));
std::optional<QList<SipHeader>> headersToAnswerRefusedRequest(QByteArrayView frame);

class SipMessageDecoder {
public:
    static constexpr qsizetype maxHeaderBytes = 65536;  // one head, without its blank line
    static constexpr qsizetype maxBodyBytes = 8388608;

    // A failure quotes the line at fault with the values of the sensitive headers hidden
    // (header_redaction.h): Authorization and Proxy-Authorization, and whatever header the owner's
    // credentials travel in besides.
    SipMessageDecoder();
    explicit SipMessageDecoder(QStringList sensitiveHeaderNames);

    SipDecodeResult add(QByteArrayView bytes);
    // One WebSocket message on its own, whatever `add` had buffered before (which is dropped): the
    // messages it holds, in order, and a failure when bytes are left that end no message (an
    // unfinished head, a body shorter than its Content-Length) or when a request's CSeq method is not
    // its method (RFC 3261 section 8.1.1.5). The messages before the fault are returned with it.
    SipDecodeResult decodeMessage(QByteArrayView bytes);
    void reset();

private:
    struct PendingFrame {
        SipStartLine startLine;
        QList<SipHeader> headers;
        qsizetype bodyStart;
        qsizetype bodyLength;
    };
    struct Line {
        qsizetype begin;
        qsizetype end;
    };

    // Looks for the next complete head in `data` from the offsets given; none when it is not
    // complete yet. Throws SipMessageParseException.
    std::optional<PendingFrame> nextHead(QByteArrayView data, qsizetype consumed, qsizetype &scan);
    PendingFrame parseHead(const char *head, qsizetype size);
    // A line of the head as a failure may show it.
    QString quoted(const QString &line) const;
    bool isSensitive(const QString &headerName) const;

    QStringList sensitiveHeaderNames_;

    QByteArray buffer_;
    qsizetype consumed_ = 0;
    qsizetype scan_ = 0;
    std::optional<PendingFrame> pending_;
    std::vector<Line> lines_;  // scratch, kept to avoid an allocation per message
};

}  // namespace vexo
