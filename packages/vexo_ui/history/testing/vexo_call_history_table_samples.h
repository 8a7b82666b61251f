#pragma once

// Rows for the call-history table, its details card and chain panel, in tests and the gallery, over
// vexoSampleDirectory():
//   - five operator calls of u1: an incoming external call from a phone through q1 and "ic1",
//     recorded (call 501); an outgoing internal call to u2, unanswered (502); a transferred incoming
//     call (503, recorded); a system-ended outgoing call (504); an incoming internal call hung up by
//     u1 without queue or campaign (505);
//   - six supervisor records in two chains: 11 (call "c11"), its consultation 12 and the call after
//     the transfer 13; and 21 (call "c21", outbound campaign "oc1", with IVR), 22 and 23 whose call
//     id is empty.
//
//     auto rows = vexoSampleOperatorRows();        // shared rows, display order
//     auto chain = vexoSampleChainRows(1);         // 11, 12, 13 oldest first

#include <memory>
#include <vector>

#include "vexo_client_contracts/operator/operator_call_history.h"
#include "vexo_client_contracts/reports/call_history_v2_record.h"
#include "vexo_ui/history/presentation/vexo_call_history_presentation.h"

namespace vexo {

QList<OperatorCallRecord> vexoSampleOperatorRecords();
std::vector<std::shared_ptr<const VexoCallHistoryRow>> vexoSampleOperatorRows();

QList<CallHistoryV2Record> vexoSampleChainRecords();
// All six, oldest first.
std::vector<VexoCallHistoryV2Row> vexoSampleV2Rows();
// The three rows of chain 1 or 2, oldest first.
std::vector<VexoCallHistoryV2Row> vexoSampleChainRows(int chain);

}  // namespace vexo
