#include "vexo_calling/sip_engine/calls/dialog_id.h"

namespace vexo {

std::optional<SipDialogId> SipDialogId::ofReceivedRequest(const SipMessage &request) {
    try {
        const std::optional<QString> localTag = request.to().tag();
        const std::optional<QString> remoteTag = request.from().tag();
        if (!localTag || localTag->isEmpty() || !remoteTag || remoteTag->isEmpty()) return std::nullopt;
        return SipDialogId{.callId = request.callId(), .localTag = *localTag, .remoteTag = *remoteTag};
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

}  // namespace vexo
