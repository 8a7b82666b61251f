#include "vexo_calling/sip_engine/message/codec.h"

#include <strings.h>

#include <QVarLengthArray>
#include <array>
#include <cstring>

#include "platform/text/text.h"
#include "platform/text/utf8.h"
#include "vexo_calling/sip_engine/message/header_redaction.h"
#include "vexo_calling/sip_engine/message/header_values.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexo {

SipMessageParseException::SipMessageParseException(QString message, QString source)
    : FormatError(std::move(message), std::nullopt, std::move(source)) {}

namespace {

// ---- Byte and UTF-16 helpers; every frame passes through them, so the ASCII case is vectorised ----

// How many of the first code units are ASCII, in steps of 8 (the rest is left to the scalar loop).
qsizetype asciiBlocks(const char16_t *p, qsizetype n) {
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(qint16(0xFF80));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), _mm_setzero_si128())) != 0xFFFF) break;
    }
#endif
    return i;
}

// Number of UTF-8 bytes `text` encodes to (an unpaired surrogate becomes U+FFFD, three bytes).
qsizetype utf8Length(QStringView text) {
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = asciiBlocks(p, n);
    qsizetype length = i;
    for (; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            length += 1;
        } else if (c < 0x800) {
            length += 2;
        } else if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
            length += 4;
            ++i;
        } else {
            length += 3;
        }
    }
    return length;
}

char *writeUtf8(char *out, QStringView text) {
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    const qsizetype ascii = asciiBlocks(p, n);
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i < ascii; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + i), _mm_packus_epi16(v, v));
    }
#endif
    for (; i < ascii; ++i) out[i] = char(p[i]);
    out += ascii;
    for (; i < n; ++i) {
        char32_t c = p[i];
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
            continue;
        }
        if (c >= 0xD800 && c < 0xE000) {
            if (c < 0xDC00 && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (p[++i] - 0xDC00);
                *out++ = char(0xF0 | (c >> 18));
                *out++ = char(0x80 | ((c >> 12) & 0x3F));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
                continue;
            }
            c = 0xFFFD;
        }
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

char *writeDecimal(char *out, quint64 value) {
    char digits[20];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

char *writeAscii(char *out, const char *text, size_t size) {
    std::memcpy(out, text, size);
    return out + size;
}

struct HeadScan {
    bool ascii;
    bool strayBreaks;  // a CR not followed by LF, or an LF not preceded by CR
};

HeadScan scanHead(const char *data, qsizetype size) {
    qsizetype i = 0;
    unsigned highBits = 0;
    unsigned stray = 0;
    unsigned carry = 0;  // whether the byte before the current block is a CR
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        highBits |= unsigned(_mm_movemask_epi8(v));
        const unsigned crs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        const unsigned lfs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)));
        // Every LF must follow a CR and every CR precede an LF.
        stray |= lfs ^ (((crs << 1) | carry) & 0xFFFF);
        carry = crs >> 15;
    }
#endif
    for (; i < size; ++i) {
        const char c = data[i];
        highBits |= uchar(c) & 0x80;
        stray |= unsigned(c == '\n') ^ carry;
        carry = c == '\r';
    }
    return {highBits == 0, (stray | carry) != 0};
}

bool isAsciiBytes(const char *begin, const char *end) {
    quint64 high = 0;
    for (; end - begin >= 8; begin += 8) {
        quint64 word;
        std::memcpy(&word, begin, sizeof word);
        high |= word;
    }
    for (; begin < end; ++begin) high |= uchar(*begin);
    return (high & 0x8080808080808080u) == 0;
}

bool isAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

QString fromBytes(const char *begin, const char *end, bool ascii) {
    return ascii ? QString::fromLatin1(begin, end - begin) : QString::fromUtf8(begin, end - begin);
}

// The start line as received. QString::fromUtf8 drops a leading byte-order mark, which would let
// one stand before the start line unseen: it is kept, to be refused like other leading white space.
QString startLineText(const char *begin, const char *end, bool ascii) {
    if (!ascii && end - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0)
        return QChar(0xFEFF) + QString::fromUtf8(begin + 3, end - begin - 3);
    return fromBytes(begin, end, ascii);
}

