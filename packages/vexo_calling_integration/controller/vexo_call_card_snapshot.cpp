#include "vexo_calling_integration/controller/vexo_call_card_snapshot.h"

#include <QStringList>

namespace vexo {
namespace {

bool sameText(const QString &left, const QString &right) {
    return left.trimmed().compare(right.trimmed(), Qt::CaseInsensitive) == 0;
}

bool isSettingUp(CallState state) {
    switch (state) {
        case CallState::preparing:
        case CallState::inviting:
        case CallState::progressing:
        case CallState::ringing:
        case CallState::connecting:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool VexoCallCardSnapshot::isFailedOutgoingAttempt() const {
    if (direction != CallDirection::outgoing || connectedAt) return false;
    if (state == CallState::failed) return true;
    return state == CallState::terminated && endReason != CallEndReason::localHangup &&
           endReason != CallEndReason::canceled;
}

bool VexoCallCardSnapshot::isOutgoingInProgress() const {
    return direction == CallDirection::outgoing && (awaitingRemoteParty || isSettingUp(state));
}

std::optional<QString> VexoCallCardSnapshot::displayNumber() const {
    const auto number = displayInfo.phone.value_or(QString()).trimmed();
    if (number.isEmpty()) return std::nullopt;
    return number;
}

QString VexoCallCardSnapshot::copyText() const {
    QStringList lines;
    for (const QString *text : {&title, &subtitle, &statusLabel}) {
        if (!text->isEmpty()) lines.append(*text);
    }
    return lines.join(u'\n');
}

QString VexoCallCardSnapshot::secondaryLine() const {
    const auto number = displayNumber();
    if (number && !sameText(*number, title)) return *number;
    if (!subtitle.isEmpty() && !sameText(subtitle, title)) return subtitle;
    return statusLabel;
}

bool VexoCallCardSnapshot::isMissedIncomingCall() const {
    if (direction != CallDirection::incoming || connectedAt) return false;
    if (state != CallState::terminated && state != CallState::failed) return false;
    return purpose == VexoCallPurpose::queue || !displayInfo.queueId.value_or(QString()).trimmed().isEmpty();
}

bool VexoCallCardSnapshot::isMissedIncoming() const {
    if (direction != CallDirection::incoming || purpose == VexoCallPurpose::crm || connectedAt) return false;
    return endReason == CallEndReason::canceled || endReason == CallEndReason::remoteHangup ||
           endReason == CallEndReason::timeout;
}

}  // namespace vexo
