#pragma once

// One SDP body with its role in the offer/answer exchange. The SDP is kept exactly as given (not
// trimmed) but must not be blank. There is no value equality: compare type() and sdp() if needed.
//
//     SessionDescription offer(SessionDescriptionType::offer, sdpText);
//     requireSessionDescriptionType(remote, SessionDescriptionType::answer);   // CallingException unless an
//     answer

#include <QString>

#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class SessionDescriptionType { offer, answer };

template <>
struct EnumNames<SessionDescriptionType> {
    static constexpr std::string_view type = "SessionDescriptionType";
    static constexpr std::array<std::string_view, 2> values{"offer", "answer"};
};

class SessionDescription {
public:
    // Throws ArgumentError (sdp): "SDP must not be empty." when the SDP is blank.
    SessionDescription(SessionDescriptionType type, QString sdp);

    SessionDescriptionType type() const { return type_; }
    const QString &sdp() const { return sdp_; }

private:
    SessionDescriptionType type_;
    QString sdp_;
};

// Returns when the description has the expected type; otherwise throws CallingException
// "media.remote_offer_required" / "media.remote_answer_required" (kind protocol,
// "An SDP offer is required." / "An SDP answer is required.").
void requireSessionDescriptionType(const SessionDescription &description, SessionDescriptionType expected);

}  // namespace vexo
