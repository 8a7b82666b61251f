#include "vexo_calling_vexo_webrtc/to_calling_session_description.h"

#include "platform/errors/errors.h"

namespace vexo {

SessionDescription toCallingSessionDescription(const VexoWebRtcSessionDescription &description) {
    switch (description.type()) {
        case VexoWebRtcSessionDescriptionType::offer:
            return SessionDescription(SessionDescriptionType::offer, description.sdp());
        case VexoWebRtcSessionDescriptionType::answer:
            return SessionDescription(SessionDescriptionType::answer, description.sdp());
        case VexoWebRtcSessionDescriptionType::unknown:
            break;
    }
    throw StateError(QStringLiteral("Unknown native session description type."));
}

}  // namespace vexo
