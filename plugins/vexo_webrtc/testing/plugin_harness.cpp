#include "plugins/vexo_webrtc/testing/plugin_harness.h"

#include <gtest/gtest.h>

#include <thread>

namespace vexo_webrtc::testing {

using vexo::value::MethodReply;
using vexo::value::Value;

PluginHarness::PluginHarness() : host(std::make_unique<vexo::engine::Engine>(scheduler)) {}

PluginHarness::~PluginHarness() {
    destroy();
}

void PluginHarness::start(bool withView) {
    std::unique_ptr<SwitchableWakeTarget> target;
    if (withView) {
        target = std::make_unique<SwitchableWakeTarget>(host->registrar());
        wakeTarget = target.get();
    }
    plugin = &VexoWebRtcPlugin::RegisterWithRegistrar(
        host->registrar(), VexoWebRtcPlugin::Host{std::move(target), engine, clock, deferEngineStart});
}

void PluginHarness::destroy() {
    plugin = nullptr;
    wakeTarget = nullptr;
    host.reset();
    scheduler.advance(std::chrono::microseconds(0));
}

vexo::async::Future<std::optional<QByteArray>> PluginHarness::send(const QString &method, Value arguments) {
    return host->messenger().send(QString::fromLatin1(kMethodChannelName),
                                  vexo::value::encodeMethodCall({method, std::move(arguments)}));
}

bool PluginHarness::runUntil(const std::function<bool()> &condition, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        scheduler.advance(std::chrono::microseconds(0));
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // The worker is a real thread: give it the processor rather than spin against it.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

std::optional<MethodReply> PluginHarness::wait(vexo::async::Future<std::optional<QByteArray>> &reply) {
    if (!runUntil([&] { return reply.isCompleted(); })) return std::nullopt;
    if (!reply.hasValue() || !reply.value()) return std::nullopt;
    return vexo::value::decodeReply(*reply.value());
}

MethodReply PluginHarness::call(const QString &method, Value arguments) {
    auto reply = send(method, std::move(arguments));
    std::optional<MethodReply> answer = wait(reply);
    EXPECT_TRUE(answer.has_value()) << "no reply to " << method.toStdString();
    return answer.value_or(MethodReply::notImplemented());
}

Value PluginHarness::result(const QString &method, Value arguments) {
    const MethodReply reply = call(method, std::move(arguments));
    EXPECT_EQ(reply.kind(), MethodReply::Kind::success)
        << method.toStdString() << ": " << reply.error().code.toStdString() << " "
        << reply.error().message.value_or(QString()).toStdString();
    return reply.result();
}

Value PluginHarness::envelope(qint64 requestId, qint64 timeoutMicros) {
    return Value::map({{"protocolVersion", 2},
                       {"schemaVersion", 1},
                       {"requestId", requestId},
                       {"timeoutMicros", timeoutMicros}});
}

}  // namespace vexo_webrtc::testing
