#pragma once

// Names one confirmed dialog from outside it: the transfer that replaces a call puts these four
// values into the Replaces of its REFER, and either kind of call session hands out its own.
//
//     SipDialogReference reference = session.dialogReference();
//     reference.callId;      // the dialog's SIP Call-ID
//     reference.remoteTag;   // the peer's tag, never empty
//
// A value; usable from any thread.

#include <QString>

namespace vexo {

struct SipDialogReference {
    QString remoteUri;  // the peer's address in this dialog
    QString callId;
    QString localTag;
    QString remoteTag;
    friend bool operator==(const SipDialogReference &, const SipDialogReference &) = default;
};

}  // namespace vexo
