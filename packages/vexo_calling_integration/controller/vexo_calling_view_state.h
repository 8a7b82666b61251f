#pragma once

// Everything the call screens show, as one immutable value that call control replaces whole on
// every refresh: the footer's status lines, the toolbar's actions, the session timing, the cards of
// the live calls (oldest first) and of the ended calls the client still holds (newest first), and
// the selected call.
//
//     controller.states().listen(lifetime, [&](const VexoCallingViewState &state) {
//         toolbar.setStartEnabled(state.actions.canStartCall);
//     });

#include <QString>
#include <optional>
#include <vector>

#include "vexo_calling/contracts/call_id.h"
#include "vexo_calling/contracts/enum_names.h"
#include "vexo_calling_integration/controller/vexo_call_card_snapshot.h"
#include "vexo_calling_integration/controller/vexo_calling_timing_snapshot.h"

namespace vexo {

enum class VexoCallingStatusKind { ready, connecting, recovering, failed, stopped };

template <>
struct EnumNames<VexoCallingStatusKind> {
    static constexpr std::string_view type = "VexoCallingStatusKind";
    static constexpr std::array<std::string_view, 5> values{"ready", "connecting", "recovering", "failed",
                                                            "stopped"};
};

struct VexoCallingTechnicalStatusSnapshot {
    QString label = {};      // "WSS" for the signalling connection, "SIP" for the registration
    QString stateName = {};  // the runtime state's own name ("connected", "registered")
    VexoCallingStatusKind kind = VexoCallingStatusKind::stopped;

    friend bool operator==(const VexoCallingTechnicalStatusSnapshot &,
                           const VexoCallingTechnicalStatusSnapshot &) = default;
};

struct VexoCallingFooterSnapshot {
    VexoCallingStatusKind overall = VexoCallingStatusKind::stopped;
    VexoCallingTechnicalStatusSnapshot signalingLine = {};
    VexoCallingTechnicalStatusSnapshot registrationLine = {};

    friend bool operator==(const VexoCallingFooterSnapshot &, const VexoCallingFooterSnapshot &) = default;
};

struct VexoCallingActionsSnapshot {
    bool canStartCall = false;
    bool canHangupActiveCall = false;
    bool canTransfer = false;
    bool canToggleMicrophone = false;
    bool controlsRestricted = false;
    bool microphoneMuted = false;

    friend bool operator==(const VexoCallingActionsSnapshot &, const VexoCallingActionsSnapshot &) = default;
};

struct VexoCallingViewState {
    qint64 revision = 0;
    VexoCallingFooterSnapshot footer = {};
    VexoCallingActionsSnapshot actions = {};
    VexoCallingTimingSnapshot timing = {};
    std::vector<VexoCallCardSnapshot> calls = {};
    std::vector<VexoCallCardSnapshot> endedCalls = {};
    std::optional<CallId> selectedCallId = {};

    // The card of the selected call, or none when nothing live is selected.
    const VexoCallCardSnapshot *selectedCall() const;

    friend bool operator==(const VexoCallingViewState &, const VexoCallingViewState &) = default;
};

}  // namespace vexo
