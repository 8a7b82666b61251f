#pragma once

// The two ways a plugin reply fails a request of VexoWebRtcNative:
//   VexoWebRtcNativeException    the plugin answered with an error reply (its code, message, details);
//   VexoWebRtcProtocolException  the reply broke the channel protocol or did not prove what was asked,
//                                so nothing of it may be used.
// Every other failure of a call (no plugin on the channel among them) reaches the caller unchanged.
//
//     try { co_await native.setMuted(callRef, generation, true); }
//     catch (const VexoWebRtcNativeException &e) { mapFailure(e.code()); }   // "timeout", "call_not_found"
//     ... catch (const VexoWebRtcProtocolException &e) { log(e.toString()); }

#include <QString>

#include "platform/engine/platform_exception.h"
#include "platform/errors/errors.h"
#include "platform/value/value.h"

namespace vexo {

class VexoWebRtcNativeException : public Error {
public:
    VexoWebRtcNativeException(QString code, QString message, value::ValueMap details = {});
    // The reply's code and message ("Native VEXO WebRTC operation failed." when it has none) and its
    // details when they are a map.
    static VexoWebRtcNativeException fromPlatformException(const engine::PlatformException &error);

    const QString &code() const { return code_; }
    const value::ValueMap &details() const { return details_; }
    // "VexoWebRtcNativeException(<code>): <message>"
    QString toString() const override;

private:
    QString code_;
    value::ValueMap details_;
};

class VexoWebRtcProtocolException : public Error {
public:
    explicit VexoWebRtcProtocolException(QString message);
    // "VexoWebRtcProtocolException: <message>"
    QString toString() const override;
};

}  // namespace vexo
