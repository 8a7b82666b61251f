#pragma once

// The kind of an application message. Each value carries the action text this system writes and
// the word a received action text (trimmed, lower-cased) is recognised by; unknown has no word.
//
//     actionText(VexoCallingMessageAction::updateStatus);        // "UpdateStatus"
//     parseCallingMessageAction(" UPDATESTATUS ");               // updateStatus
//     parseCallingMessageAction("ping");                         // unknown

#include <QString>
#include <optional>

namespace vexo {

enum class VexoCallingMessageAction {
    offeringAgent,
    attendedTransferCallData,
    updateStatus,
    answeredChangeStatus,
    sos,
    talk,
    unknown
};

QString actionText(VexoCallingMessageAction action);
std::optional<QString> recognisedWord(VexoCallingMessageAction action);
// Unknown for none and for any text that is not a recognised word.
VexoCallingMessageAction parseCallingMessageAction(const std::optional<QString> &text);

}  // namespace vexo