// The trimmed text of a validated UTF-8 range: ASCII white space is trimmed on the bytes, anything
// wider after conversion.
QString trimmedText(const char *begin, const char *end, bool ascii) {
    while (begin < end && isAsciiSpace(*begin)) ++begin;
    while (end > begin && isAsciiSpace(end[-1])) --end;
    if (ascii || begin == end || (uchar(*begin) < 0x80 && uchar(end[-1]) < 0x80))
        return fromBytes(begin, end, ascii);
    const QString text = QString::fromUtf8(begin, end - begin);
    const QStringView trimmed = trimSipText(text);
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

// Header names as peers usually write them; a received name spelled exactly so shares one static
// text instead of allocating its own.
QString knownHeaderName(const char *begin, const char *end) {
    static const QString names[] = {
        QStringLiteral("Via"),
        QStringLiteral("From"),
        QStringLiteral("To"),
        QStringLiteral("Call-ID"),
        QStringLiteral("CSeq"),
        QStringLiteral("Contact"),
        QStringLiteral("Content-Length"),
        QStringLiteral("Content-Type"),
        QStringLiteral("Max-Forwards"),
        QStringLiteral("Record-Route"),
        QStringLiteral("Route"),
        QStringLiteral("Allow"),
        QStringLiteral("Supported"),
        QStringLiteral("User-Agent"),
        QStringLiteral("Server"),
        QStringLiteral("Expires"),
        QStringLiteral("Event"),
        QStringLiteral("Subscription-State"),
        QStringLiteral("WWW-Authenticate"),
        QStringLiteral("Proxy-Authenticate"),
        QStringLiteral("Authorization"),
        QStringLiteral("Proxy-Authorization"),
        QStringLiteral("Reason"),
        QStringLiteral("Allow-Events"),
        QStringLiteral("Session-Expires"),
        QStringLiteral("Min-SE"),
        QStringLiteral("Require"),
        QStringLiteral("Refer-To"),
        QStringLiteral("Referred-By"),
        QStringLiteral("Warning"),
        QStringLiteral("Date"),
        QStringLiteral("Accept"),
        QStringLiteral("Retry-After"),
        QStringLiteral("Path"),
        QStringLiteral("Content-Disposition"),
        QStringLiteral("Replaces"),
        QStringLiteral("Organization"),
    };
    constexpr qsizetype longest = 20;
    static const auto byLength = [] {
        std::array<std::vector<const QString *>, longest + 1> lists;
        for (const QString &name : names) lists[size_t(name.size())].push_back(&name);
        return lists;
    }();
    const qsizetype length = end - begin;
    if (length > longest) return {};
    for (const QString *name : byLength[size_t(length)]) {
        qsizetype i = 0;
        while (i < length && (*name)[i] == QLatin1Char(begin[i])) ++i;
        if (i == length) return *name;
    }
    return {};
}

bool isContentLengthBytes(const char *begin, const char *end) {
    const qsizetype length = end - begin;
    if (length == 1) return *begin == 'l' || *begin == 'L';
    return length == 14 && strncasecmp(begin, "content-length", 14) == 0;
}

bool isPlainTokenBytes(const char *begin, const char *end) {
    if (begin == end) return false;
    for (; begin < end; ++begin) {
        const uchar c = uchar(*begin);
        if (c <= 0x20 || c >= 0x7F) return false;
    }
    return true;
}

bool isContentLengthName(const QString &name) {
    const qsizetype n = name.size();
    if (n == 1 || n == 14) return sipHeaderNameIs(name, u"content-length");
    // Only a name beyond ASCII can change its length when lower-cased.
    for (QChar c : name) {
        if (c.unicode() >= 0x80) return sipHeaderNameIs(name, u"content-length");
    }
    return false;
}

[[noreturn]] void fail(const QString &message, QString source = {}) {
    throw SipMessageParseException(message, std::move(source));
}

QString headerTooLarge() {
    return QStringLiteral("SIP header exceeds ") + QString::number(SipMessageDecoder::maxHeaderBytes) +
           QStringLiteral(" bytes.");
}

// `quoted` gives the line as a failure may show it.
template <class Quote>
SipStartLine parseStartLine(const QString &line, const Quote &quoted) {
    if (line.startsWith(u"SIP/")) {
        const qsizetype s1 = line.indexOf(u' ');
        if (s1 < 1) fail(QStringLiteral("Malformed SIP status line: ") + quoted(line));
        const qsizetype s2 = line.indexOf(u' ', s1 + 1);
        const QStringView code = QStringView(line).sliced(s1 + 1, (s2 < 0 ? line.size() : s2) - s1 - 1);
        const std::optional<qint64> statusCode = readSipInteger(code);
        if (!statusCode) fail(QStringLiteral("Malformed SIP status code: ") + code.toString());
        return SipStatusLine(*statusCode, s2 < 0 ? QString() : line.sliced(s2 + 1), line.first(s1));
    }
    const qsizetype s1 = line.indexOf(u' ');
    const qsizetype s2 = line.lastIndexOf(u' ');
    // A line led by white space is no request line: trimmed, "\tSIP/ 4 SIP/2.0" would be a request
    // whose method "SIP/" writes back as a status line.
    if (s1 <= 0 || s1 + 1 >= s2 || isSipWhiteSpace(line.front().unicode())) {
        fail(QStringLiteral("Malformed SIP request line: ") + quoted(line));
    }
    // The method is written back as it stands, so it must be a token as it stands.
    const QString method = line.first(s1);
    if (validateStrictSipToken(method, QStringLiteral("method")).size() != method.size()) {
        throw ArgumentError(QStringLiteral("Value must be a SIP token."), QStringLiteral("method"),
                            ArgumentError::quoted(method));
    }
    return SipRequestLine(method, line.sliced(s1 + 1, s2 - s1 - 1), line.sliced(s2 + 1));
}

}  // namespace

