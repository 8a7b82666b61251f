#pragma once

// What the telephony side's private headers say about a call: each text is the first value of its
// header, trimmed, absent when missing or empty (names match without regard to case).
//
//     auto data = VexoCallHeaderData::fromHeaders(SignalingHeaders({{"X-Queue", {" 7 "}}}));
//     data.queueId;   // "7"

#include <QString>
#include <chrono>
#include <optional>

#include "vexo_calling/contracts/signaling_headers.h"

namespace vexo {

struct VexoCallHeaderData {
    std::optional<QString> queueId = {};
    std::optional<QString> campaignId = {};
    std::optional<QString> campaignLid = {};
    std::optional<QString> customerId = {};
    std::optional<QString> outboundId = {};
    std::optional<QString> inboundId = {};
    std::optional<QString> parentUuidChannel = {};
    std::optional<QString> interactionId = {};
    std::optional<QString> remotePartyId = {};
    // False for an absent or empty header and for "0", "false" and "no" in any case.
    bool outboundCrm = false;
    // The answer-after parameter of "call-info", 0 to 30 seconds.
    std::optional<std::chrono::seconds> answerAfter = {};

    static VexoCallHeaderData fromHeaders(const SignalingHeaders &headers);

    friend bool operator==(const VexoCallHeaderData &, const VexoCallHeaderData &) = default;
};

// The seconds of the first answer-after parameter of a Call-Info value (at its start or right after
// a ";", blanks allowed around the name and "=", the digits optionally quoted), when 0 to 30.
std::optional<std::chrono::seconds> parseAnswerAfter(const QString &callInfo);

}  // namespace vexo
