#pragma once

// SipDialogNegotiationResult: what a successful hold or resume re-INVITE brought back, for either
// kind of call session: the peer's SDP answer and the 2xx it came in.
//
// An immutable value; usable from any thread.

#include <QString>

#include "vexo_calling/contracts/session_description.h"

namespace vexo {

struct SipDialogNegotiationResult {
    SessionDescription answer;  // of type answer
    int statusCode;
    QString reasonPhrase;
};

}  // namespace vexo
