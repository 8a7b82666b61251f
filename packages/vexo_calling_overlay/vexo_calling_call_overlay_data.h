#pragma once

// What the call overlay shows for the calls of the calling view: an incoming call to answer or
// reject, an outgoing call being set up, an outgoing call that failed, and a number about to be
// called. Each is a kind of VexoCallingCallOverlayData, filled in by its caller:
//
//     auto incoming = std::make_shared<VexoIncomingCallOverlayData>();
//     incoming->title = "Иванов Иван";
//     incoming->canAnswer = true;
//     incoming->onAnswer = [this, id] { answer(id); };

#include <QString>
#include <functional>
#include <optional>

#include "vexo_calling_overlay/vexo_call_overlay_controller.h"

namespace vexo {

class VexoCallingCallOverlayData : public VexoCallOverlayData {};

class VexoIncomingCallOverlayData final : public VexoCallingCallOverlayData {
public:
    QString callId;
    QString title;
    QString subtitle;  // lines joined by line breaks
    std::optional<QString> contextLabel;
    bool canAnswer = false;
    bool canReject = false;
    std::function<void()> onAnswer;
    std::function<void()> onReject;
};

class VexoOutgoingCallOverlayData final : public VexoCallingCallOverlayData {
public:
    QString callId;
    QString title;
    QString subtitle;
    QString statusText;
    std::optional<QString> contextLabel;
    bool canCancel = false;
    std::function<void()> onCancel;
};

class VexoCallResultOverlayData final : public VexoCallingCallOverlayData {
public:
    QString callId;
    QString title;
    QString subtitle;
    QString reasonText;
    std::optional<QString> contextLabel;
    bool canRetry = false;
    std::function<void()> onRetry;
};

class VexoCallPreviewOverlayData final : public VexoCallingCallOverlayData {
public:
    QString title;
    QString subtitle;  // the number
    bool canCall = false;
    std::function<void()> onCall;
};

}  // namespace vexo
