#include "vexo_calling_vexo_webrtc/to_calling_session_description.h"

#include <gtest/gtest.h>

namespace vexo {
namespace {

TEST(ToCallingSessionDescription, KeepsTheTypeAndTheSdpAsProduced) {
    const QString sdp = QStringLiteral(" v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\n");
    for (const auto &[native, calling] :
         {std::pair{VexoWebRtcSessionDescriptionType::offer, SessionDescriptionType::offer},
          std::pair{VexoWebRtcSessionDescriptionType::answer, SessionDescriptionType::answer}}) {
        const SessionDescription converted =
            toCallingSessionDescription(VexoWebRtcSessionDescription(native, sdp));
        EXPECT_EQ(converted.type(), calling);
        EXPECT_EQ(converted.sdp(), sdp);  // not trimmed
    }
}

}  // namespace
}  // namespace vexo
