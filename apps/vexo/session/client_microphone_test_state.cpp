#include "apps/vexo/session/client_microphone_test_state.h"

#include <QStringList>

namespace vexo {

QString describe(const ClientMicrophoneTestState &state) {
    QStringList parts{wireName(state.status)};
    if (state.inputLevel) parts << QStringLiteral("input %1").arg(*state.inputLevel);
    if (state.processedLevel) parts << QStringLiteral("level %1").arg(*state.processedLevel);
    if (state.message) parts << QStringLiteral("message \"%1\"").arg(*state.message);
    if (state.profile) parts << QStringLiteral("profile %1").arg(*state.profile);
    if (state.canStart) parts << QStringLiteral("canStart");
    if (state.recordingMode) parts << QStringLiteral("recordingMode");
    if (state.isSupported) parts << QStringLiteral("isSupported");
    if (state.hasRecording) parts << QStringLiteral("hasRecording");
    return QStringLiteral("ClientMicrophoneTestState(%1)").arg(parts.join(QStringLiteral(", ")));
}

std::ostream &operator<<(std::ostream &out, const ClientMicrophoneTestState &state) {
    return out << describe(state).toStdString();
}

std::ostream &operator<<(std::ostream &out, ClientMicrophoneTestStatus status) {
    return out << wireName(status).toStdString();
}

}  // namespace vexo
