#pragma once

// Turns application messages into SIP MESSAGE bodies and back: one compact JSON object in UTF-8,
// the envelope's keys first, then the action's, in a fixed order; absent fields are left out.
// Decoding never throws: a body it cannot read becomes a VexoInvalidCallingMessage with the reason.
//
//     const VexoCallingMessageCodec codec;
//     codec.encode(VexoSosMessage{.envelope = {.action = VexoCallingMessageAction::sos, .version = 1}});
//         // {"action":"SosMessage","version":1}
//     codec.decode("[]");   // VexoInvalidCallingMessage "The message payload must be a JSON object."

#include <QString>
#include <nlohmann/json.hpp>

#include "vexo_calling_integration/messages/vexo_calling_message.h"

namespace vexo {

class VexoCallingMessageCodec {
public:
    nlohmann::ordered_json toJson(const VexoCallingMessage &message) const;
    QString encode(const VexoCallingMessage &message) const;
    VexoCallingMessage decode(const QString &body) const;
};

}  // namespace vexo
