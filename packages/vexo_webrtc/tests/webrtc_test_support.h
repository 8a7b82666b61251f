#pragma once

#include <gtest/gtest.h>

#include <exception>

#include "platform/async/fake_scheduler.h"
#include "platform/async/future.h"
#include "platform/engine/engine.h"
#include "vexo_webrtc/testing/scripted_webrtc_plugin.h"
#include "vexo_webrtc/vexo_webrtc_native.h"

namespace vexo::webrtc_test {

struct Fixture {
    async::FakeScheduler scheduler;
    engine::Engine engine{scheduler};
    ScriptedWebRtcPlugin plugin{engine};
    VexoWebRtcNative native{engine.messenger()};

    template <class T>
    T value(async::Future<T> future) {
        scheduler.runUntilIdle();
        if (future.hasError()) {
            ADD_FAILURE() << "failed: " << async::errorText(future.error().exception).toStdString();
            throw std::runtime_error("no value");
        }
        EXPECT_TRUE(future.hasValue());
        return future.value();
    }

    void value(async::Future<void> future) {
        scheduler.runUntilIdle();
        if (future.hasError())
            ADD_FAILURE() << "failed: " << async::errorText(future.error().exception).toStdString();
        EXPECT_TRUE(future.isCompleted());
    }

    // The text form of the error the future failed with, "<no failure>" when it succeeded.
    template <class T>
    QString failure(async::Future<T> future) {
        scheduler.runUntilIdle();
        if (!future.hasError()) return QStringLiteral("<no failure>");
        return async::errorText(future.error().exception);
    }

    value::Value lastArguments() const {
        return plugin.requests().empty() ? value::Value() : plugin.requests().back().arguments;
    }
};

inline QString protocol(const QString &message) {
    return QStringLiteral("VexoWebRtcProtocolException: ") + message;
}

inline VexoWebRtcSessionDescription offer(const char *sdp = "v=0 offer") {
    return {VexoWebRtcSessionDescriptionType::offer, QString::fromUtf8(sdp)};
}
inline VexoWebRtcSessionDescription answer(const char *sdp = "v=0 answer") {
    return {VexoWebRtcSessionDescriptionType::answer, QString::fromUtf8(sdp)};
}

// Any command's future, for tables of commands.
template <class T>
async::Future<void> settled(async::Future<T> future) {
    co_await future;
}

}  // namespace vexo::webrtc_test
