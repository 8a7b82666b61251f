#include <gtest/gtest.h>

#include "vexo_calling/sip_engine/calls/remote_reinvite.h"

namespace vexo {
namespace {

TEST(SdpIndicatesRemoteHold, ReadsThePortZeroRuleThenTheAudioDirection) {
    struct Case {
        const char *name;
        const char *sdp;
        bool held;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"audio port 0", "v=0\r\nm=audio 0 RTP/AVP 0\r\na=sendrecv\r\n", true},
             {"audio port 0, LF only", "v=0\nm=audio 0 RTP/AVP 0\n", true},
             {"audio port 0 after runs of spaces", "v=0\r\nm=audio   0   RTP/AVP 0\r\n", true},
             {"port 00 is a port", "v=0\r\nm=audio 00 RTP/AVP 0\r\n", false},
             {"a video port 0 is no hold", "v=0\r\nm=audio 4000 RTP/AVP 0\r\nm=video 0 RTP/AVP 96\r\n",
              false},
             {"sendonly in the audio section", "v=0\r\nm=audio 4000 RTP/AVP 0\r\na=sendonly\r\n", true},
             {"inactive in the audio section", "v=0\r\nm=audio 4000 RTP/AVP 0\r\na=inactive\r\n", true},
             {"inactive, LF only", "v=0\nm=audio 4000 RTP/AVP 0\na=inactive\n", true},
             {"recvonly is not held", "v=0\r\nm=audio 4000 RTP/AVP 0\r\na=recvonly\r\n", false},
             {"sendrecv is not held", "v=0\r\nm=audio 4000 RTP/AVP 0\r\na=sendrecv\r\n", false},
             {"no direction is not held", "v=0\r\nm=audio 4000 RTP/AVP 0\r\n", false},
             {"a session-level direction before the first m= line",
              "v=0\r\na=sendonly\r\nm=audio 4000 RTP/AVP 0\r\n", true},
             {"the audio section's direction over the session's",
              "v=0\r\na=sendonly\r\nm=audio 4000 RTP/AVP 0\r\na=sendrecv\r\n", false},
             {"a direction inside m=video is ignored",
              "v=0\r\nm=audio 4000 RTP/AVP 0\r\nm=video 5000 RTP/AVP 96\r\na=sendonly\r\n", false},
             {"trailing text makes no direction", "v=0\r\nm=audio 4000 RTP/AVP 0\r\na=sendonly \r\n", false},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sdpIndicatesRemoteHold(QString::fromUtf8(c.sdp)), c.held);
    }
}

}  // namespace
}  // namespace vexo
