#include "vexo_api/connect/connect_exception.h"

#include <array>
#include <utility>

namespace vexo::api {
namespace {

constexpr std::array<std::pair<ConnectCode, const char *>, 16> names{{
    {ConnectCode::canceled, "canceled"},
    {ConnectCode::unknown, "unknown"},
    {ConnectCode::invalidArgument, "invalid_argument"},
    {ConnectCode::deadlineExceeded, "deadline_exceeded"},
    {ConnectCode::notFound, "not_found"},
    {ConnectCode::alreadyExists, "already_exists"},
    {ConnectCode::permissionDenied, "permission_denied"},
    {ConnectCode::resourceExhausted, "resource_exhausted"},
    {ConnectCode::failedPrecondition, "failed_precondition"},
    {ConnectCode::aborted, "aborted"},
    {ConnectCode::outOfRange, "out_of_range"},
    {ConnectCode::unimplemented, "unimplemented"},
    {ConnectCode::internal, "internal"},
    {ConnectCode::unavailable, "unavailable"},
    {ConnectCode::dataLoss, "data_loss"},
    {ConnectCode::unauthenticated, "unauthenticated"},
}};
static_assert(names.size() == static_cast<std::size_t>(ConnectCode::unauthenticated) + 1);

}  // namespace

QString connectCodeName(ConnectCode code) {
    for (const auto &[value, name] : names) {
        if (value == code) return QString::fromLatin1(name);
    }
    return QStringLiteral("unknown");
}

std::optional<ConnectCode> connectCodeFromName(QStringView name) {
    for (const auto &[value, text] : names) {
        if (name == QLatin1String(text)) return value;
    }
    return std::nullopt;
}

ConnectCode connectCodeFromHttpStatus(int status) {
    switch (status) {
        case 400:
            return ConnectCode::internal;
        case 401:
            return ConnectCode::unauthenticated;
        case 403:
            return ConnectCode::permissionDenied;
        case 404:
            return ConnectCode::unimplemented;
        case 429:
        case 502:
        case 503:
        case 504:
            return ConnectCode::unavailable;
        default:
            return ConnectCode::unknown;
    }
}

ConnectCode connectCodeFromHttp2Error(std::uint32_t code) {
    switch (code) {
        case 0x1:  // PROTOCOL_ERROR
        case 0x2:  // INTERNAL_ERROR
        case 0x3:  // FLOW_CONTROL_ERROR
        case 0x4:  // SETTINGS_TIMEOUT
        case 0x6:  // FRAME_SIZE_ERROR
        case 0x9:  // COMPRESSION_ERROR
        case 0xa:  // CONNECT_ERROR
            return ConnectCode::internal;
        case 0x7:
            return ConnectCode::unavailable;  // REFUSED_STREAM
        case 0x8:
            return ConnectCode::canceled;  // CANCEL
        case 0xb:
            return ConnectCode::resourceExhausted;  // ENHANCE_YOUR_CALM
        case 0xc:                                   // INADEQUATE_SECURITY
        case 0xd:
            return ConnectCode::permissionDenied;  // HTTP_1_1_REQUIRED
        default:
            return ConnectCode::unknown;  // NO_ERROR too early, STREAM_CLOSED, unknown codes
    }
}

ConnectException::ConnectException(ConnectCode code, QString message, Http2Headers metadata,
                                   std::vector<ConnectErrorDetail> details, std::exception_ptr cause)
    : Error(std::move(message)),
      code_(code),
      metadata_(std::move(metadata)),
      details_(std::move(details)),
      cause_(std::move(cause)) {}

QString ConnectException::toString() const {
    const QString code = QLatin1Char('[') + connectCodeName(code_) + QLatin1Char(']');
    return message().isEmpty() ? code : code + QLatin1Char(' ') + message();
}

}  // namespace vexo::api
