#pragma once

// What names one dialog on this side: its Call-ID, this side's tag and the peer's (RFC 3261 §12).
// Two calls can share a Call-ID (a call to oneself, a queue that rings the caller's own client),
// never all three. A request received inside the dialog carries the peer's tag in From and this
// side's in To; a response to one of this side's requests the other way round.
//
//     const auto id = SipDialogId::ofReceivedRequest(bye);   // none without both tags
//     if (id && *id == session.dialogId()) ...
//
// An immutable value; usable from any thread.

#include <QHashFunctions>
#include <QString>
#include <optional>

#include "vexo_calling/sip_engine/message/message.h"

namespace vexo {

struct SipDialogId {
    QString callId;
    QString localTag;
    QString remoteTag;

    // None when the Call-ID, From or To cannot be read, or a tag is missing or empty.
    static std::optional<SipDialogId> ofReceivedRequest(const SipMessage &request);

    friend bool operator==(const SipDialogId &, const SipDialogId &) = default;
};

inline size_t qHash(const SipDialogId &id, size_t seed = 0) {
    return qHashMulti(seed, id.callId, id.localTag, id.remoteTag);
}

}  // namespace vexo
