#include "vexo_notifications/local/vexo_app_window_channel.h"

#include "platform/engine/method_channel.h"
#include "platform/engine/platform_exception.h"

namespace vexo {
namespace {

VexoAppVisibility readVisibility(const value::Value &answer) {
    if (!answer.isString()) return VexoAppVisibility::unknown;
    const QString &text = answer.asString();
    if (text == QStringLiteral("foreground")) return VexoAppVisibility::foreground;
    if (text == QStringLiteral("background")) return VexoAppVisibility::background;
    if (text == QStringLiteral("minimized")) return VexoAppVisibility::minimized;
    return VexoAppVisibility::unknown;
}

async::Future<VexoAppVisibility> readVisibilityOver(engine::MethodChannel channel) {
    try {
        const value::Value answer = co_await channel.invokeMethod(QStringLiteral("getVisibility"));
        co_return readVisibility(answer);
    } catch (const engine::MissingPluginException &) {
        co_return VexoAppVisibility::unknown;
    } catch (const engine::PlatformException &) {
        co_return VexoAppVisibility::unknown;
    }
}

async::Future<void> activateOver(engine::MethodChannel channel) {
    try {
        co_await channel.invokeMethod(QStringLiteral("activate"));
    } catch (const engine::MissingPluginException &) {
        // A host without the window's handler has no window to raise.
    }
}

}  // namespace

QString VexoAppWindowChannel::channelName() {
    return QStringLiteral("vexo_notifications/window");
}

async::Future<VexoAppVisibility> VexoAppWindowChannel::getVisibility() const {
    return readVisibilityOver(engine::MethodChannel(*messenger_, channelName()));
}

async::Future<void> VexoAppWindowChannel::activate() const {
    return activateOver(engine::MethodChannel(*messenger_, channelName()));
}

}  // namespace vexo
