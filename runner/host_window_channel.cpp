#include "runner/host_window_channel.h"

#include "platform/engine/method_channel.h"
#include "runner/host/desktop_single_instance.h"
#include "runner/host/host_window_state.h"

namespace vexo {

HostWindowChannel::HostWindowChannel(engine::BinaryMessenger &messenger, QWidget *window)
    : messenger_(messenger), window_(window) {
    engine::MethodChannel(messenger_, channelName)
        .setMethodCallHandler([window = window_](const value::MethodCall &call, engine::MethodResult result) {
            if (call.method == QStringLiteral("getVisibility")) {
                result.success(value::Value(visibilityOf(window.data())));
            } else if (call.method == QStringLiteral("activate")) {
                // As a second start does: a maximised window stays maximised.
                if (window) DesktopSingleInstance::bringToFront(window);
                result.success();
            } else {
                result.notImplemented();
            }
        });
}

HostWindowChannel::~HostWindowChannel() {
    engine::MethodChannel(messenger_, channelName).setMethodCallHandler(nullptr);
}

QString HostWindowChannel::visibilityOf(const QWidget *window) {
    return hostWindowVisibility(window);
}

HostOperatorHotkeysStandIn::HostOperatorHotkeysStandIn(engine::BinaryMessenger &messenger)
    : messenger_(messenger) {
    engine::MethodChannel(messenger_, channelName)
        .setMethodCallHandler([](const value::MethodCall &call, engine::MethodResult result) {
            if (call.method == QStringLiteral("isSupported")) {
                result.success(value::Value(false));
            } else {
                result.notImplemented();
            }
        });
}

HostOperatorHotkeysStandIn::~HostOperatorHotkeysStandIn() {
    engine::MethodChannel(messenger_, channelName).setMethodCallHandler(nullptr);
}

}  // namespace vexo
