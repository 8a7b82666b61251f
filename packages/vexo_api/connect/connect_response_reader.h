#pragma once

// The parts of a Connect response that come from the peer as bytes: the envelopes of a server
// stream, the end-stream message, and the error JSON of a failed call. Everything here is hostile
// input: a declared length is checked against the limit before anything is kept, and buffers grow
// only with bytes that arrived.
//
//     ConnectEnvelopeReader reader(64 << 20);
//     for (auto &envelope : reader.add(chunk)) envelope.endStream ? finish(envelope.payload) :
//     deliver(envelope.payload);

#include <QByteArray>
#include <QByteArrayView>
#include <optional>
#include <vector>

#include "vexo_api/connect/connect_exception.h"
#include "vexo_api/http2/http2_stream.h"

namespace vexo::api {

class ConnectEnvelopeReader {
public:
    struct Envelope {
        bool endStream = false;
        QByteArray payload;
    };

    explicit ConnectEnvelopeReader(qint64 maxMessageBytes) : maxMessageBytes_(maxMessageBytes) {}

    // The envelopes completed by `bytes`. Throws ConnectException(unknown) for a compressed envelope
    // or one that declares more than the limit; the reader is then of no further use.
    std::vector<Envelope> add(QByteArrayView bytes);
    // Bytes of an envelope that has not arrived whole.
    bool hasPartial() const { return !buffer_.isEmpty(); }

private:
    qint64 maxMessageBytes_;
    QByteArray buffer_;
};

// The Connect error of a unary error body, or nullopt when the body is not Connect's error JSON.
// A body `cut` at its bound is read as far as it goes: its code, and its message when that came
// whole before the cut.
std::optional<ConnectException> parseConnectErrorJson(const QByteArray &body, const Http2Headers &metadata,
                                                      bool cut = false);

struct ConnectEndStream {
    std::optional<ConnectException> error;
    Http2Headers metadata;
};
// The end-stream message of a server stream; ConnectException(unknown) when it is not valid.
ConnectEndStream parseConnectEndStream(const QByteArray &json, const Http2Headers &headers);

// A text from the peer as it may go into an error: at most 4096 characters (then "…"), passed
// through the program's redactor (platform/text/secret_redaction.h): "password=hunter2" becomes
// "password=<redacted>", a bare "Bearer eyJ..." "<redacted-auth>".
QString clippedPeerText(QString text);

// "The response message of <n> bytes exceeds the limit of <limit> bytes."
QString connectSizeLimitMessage(qint64 size, qint64 limit);

}  // namespace vexo::api