// ---- Encoding ----

QByteArray SipMessageEncoder::encode(const SipMessage &message) const {
    static constexpr char contentLength[] = "Content-Length: ";
    const QByteArray &body = message.body();
    qsizetype size = 0;
    if (const SipRequestLine *request = message.requestLine()) {
        size += utf8Length(request->method()) + utf8Length(request->requestUri()) +
                utf8Length(request->version()) + 4;
    } else {
        const SipStatusLine &status = *message.statusLine();
        size += utf8Length(status.version()) + utf8Length(status.reasonPhrase()) + 7;
    }
    for (const SipHeader &header : message.headers()) {
        size += utf8Length(header.name()) + utf8Length(header.value()) + 4;
    }
    size += qsizetype(sizeof contentLength - 1) + 20 + 4 + body.size();

    QByteArray bytes(size, Qt::Uninitialized);
    char *out = bytes.data();
    if (const SipRequestLine *request = message.requestLine()) {
        out = writeUtf8(out, request->method());
        *out++ = ' ';
        out = writeUtf8(out, request->requestUri());
        *out++ = ' ';
        out = writeUtf8(out, request->version());
    } else {
        const SipStatusLine &status = *message.statusLine();
        out = writeUtf8(out, status.version());
        *out++ = ' ';
        out = writeDecimal(out, quint64(status.statusCode()));
        if (!status.reasonPhrase().isEmpty()) {
            *out++ = ' ';
            out = writeUtf8(out, status.reasonPhrase());
        }
    }
    *out++ = '\r';
    *out++ = '\n';
    for (const SipHeader &header : message.headers()) {
        if (isContentLengthName(header.name())) continue;
        out = writeUtf8(out, header.name());
        *out++ = ':';
        *out++ = ' ';
        out = writeUtf8(out, header.value());
        *out++ = '\r';
        *out++ = '\n';
    }
    out = writeAscii(out, contentLength, sizeof contentLength - 1);
    out = writeDecimal(out, quint64(body.size()));
    out = writeAscii(out, "\r\n\r\n", 4);
    if (!body.isEmpty()) out = writeAscii(out, body.constData(), size_t(body.size()));
    bytes.truncate(out - bytes.constData());
    return bytes;
}

// ---- What a refused request still tells ----

