#pragma once

// The application's view of a received SIP request: its headers as SignalingHeaders and, for a
// dialog-creating request, the CallSignalingMetadata of the dialog.
//
// Every header goes in under its canonical name (compact forms expanded), values in message order,
// transport-owned ones included. A header whose name is no signalling token is left out and counted
// rather than failing the whole message, since received traffic is not ours to refuse. Pure; any thread.
//
//     int dropped = 0;
//     SignalingHeaders headers = signalingHeadersFromSipMessage(invite, &dropped);
//     headers.valueOf("x-queue");   // "sales"

#include <optional>

#include "vexo_calling/contracts/call_signaling_metadata.h"
#include "vexo_calling/contracts/signaling_headers.h"
#include "vexo_calling/sip_engine/message/message.h"

namespace vexo {

// `droppedHeaderCount`, when given, receives the number of header fields left out.
SignalingHeaders signalingHeadersFromSipMessage(const SipMessage &message, int *droppedHeaderCount = nullptr);

// The dialog (Call-ID, local and remote tag) with the message's headers. Throws ArgumentError
// (callId) "Signaling Call-ID must not be empty." for a blank Call-ID.
CallSignalingMetadata callSignalingMetadataFromSipMessage(const SipMessage &message,
                                                          const std::optional<QString> &localTag,
                                                          const std::optional<QString> &remoteTag,
                                                          const QString &callId,
                                                          int *droppedHeaderCount = nullptr);

}  // namespace vexo
