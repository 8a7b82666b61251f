#pragma once

// The error of a Connect call: a status code, a message, the response metadata, the error details
// the server attached, and the cause when the failure came from below (HTTP/2, a malformed
// response). Its text form is the Connect libraries' "[<code>] <message>", or "[<code>]" when the
// message is empty.
//
//     throw ConnectException(ConnectCode::unauthenticated, failure.message());
//     catch (const ConnectException &e) { if (e.code() == ConnectCode::unavailable) ... }

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>
#include <vector>

#include "platform/errors/errors.h"
#include "vexo_api/http2/http2_stream.h"

namespace vexo::api {

enum class ConnectCode {
    canceled,
    unknown,
    invalidArgument,
    deadlineExceeded,
    notFound,
    alreadyExists,
    permissionDenied,
    resourceExhausted,
    failedPrecondition,
    aborted,
    outOfRange,
    unimplemented,
    internal,
    unavailable,
    dataLoss,
    unauthenticated,
};

// "invalid_argument", as the wire and the failure codes spell it.
QString connectCodeName(ConnectCode code);
std::optional<ConnectCode> connectCodeFromName(QStringView name);
// The code of an HTTP error without a Connect error body.
ConnectCode connectCodeFromHttpStatus(int status);
// The code of a stream the server reset with this HTTP/2 error code.
ConnectCode connectCodeFromHttp2Error(std::uint32_t code);

struct ConnectErrorDetail {
    QString type;
    QByteArray value;
    friend bool operator==(const ConnectErrorDetail &, const ConnectErrorDetail &) = default;
};

class ConnectException : public Error {
public:
    ConnectException(ConnectCode code, QString message, Http2Headers metadata = {},
                     std::vector<ConnectErrorDetail> details = {}, std::exception_ptr cause = nullptr);

    ConnectCode code() const { return code_; }
    const Http2Headers &metadata() const { return metadata_; }
    const std::vector<ConnectErrorDetail> &details() const { return details_; }
    const std::exception_ptr &cause() const { return cause_; }
    QString toString() const override;

private:
    ConnectCode code_;
    Http2Headers metadata_;
    std::vector<ConnectErrorDetail> details_;
    std::exception_ptr cause_;
};

}  // namespace vexo::api