std::optional<QList<SipHeader>> headersToAnswerRefusedRequest(QByteArrayView frame) {
    QByteArrayView head = frame.first(std::min(frame.size(), SipMessageDecoder::maxHeaderBytes));
    if (const qsizetype end = head.indexOf(QByteArrayView("\r\n\r\n")); end >= 0) head = head.first(end);
    // Logical lines: split at LF (a lone CR or LF is a fault of its own, not a reason to read less),
    // continuation lines joined to the line before.
    QList<QByteArray> lines;
    for (QByteArrayView rest = head; !rest.isEmpty();) {
        qsizetype end = rest.indexOf('\n');
        if (end < 0) end = rest.size();
        QByteArrayView line = rest.first(end);
        rest = rest.sliced(std::min(end + 1, rest.size()));
        if (line.endsWith('\r')) line.chop(1);
        if (!lines.isEmpty() && !line.isEmpty() && (line.front() == ' ' || line.front() == '\t') &&
            lines.size() > 1) {
            lines.last().append(' ').append(line.toByteArray().trimmed());
        } else {
            lines.append(line.toByteArray());
        }
    }
    if (lines.isEmpty()) return std::nullopt;
    // Leading white space or a byte-order mark does not turn a response into a request.
    QByteArray start = lines.front().trimmed();
    if (start.startsWith("\xEF\xBB\xBF")) start = start.sliced(3).trimmed();
    if (start.isEmpty() || start.left(4).toUpper() == "SIP/") return std::nullopt;
    // An ACK is never answered, whatever its CSeq says.
    if (start.left(4).toUpper() == "ACK ") return std::nullopt;

    QList<SipHeader> vias;
    std::optional<SipHeader> from, to, callId, cseq;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        try {
            const QString name = canonicalSipHeaderName(text::decodeUtf8(QByteArrayView(line).first(colon)));
            const QString value =
                trimSipText(text::decodeUtf8(QByteArrayView(line).sliced(colon + 1))).toString();
            if (name == u"via") {
                SipViaValue::parseList(value);
                vias.append(SipHeader(QStringLiteral("Via"), value));
            } else if (name == u"from" && !from) {
                SipNameAddressValue::parse(value);
                from.emplace(QStringLiteral("From"), value);
            } else if (name == u"to" && !to) {
                SipNameAddressValue::parse(value);
                to.emplace(QStringLiteral("To"), value);
            } else if (name == u"call-id" && !callId) {
                callId.emplace(QStringLiteral("Call-ID"), value);
            } else if (name == u"cseq" && !cseq) {
                if (SipCSeqValue::parse(value).method() == u"ACK") return std::nullopt;
                cseq.emplace(QStringLiteral("CSeq"), value);
            }
        } catch (const std::exception &) {
            // This header does not read; the others may.
        }
    }
    if (vias.isEmpty() || !cseq) return std::nullopt;
    QList<SipHeader> headers = std::move(vias);
    for (const auto &header : {from, to, callId, cseq}) {
        if (header) headers.append(*header);
    }
    return headers;
}

// ---- Decoding ----

SipMessageDecoder::SipMessageDecoder() : sensitiveHeaderNames_(defaultSensitiveSipHeaderNames()) {}

SipMessageDecoder::SipMessageDecoder(QStringList sensitiveHeaderNames)
    : sensitiveHeaderNames_(std::move(sensitiveHeaderNames)) {}

QString SipMessageDecoder::quoted(const QString &line) const {
    return redactSipAuthorizationHeaders(line, sensitiveHeaderNames_, false);
}

