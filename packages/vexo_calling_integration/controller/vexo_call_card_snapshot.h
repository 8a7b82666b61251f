#pragma once

// One call as the call screens show it, rebuilt from scratch on every refresh of the view state;
// a card has no identity beyond its call id. The readers below derive what the call list, the
// missed-call notification and the copy action need from the card alone.
//
//     for (const auto &card : viewState.calls) list.add(card.title, card.secondaryLine());
//     if (card.isMissedIncoming()) notifyMissed(card);

#include <QString>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_calling/contracts/call_snapshot.h"
#include "vexo_calling_integration/context/vexo_call_display_info.h"
#include "vexo_calling_integration/context/vexo_call_purpose.h"

namespace vexo {

struct VexoCallCardSnapshot {
    CallId callId;
    CallDirection direction;
    CallState state;
    QString title = {};
    QString subtitle = {};  // may be empty
    QString address = {};
    QString statusLabel = {};
    DateTime createdAt = {};
    std::optional<DateTime> connectedAt = {};
    std::optional<DateTime> endedAt = {};
    std::optional<CallEndReason> endReason = {};
    std::optional<int> responseCode = {};
    std::optional<QString> responseReason = {};
    bool isSelected = false;
    bool remotelyHeld = false;
    bool canAnswer = false;
    bool canReject = false;
    bool canHangup = false;
    bool canToggleHold = false;
    bool canSendDtmf = false;
    VexoCallDisplayInfo displayInfo = {};
    VexoCallPurpose purpose = VexoCallPurpose::standard;
    bool awaitingRemoteParty = false;

    // An outgoing call that never connected and did not end by this side's choice.
    bool isFailedOutgoingAttempt() const;
    bool isOutgoingInProgress() const;
    // The display number, trimmed; none when empty.
    std::optional<QString> displayNumber() const;
    // Title, subtitle and status, the non-empty ones on lines of their own.
    QString copyText() const;
    // The number, else the subtitle, when it says more than the title; else the status.
    QString secondaryLine() const;
    // An unanswered incoming queue call that has ended.
    bool isMissedIncomingCall() const;
    // An incoming call that the caller gave up on or that timed out before anyone answered.
    bool isMissedIncoming() const;

    friend bool operator==(const VexoCallCardSnapshot &, const VexoCallCardSnapshot &) = default;
};

}  // namespace vexo
