#include "vexo_calling/media/rtc_microphone_test_exception.h"

namespace vexo {

RtcMicrophoneTestException::RtcMicrophoneTestException(RtcMicrophoneTestErrorCode code, QString message)
    : Error(std::move(message)), code_(code) {}

QString RtcMicrophoneTestException::toString() const {
    return QStringLiteral("RtcMicrophoneTestException(%1): %2").arg(wireName(code_), message());
}

}  // namespace vexo