bool SipMessageDecoder::isSensitive(const QString &headerName) const {
    const QStringView name = trimSipText(headerName);
    for (const QString &sensitive : sensitiveHeaderNames_) {
        if (name.compare(sensitive, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

void SipMessageDecoder::reset() {
    buffer_.clear();
    consumed_ = 0;
    scan_ = 0;
    pending_.reset();
}

SipDecodeResult SipMessageDecoder::add(QByteArrayView bytes) {
    SipDecodeResult result;
    if (bytes.isEmpty()) return result;
    // With nothing buffered the input is framed where it lies and only an unfinished tail is copied.
    const bool direct = buffer_.isEmpty();
    if (!direct) buffer_.append(bytes);
    const QByteArrayView data = direct ? bytes : QByteArrayView(buffer_);
    qsizetype consumed = direct ? 0 : consumed_;
    qsizetype scan = direct ? 0 : scan_;
    try {
        for (;;) {
            if (!pending_) {
                pending_ = nextHead(data, consumed, scan);
                if (!pending_) break;
            }
            const qsizetype end = pending_->bodyStart + pending_->bodyLength;
            if (data.size() < end) break;
            QByteArray body = pending_->bodyLength == 0
                                  ? QByteArray()
                                  : QByteArray(data.data() + pending_->bodyStart, pending_->bodyLength);
            result.messages.append(SipMessage(std::move(pending_->startLine), std::move(pending_->headers),
                                              std::move(body), SipMessage::Checked{}));
            pending_.reset();
            consumed = scan = end;
        }
    } catch (const SipMessageParseException &error) {
        reset();
        result.failure = error;
        return result;
    }

    if (consumed == data.size()) {
        reset();
        return result;
    }
    if (direct) {
        buffer_ = data.sliced(consumed).toByteArray();
    } else if (consumed >= 4096 || 2 * consumed >= data.size()) {
        buffer_.remove(0, consumed);
    } else {
        consumed_ = consumed;
        scan_ = scan;
        return result;
    }
    scan_ = scan - consumed;
    if (pending_) pending_->bodyStart -= consumed;
    consumed_ = 0;
    return result;
}

SipDecodeResult SipMessageDecoder::decodeMessage(QByteArrayView bytes) {
    reset();
    SipDecodeResult result = add(bytes);
    if (!result.failure && !buffer_.isEmpty()) {
        result.failure.emplace(pending_ ? QStringLiteral("SIP message ends before its body does.")
                                        : QStringLiteral("SIP message ends before its head does."));
    }
    reset();
    for (qsizetype i = 0; i < result.messages.size(); ++i) {
        const SipRequestLine *request = result.messages[i].requestLine();
        if (!request) continue;
        std::optional<QString> cseqMethod;
        try {
            cseqMethod = result.messages[i].cseq().method();
        } catch (const std::exception &) {
            continue;  // whoever reads the CSeq refuses it
        }
        // The CSeq keeps its method upper-cased, and requests are told apart the same way.
        if (*cseqMethod == text::toUpperCase(request->method())) continue;
        // The text first: `request` points into the messages about to be dropped.
        QString failure = QStringLiteral("SIP request method ") + request->method() +
                          QStringLiteral(" differs from its CSeq method ") + *cseqMethod + u'.';
        result.messages.remove(i, result.messages.size() - i);
        result.failure.emplace(std::move(failure));
        break;
    }
    return result;
}

std::optional<SipMessageDecoder::PendingFrame> SipMessageDecoder::nextHead(QByteArrayView data,
                                                                           qsizetype consumed,
                                                                           qsizetype &scan) {
    const char *bytes = data.data();
    const qsizetype size = data.size();
    qsizetype terminator = -1;
    for (qsizetype i = scan; i + 3 < size;) {
        const void *cr = std::memchr(bytes + i, '\r', size_t(size - 3 - i));
        if (!cr) break;
        i = static_cast<const char *>(cr) - bytes;
        if (bytes[i + 1] == '\n' && bytes[i + 2] == '\r' && bytes[i + 3] == '\n') {
            terminator = i;
            break;
        }
        ++i;
    }
    if (terminator < 0) {
        const qsizetype buffered = size - consumed;
        if (buffered > maxHeaderBytes) {
            // A head within the limit may still end here if the bytes past the limit begin its blank line.
            bool mayEnd = false;
            for (qsizetype k = std::max(size - 3, consumed); k <= consumed + maxHeaderBytes && !mayEnd; ++k) {
                mayEnd = std::memcmp(bytes + k, "\r\n\r\n", size_t(size - k)) == 0;
            }
            if (!mayEnd) fail(headerTooLarge());
        }
        scan = std::max(consumed, size - 3);
        return std::nullopt;
    }
    if (terminator - consumed > maxHeaderBytes) fail(headerTooLarge());

    PendingFrame frame = parseHead(bytes + consumed, terminator - consumed);
    frame.bodyStart = terminator + 4;
    return frame;
}

SipMessageDecoder::PendingFrame SipMessageDecoder::parseHead(const char *head, qsizetype size) {
    const HeadScan shape = scanHead(head, size);
    if (!shape.ascii) {
        try {
            text::validateUtf8(QByteArrayView(head, size));
        } catch (const FormatError &error) {
            fail(QStringLiteral("SIP header is not valid UTF-8."), error.toString());
        }
    }

    lines_.clear();
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i + 1 < size;) {
        const void *cr = std::memchr(head + i, '\r', size_t(size - 1 - i));
        if (!cr) break;
        i = static_cast<const char *>(cr) - head;
        if (head[i + 1] == '\n') {
            lines_.push_back({lineStart, i});
            lineStart = i + 2;
            i += 2;
        } else {
            ++i;
        }
    }
    lines_.push_back({lineStart, size});
    const qsizetype breaks = qsizetype(lines_.size()) - 1;

    if (size == 0 || lines_.front().begin == lines_.front().end)
        fail(QStringLiteral("SIP start line is missing."));

    // What the head as a whole rules out need not be looked for line by line: one display name in
    // UTF-8 leaves every other line ASCII, and without a lone CR or LF in the head no value can hold
    // a line break.
    const auto isAscii = [&](const char *begin, const char *end) {
        return shape.ascii || isAsciiBytes(begin, end);
    };
    const auto holdsBreak = [&](const char *begin, const char *end) {
        return shape.strayBreaks && (std::memchr(begin, '\r', size_t(end - begin)) ||
                                     std::memchr(begin, '\n', size_t(end - begin)));
    };

    std::optional<SipStartLine> startLine;
    QList<SipHeader> headers;
    QVarLengthArray<qsizetype, 4> contentLengths;
    size_t l = 0;
    try {
        const char *firstBegin = head + lines_.front().begin;
        const char *firstEnd = head + lines_.front().end;
        startLine.emplace(parseStartLine(startLineText(firstBegin, firstEnd, isAscii(firstBegin, firstEnd)),
                                         [this](const QString &line) { return quoted(line); }));
        headers.reserve(breaks);
        for (l = 1; l < lines_.size(); ++l) {
            const char *begin = head + lines_[l].begin;
            const char *end = head + lines_[l].end;
            if (begin == end) fail(QStringLiteral("Unexpected empty SIP header line."));
            if (*begin == ' ' || *begin == '\t') {
                if (headers.isEmpty()) fail(QStringLiteral("Folded SIP header has no preceding header."));
                // Appended in place: a head of many continuation lines must not cost quadratic time.
                SipHeader &previous = headers.last();
                const QString continuation = trimmedText(begin, end, isAscii(begin, end));
                if (holdsBreak(begin, end)) {
                    SipHeader(previous.name(), previous.value() + u' ' + continuation);  // throws
                }
                previous.value_.append(u' ').append(continuation);
                continue;
            }
            const char *colon = static_cast<const char *>(std::memchr(begin, ':', size_t(end - begin)));
            if (!colon || colon == begin) {
                // Right after a sensitive header, a line that is no header of its own can only be the
                // rest of that header's value, its folding lost.
                const bool rest = !headers.isEmpty() && isSensitive(headers.last().name());
                fail(QStringLiteral("Malformed SIP header: ") +
                     (rest ? QStringLiteral("<redacted>")
                           : quoted(fromBytes(begin, end, isAscii(begin, end)))));
            }
            const char *nameEnd = colon;
            while (nameEnd > begin && isAsciiSpace(nameEnd[-1])) --nameEnd;
            if (isPlainTokenBytes(begin, nameEnd) && !holdsBreak(colon + 1, end)) {
                // A printable ASCII name before the first colon is a valid name, and a value without a
                // line break a valid value.
                QString name = knownHeaderName(begin, nameEnd);
                if (name.isNull()) name = QString::fromLatin1(begin, nameEnd - begin);
                if (isContentLengthBytes(begin, nameEnd)) contentLengths.append(headers.size());
                headers.append(SipHeader(std::move(name),
                                         trimmedText(colon + 1, end, isAscii(colon + 1, end)),
                                         SipHeader::Checked{}));
            } else {
                const bool ascii = isAscii(begin, end);
                SipHeader header(trimmedText(begin, colon, ascii), trimmedText(colon + 1, end, ascii));
                if (isContentLengthName(header.name())) contentLengths.append(headers.size());
                headers.append(std::move(header));
            }
        }
    } catch (const ArgumentError &error) {
        // The refused value of a header that carries credentials is not shown, nor the refused line
        // right after one, which can only be the rest of its value.
        bool hidden = false;
        if (l > 0) {
            const char *begin = head + lines_[l].begin;
            const char *end = head + lines_[l].end;
            const QString line = fromBytes(begin, end, isAscii(begin, end));
            hidden = (!headers.isEmpty() && isSensitive(headers.last().name())) ||
                     (*begin != ' ' && *begin != '\t' && quoted(line) != line);
        }
        fail(QStringLiteral("Malformed SIP message head."),
             hidden ? ArgumentError(error.message(), error.name(), QStringLiteral("<redacted>")).toString()
                    : error.toString());
    }

    std::optional<qint64> bodyLength;
    for (qsizetype index : contentLengths) {
        const SipHeader &header = headers[index];
        const std::optional<qint64> length = text::readInteger(header.value());
        if (!length || *length < 0) fail(QStringLiteral("Invalid Content-Length value: ") + header.value());
        if (bodyLength && *bodyLength != *length) fail(QStringLiteral("Conflicting Content-Length headers."));
        bodyLength = length;
    }
    if (bodyLength && *bodyLength > maxBodyBytes) {
        fail(QStringLiteral("SIP body exceeds ") + QString::number(maxBodyBytes) + QStringLiteral(" bytes."));
    }
    return PendingFrame{std::move(*startLine), std::move(headers), 0, bodyLength.value_or(0)};
}

}  // namespace vexo
