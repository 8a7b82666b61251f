#include "vexo_calling_integration/controller/vexo_calling_view_state.h"

namespace vexo {

const VexoCallCardSnapshot *VexoCallingViewState::selectedCall() const {
    if (!selectedCallId) return nullptr;
    for (const auto &card : calls) {
        if (card.callId == *selectedCallId) return &card;
    }
    return nullptr;
}

}  // namespace vexo
