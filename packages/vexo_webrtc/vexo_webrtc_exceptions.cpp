#include "vexo_webrtc/vexo_webrtc_exceptions.h"

namespace vexo {

VexoWebRtcNativeException::VexoWebRtcNativeException(QString code, QString message, value::ValueMap details)
    : Error(std::move(message)), code_(std::move(code)), details_(std::move(details)) {}

VexoWebRtcNativeException VexoWebRtcNativeException::fromPlatformException(
    const engine::PlatformException &error) {
    // Our value maps have text keys only, so the details' keys already are their text form.
    value::ValueMap details = error.details().isMap() ? error.details().asMap() : value::ValueMap{};
    return VexoWebRtcNativeException(
        error.code(), error.errorMessage().value_or(QStringLiteral("Native VEXO WebRTC operation failed.")),
        std::move(details));
}

QString VexoWebRtcNativeException::toString() const {
    return QStringLiteral("VexoWebRtcNativeException(%1): %2").arg(code_, message());
}

VexoWebRtcProtocolException::VexoWebRtcProtocolException(QString message) : Error(std::move(message)) {}

QString VexoWebRtcProtocolException::toString() const {
    return QStringLiteral("VexoWebRtcProtocolException: ") + message();
}

}  // namespace vexo
