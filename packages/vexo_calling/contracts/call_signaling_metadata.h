#pragma once

// What the application may know of a call's signalling: the dialog, when there is one, and the SIP
// headers of the request behind it.
//
//     CallSignalingMetadata metadata(SignalingDialogId("abc", "l1", "r1"), SignalingHeaders({{"x-queue",
//     {"7"}}})); metadata.headers().valueOf("X-Queue");   // "7"

#include <optional>

#include "vexo_calling/contracts/signaling_dialog_id.h"
#include "vexo_calling/contracts/signaling_headers.h"

namespace vexo {

class CallSignalingMetadata {
public:
    CallSignalingMetadata(std::optional<SignalingDialogId> dialog, SignalingHeaders headers)
        : dialog_(std::move(dialog)), headers_(std::move(headers)) {}

    const std::optional<SignalingDialogId> &dialog() const { return dialog_; }
    const SignalingHeaders &headers() const { return headers_; }

    friend bool operator==(const CallSignalingMetadata &, const CallSignalingMetadata &) = default;

private:
    std::optional<SignalingDialogId> dialog_;
    SignalingHeaders headers_;
};

}  // namespace vexo
