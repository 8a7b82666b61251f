// Feeds arbitrary bytes to SipMessageDecoder, whole, in pieces and as one WebSocket message, and
// checks that it never throws, that framing does not depend on how the input is cut, that every decoded
// message survives encoding, and that the header accessors fail only with the errors they name.

#include <cstdint>
#include <cstdlib>

#include "vexo_calling/sip_engine/message/codec.h"
#include "vexo_calling/sip_engine/message/reason_header.h"
#include "vexo_calling/sip_engine/message/signaling_metadata.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void readHeaders(const vexo::SipMessage &message) {
    const auto attempt = [](auto &&read) {
        try {
            read();
        } catch (const vexo::Error &) {
            // Malformed values are reported as named errors; anything else escapes and is a finding.
        }
    };
    attempt([&] { message.callId(); });
    attempt([&] { message.cseq(); });
    attempt([&] { message.topVia(); });
    attempt([&] { message.to(); });
    attempt([&] { message.from(); });
    attempt([&] { message.contactOrFromUri(); });
    attempt([&] { message.sdpAnswer(); });
    attempt([&] { vexo::signalingHeadersFromSipMessage(message); });
    attempt([&] { vexo::retryAfterDeltaSeconds(message.headerValue(u"Retry-After")); });
    for (const vexo::SipHeader &header : message.headersNamed(u"Via"))
        attempt([&] { vexo::SipViaValue::parseList(header.value()); });
    for (const vexo::SipHeader &header : message.headersNamed(u"Record-Route")) {
        attempt([&] {
            for (const QString &route : vexo::splitSipHeaderList(header.value(), u','))
                vexo::SipNameAddressValue::parse(route);
        });
    }
    vexo::SipReasonHeaderParser().reasonsOf(message);
    message.failureDetails(QStringLiteral("c"), QStringLiteral("t"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    vexo::SipMessageDecoder whole;
    const vexo::SipDecodeResult once = whole.add(input);

    // The same bytes cut into pieces whose sizes come from the input itself.
    vexo::SipMessageDecoder pieces;
    QList<vexo::SipMessage> collected;
    bool failed = false;
    for (qsizetype at = 0; at < input.size();) {
        const qsizetype length = std::min<qsizetype>(input.size() - at, 1 + (uchar(input[at]) % 37));
        vexo::SipDecodeResult result = pieces.add(input.sliced(at, length));
        collected += result.messages;
        failed = failed || result.failure.has_value();
        at += length;
    }
    if (!once.failure) {
        require(!failed);
        require(collected == once.messages);
    }

    // Taken as one WebSocket message, the same bytes give the same messages, or the first of them
    // with a failure: what is left over or a request whose CSeq names another method.
    const vexo::SipDecodeResult alone = pieces.decodeMessage(input);
    require(alone.messages.size() <= once.messages.size());
    for (qsizetype i = 0; i < alone.messages.size(); ++i) require(alone.messages[i] == once.messages[i]);
    if (!alone.failure) require(!once.failure && alone.messages == once.messages);

    const vexo::SipMessageEncoder encoder;
    for (const vexo::SipMessage &message : once.messages) {
        readHeaders(message);
        vexo::SipMessageDecoder again;
        const vexo::SipDecodeResult first = again.add(encoder.encode(message));
        require(!first.failure && first.messages.size() == 1);
        const QByteArray stable = encoder.encode(first.messages.front());
        const vexo::SipDecodeResult second = again.add(stable);
        require(!second.failure && second.messages.size() == 1);
        require(encoder.encode(second.messages.front()) == stable);
    }
    return 0;
}
