#pragma once

// The five call sounds: the looping ring of an incoming call and four one-shot signals.
//
//     wireName(VexoCallingAudioSignalKind::userMessageReceived);   // "userMessageReceived"

#include "vexo_calling/contracts/enum_names.h"

namespace vexo {

enum class VexoCallingAudioSignalKind {
    incomingCall,
    conversationStarted,
    successfulCallEnded,
    unsuccessfulCallEnded,
    userMessageReceived
};

template <>
struct EnumNames<VexoCallingAudioSignalKind> {
    static constexpr std::string_view type = "VexoCallingAudioSignalKind";
    static constexpr std::array<std::string_view, 5> values{"incomingCall", "conversationStarted",
                                                            "successfulCallEnded", "unsuccessfulCallEnded",
                                                            "userMessageReceived"};
};

}  // namespace vexo
