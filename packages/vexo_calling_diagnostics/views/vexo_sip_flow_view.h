#pragma once

// VexoSipFlowView: the SIP flow tab: a heading "Time", "Client", "Server" and one row per event,
// oldest at the top, the arrow pointing to the receiver and the start line on the sender's side with
// the SDP chips; outgoing rows in the info colour, incoming ones in the success colour. A click on
// a row opens the message dialog (openSipMessageDialog) over the view's window.
//
//     auto *flow = new VexoSipFlowView(snapshot.sipFlow);

#include <QWidget>
#include <vector>

#include "vexo_calling_diagnostics/core/vexo_sip_flow_event.h"

namespace vexo {

class VexoContentDialog;

class VexoSipFlowView : public QWidget {
public:
    explicit VexoSipFlowView(const std::vector<VexoSipFlowEvent> &events, QWidget *parent = nullptr);
};

// The chips of a message's SDP summary: "SDP offer" or "SDP answer", its direction and first codec.
QStringList sipFlowChips(const VexoSdpSummary &sdp);

// The message dialog of one event: its start line as title, who sent it to whom, the audio SDP and
// the raw text. "Копировать" copies the raw text and leaves the dialog open; "Close" closes it.
VexoContentDialog *openSipMessageDialog(QWidget *parent, const VexoSipFlowEvent &event);

}  // namespace vexo
