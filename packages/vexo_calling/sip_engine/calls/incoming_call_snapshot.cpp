#include "vexo_calling/sip_engine/calls/incoming_call_snapshot.h"

#include <array>

#include "platform/async/scheduler.h"
#include "vexo_calling/sip_engine/auth/authorization.h"
#include "vexo_calling/sip_engine/calls/sip_dialog.h"
#include "vexo_calling/sip_engine/transaction/client_transaction.h"
#include "vexo_calling/sip_engine/transport/transport.h"

namespace vexo {

bool isTerminal(SipIncomingCallState state) {
    return state == SipIncomingCallState::terminated || state == SipIncomingCallState::failed ||
           state == SipIncomingCallState::disposed;
}

SipIncomingCallException::SipIncomingCallException(CallingFailureKind kind, QString message,
                                                   std::optional<int> statusCode, TextMap details,
                                                   std::exception_ptr cause,
                                                   std::optional<QString> causeStackTrace)
    : Error(std::move(message)),
      kind_(kind),
      statusCode_(statusCode),
      details_(std::move(details)),
      cause_(std::move(cause)),
      causeStackTrace_(std::move(causeStackTrace)) {}

QString SipIncomingCallException::toString() const {
    return QStringLiteral("SipIncomingCallException(") + enumText(kind_) + QStringLiteral("): ") + message();
}

SipIncomingCallException toIncomingCallException(const std::exception_ptr &error) {
    using Kind = CallingFailureKind;
    const std::optional<QString> stackTrace = presentStackTrace(async::stackTraceOf(error));
    try {
        std::rethrow_exception(error);
    } catch (const SipTransportException &e) {
        return SipIncomingCallException(Kind::transport, e.message(), std::nullopt, {},
                                        e.cause() ? e.cause() : error,
                                        e.causeStackTrace() ? e.causeStackTrace() : stackTrace);
    } catch (const SipAuthorizationException &e) {
        return SipIncomingCallException(Kind::authentication, e.message(), std::nullopt, {}, error,
                                        stackTrace);
    } catch (const SipIncomingCallException &e) {
        return e;
    } catch (const SipDialogException &e) {
        switch (e.kind()) {
            case SipDialogFailureKind::canceled:
                return SipIncomingCallException(Kind::canceled, e.message(), e.statusCode(), e.details(),
                                                e.cause(), e.causeStackTrace());
            case SipDialogFailureKind::authorization:
                // This side reports an authorization failure without the response's status or details.
                return SipIncomingCallException(Kind::authentication, e.message(), std::nullopt, {},
                                                e.cause(), e.causeStackTrace());
            case SipDialogFailureKind::protocol: {
                // A 2xx whose answer is unusable is no failure response: this side names no status then.
                const bool success = e.statusCode() && *e.statusCode() >= 200 && *e.statusCode() <= 299;
                return SipIncomingCallException(
                    Kind::protocol, e.message(), success ? std::nullopt : e.statusCode(),
                    success ? TextMap() : e.details(), e.cause(), e.causeStackTrace());
            }
            case SipDialogFailureKind::rejected:
                return SipIncomingCallException(Kind::rejected, e.message(), e.statusCode(), e.details(),
                                                e.cause(), e.causeStackTrace());
        }
        return SipIncomingCallException(Kind::protocol, e.message());
    } catch (const SipClientTransactionException &e) {
        static constexpr std::array<Kind, 4> kinds{Kind::timeout, Kind::transport, Kind::protocol,
                                                   Kind::canceled};
        return SipIncomingCallException(kinds[static_cast<std::size_t>(e.kind())], e.message(), std::nullopt,
                                        {}, e.cause() ? e.cause() : error,
                                        e.causeStackTrace() ? e.causeStackTrace() : stackTrace);
    } catch (...) {
        return SipIncomingCallException(Kind::protocol,
                                        QStringLiteral("Unexpected incoming SIP dialog negotiation failure."),
                                        std::nullopt, {}, error, stackTrace);
    }
}

}  // namespace vexo
