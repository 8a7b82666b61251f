#include <gtest/gtest.h>

#include "call_client_fixture.h"

namespace vexo::testing {
namespace {

CallingFailure scripted(const char *code) {
    return CallingFailure(QString::fromLatin1(code), CallingFailureKind::internal,
                          QStringLiteral("scripted"));
}

TEST(RuntimeCallingClientStopErrors, TheRegistrationErrorWinsThenTheRuntimeErrorThenTheCleanUpError) {
    struct Case {
        const char *name;
        bool registrationFails;
        bool runtimeFails;
        bool closeFails;
        const char *expected;
    };
    for (const Case &c : {
             Case{"all three", true, true, true, "registration.stop_failed"},
             Case{"runtime and clean-up", false, true, true, "runtime.stop_failed"},
             Case{"clean-up only", false, false, true, "media.close_failed"},
             Case{"none", false, false, false, nullptr},
         }) {
        SCOPED_TRACE(c.name);
        CallClientFixture f;
        f.startRegistered();
        const CallId callId = f.activeOutgoingCall();
        // A loss of signalling restricts the controls; every stop lifts that, failed or not.
        f.runtime.pushConnectionState(SignalingConnectionState::reconnecting);
        f.flush();
        ASSERT_TRUE(f.client->snapshot().controlRestriction());

        if (c.registrationFails) f.runtime.failNext("stopRegistration", scripted("registration.stop_failed"));
        if (c.runtimeFails) {
            f.runtime.beforeNextAnswer("stopRegistration",
                                       [&f] { f.runtime.setState(CallingRuntimeState::failed); });
            f.runtime.failNext("stop", scripted("runtime.stop_failed"));
        }
        if (c.closeFails) f.media->failNext("close", scripted("media.close_failed"));
        auto stopped = f.client->stopRegistration();
        f.flush();

        if (c.expected) {
            EXPECT_EQ(f.failureOf(stopped).code(), c.expected);
        } else {
            EXPECT_TRUE(stopped.hasValue()) << CallClientFixture::outcome(stopped);
        }
        // Whatever failed, the call has ended locally and the restriction is gone.
        EXPECT_EQ(f.state(callId), CallState::terminated);
        EXPECT_EQ(f.call(callId).endReason(), CallEndReason::localHangup);
        EXPECT_FALSE(f.client->snapshot().controlRestriction());
        EXPECT_EQ(f.countOf<CallingControlRestrictionChangedEvent>(), 2);  // set, then lifted
        EXPECT_EQ(f.countCommands("hangupCall"), 1);
    }
}

}  // namespace
}  // namespace vexo::testing
