#include "runner/host_window_channel.h"

#include <QApplication>

#include "platform/engine/method_channel.h"

namespace vexo {

HostWindowChannel::HostWindowChannel(engine::BinaryMessenger &messenger, QWidget *window)
    : messenger_(messenger), window_(window) {
    engine::MethodChannel(messenger_, channelName)
        .setMethodCallHandler([window = window_](const value::MethodCall &call, engine::MethodResult result) {
            if (call.method == QStringLiteral("getVisibility")) {
                result.success(value::Value(visibilityOf(window.data())));
            } else if (call.method == QStringLiteral("activate")) {
                if (window) {
                    window->showNormal();
                    window->raise();
                    window->activateWindow();
                }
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
    if (!window || !window->isVisible() || window->isMinimized()) return QStringLiteral("minimized");
    if (QApplication::activeWindow() == window) return QStringLiteral("foreground");
    return QStringLiteral("background");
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
