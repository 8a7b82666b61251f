#pragma once

// A RuntimeCallingClient over the fake runtime, the fake media engine and the fake ringer, on
// virtual time, with every event it emits collected in order.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/async/fake_scheduler.h"
#include "platform/errors/errors.h"
#include "testing/support/qt_printers.h"
#include "vexo_calling/application/runtime_calling_client.h"
#include "vexo_calling/contracts/testing/fake_calling_runtime.h"
#include "vexo_calling/contracts/testing/fake_incoming_call_ringer.h"
#include "vexo_calling/contracts/testing/fake_rtc_media_engine.h"
#include "vexo_calling/contracts/testing/sample_calling_configuration.h"

namespace vexo::testing {

class CallingClientTest : public ::testing::Test {
protected:
    CallingClientTest() { client = makeClient(); }

    // Every failure the client let go unobserved is a fault of its own (the tests observe theirs).
    void TearDown() override {
        scheduler.flushMicrotasks();
        for (const async::AsyncError &error : scheduler.uncaughtErrors())
            ADD_FAILURE() << "uncaught: " << async::errorText(error.exception).toStdString();
    }

    std::shared_ptr<RuntimeCallingClient> makeClient() {
        auto ownedRinger = std::make_unique<FakeIncomingCallRinger>();
        ringer = ownedRinger.get();
        auto made = RuntimeCallingClient::create(
            [this](const RtcMediaEngineConfiguration &) {
                ++engineFactoryCalls;
                auto owned = std::make_unique<FakeRtcMediaEngine>();
                engine = owned.get();
                return owned;
            },
            [this](const CallingDiagnostic &diagnostic) { diagnostics.push_back(diagnostic); },
            std::move(ownedRinger), runtime);
        subscription = made->events().listen([this](const CallingEvent &event) { events.push_back(event); },
                                             nullptr, [this] { eventsDone = true; });
        return made;
    }

    static CallingConfiguration configuration(
        MicrophoneControlPolicy microphone = MicrophoneControlPolicy::shared,
        ActiveCallSignalingLossPolicy loss = ActiveCallSignalingLossPolicy::restrictUntilRestart) {
        auto fields = sampleCallingConfigurationFields();
        fields.microphoneControlPolicy = microphone;
        fields.activeCallSignalingLossPolicy = loss;
        return CallingConfiguration(fields);
    }

    // Starts and registers; leaves the commands and events of that out of what follows.
    void startRegistered() {
        auto started = client->start(configuration());
        scheduler.flushMicrotasks();
        ASSERT_TRUE(started.hasValue());
        ASSERT_EQ(client->snapshot().registration().state, RegistrationState::registered);
        events.clear();
    }

    template <class T>
    static CallingFailure failureOf(const async::Future<T> &future) {
        if (!future.hasError()) {
            ADD_FAILURE() << "the operation did not fail";
            return CallingFailure(QString(), CallingFailureKind::internal, QString());
        }
        try {
            std::rethrow_exception(future.error().exception);
        } catch (const CallingException &exception) {
            return exception.failure();
        } catch (...) {
            ADD_FAILURE() << "not a CallingException: "
                          << async::errorText(future.error().exception).toStdString();
        }
        return CallingFailure(QString(), CallingFailureKind::internal, QString());
    }

    template <class T>
    static QString errorTextOf(const async::Future<T> &future) {
        if (!future.hasError()) return QStringLiteral("<no error>");
        return async::errorText(future.error().exception);
    }

    // The failure events, in order.
    std::vector<CallingFailureEvent> failureEvents() const {
        std::vector<CallingFailureEvent> found;
        for (const CallingEvent &event : events) {
            if (const auto *failure = std::get_if<CallingFailureEvent>(&event)) found.push_back(*failure);
        }
        return found;
    }

    async::FakeScheduler scheduler;
    FakeCallingRuntime runtime;
    FakeRtcMediaEngine *engine = nullptr;
    FakeIncomingCallRinger *ringer = nullptr;
    int engineFactoryCalls = 0;
    std::vector<CallingDiagnostic> diagnostics;
    std::vector<CallingEvent> events;
    bool eventsDone = false;
    std::shared_ptr<RuntimeCallingClient> client;
    async::StreamSubscription subscription;
};

}  // namespace vexo::testing
