#pragma once

// VexoSdpSummary: a few facts about the audio SDP a SIP message carries, for the SIP flow views.
// summarizeSdp() applies plain text rules, not an SDP parser: they are what the views show, so
// they stay this simple on purpose. Pure, never fails on any text.
//
//     summarizeSdp("INVITE sip:7001@pbx SIP/2.0", frameText);   // kind offer, codecs, port...
//     wireName(VexoSdpDirection::sendrecv);                       // "sendrecv"

#include <QString>
#include <QStringList>
#include <optional>

#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class VexoSdpKind { offer, answer };

enum class VexoSdpDirection { sendrecv, sendonly, recvonly, inactive, unknown };

template <>
struct EnumNames<VexoSdpKind> {
    static constexpr std::string_view type = "VexoSdpKind";
    static constexpr std::array<std::string_view, 2> values{"offer", "answer"};
};

template <>
struct EnumNames<VexoSdpDirection> {
    static constexpr std::string_view type = "VexoSdpDirection";
    static constexpr std::array<std::string_view, 5> values{"sendrecv", "sendonly", "recvonly", "inactive",
                                                            "unknown"};
};

struct VexoSdpSummary {
    VexoSdpKind kind = VexoSdpKind::offer;  // answer when a SIP response carries it
    VexoSdpDirection direction = VexoSdpDirection::unknown;
    QStringList codecs;                // the rtpmap encodings in SDP order, e.g. "opus/48000/2"
    std::optional<QString> audioPort;  // of the first audio media line
    std::optional<QString> setup;      // of the first setup attribute; may be empty
    int candidateCount = 0;

    friend bool operator==(const VexoSdpSummary &, const VexoSdpSummary &) = default;
};

// None when the message carries no SDP, or an SDP without an audio section.
std::optional<VexoSdpSummary> summarizeSdp(const QString &startLine, const QString &messageText);

}  // namespace vexo
