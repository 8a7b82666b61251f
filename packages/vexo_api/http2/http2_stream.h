#pragma once

// The request, the events and the one ending of an HTTP/2 stream, as the keep-alive client reports
// them. Every handler call runs on the client's scheduler thread; for one stream the order is
// onHeaders, any number of onData, at most one onTrailers, then onEnd exactly once. onEnd never runs
// inside request() itself, and nothing runs after it.
//
//     Http2StreamHandler handler;
//     handler.onData = [&](QByteArrayView chunk) { body += chunk; };
//     handler.onEnd = [&](const Http2StreamEnd &end) { if (end.kind != Http2StreamEndKind::completed)
//     fail(end.text()); }; auto stream = client.request(std::move(request), std::move(handler));

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/async/unique_function.h"
#include "platform/errors/errors.h"

namespace vexo::api {

struct Http2Header {
    QByteArray name;  // lower case, as HTTP/2 carries it
    QByteArray value;
    friend bool operator==(const Http2Header &, const Http2Header &) = default;
};
using Http2Headers = std::vector<Http2Header>;

struct Http2Request {
    QUrl url{};  // scheme, host and port choose the connection; path and query the :path
    QByteArray method = "POST";
    Http2Headers headers{};
    QByteArray body{};
};

enum class Http2StreamEndKind {
    completed,        // the server ended its side cleanly
    reset,            // the server reset the stream (errorCode)
    streamError,      // our side reset the stream for a protocol fault in it (errorCode)
    cancelled,        // we cancelled it (the server saw RST_STREAM CANCEL)
    refusedByGoaway,  // the server's GOAWAY named a last stream below it
    neverSent,        // its HEADERS never left
    connectionLost,   // the connection failed, was refused or went away while it was open
};

// The sentence by which a caller knows that the server never took the stream up.
inline constexpr char notProcessedSentence[] = "This stream was not processed and can therefore be retried";

struct Http2StreamEnd {
    Http2StreamEndKind kind = Http2StreamEndKind::completed;
    std::uint32_t errorCode = 0;  // the HTTP/2 error code of a reset, a GOAWAY or a stream error
    // True only when the connection had come up and then went away before the server took the
    // stream: below a GOAWAY's last stream, or HEADERS that never left.
    bool notProcessed = false;
    QString detail{};  // why the connection failed or ended, when it did

    // "stream reset, REFUSED_STREAM", "connection lost: PING time-out", ...; carries the
    // not-processed sentence exactly when notProcessed is true.
    QString text() const;
};

// A stream that did not complete, as an error: its text is the ending's text.
class Http2StreamException : public Error {
public:
    explicit Http2StreamException(Http2StreamEnd end) : Error(end.text()), end_(std::move(end)) {}
    const Http2StreamEnd &end() const { return end_; }

private:
    Http2StreamEnd end_;
};

// The HTTP/2 name of an error code ("CANCEL"), or its number in hexadecimal.
QString http2ErrorCodeName(std::uint32_t code);

struct Http2StreamHandler {
    async::UniqueFunction<void(int status, const Http2Headers &headers)> onHeaders{};
    async::UniqueFunction<void(QByteArrayView chunk)> onData{};
    async::UniqueFunction<void(const Http2Headers &trailers)> onTrailers{};
    async::UniqueFunction<void(const Http2StreamEnd &end)> onEnd{};
};

namespace detail {
class Http2StreamControl {
public:
    virtual ~Http2StreamControl() = default;
    virtual void cancelStream(std::uint64_t token) = 0;
};
}  // namespace detail

// The caller's hold on a stream: cancel() ends it as cancelled (safe from inside any of its
// callbacks, and a no-op once it has ended). Dropping the handle does not cancel the stream.
class Http2StreamHandle {
public:
    Http2StreamHandle() = default;
    Http2StreamHandle(std::weak_ptr<detail::Http2StreamControl> control, std::uint64_t token)
        : control_(std::move(control)), token_(token) {}
    void cancel() {
        if (auto control = control_.lock()) control->cancelStream(token_);
    }

private:
    std::weak_ptr<detail::Http2StreamControl> control_;
    std::uint64_t token_ = 0;
};

}  // namespace vexo::api
