#pragma once

// Small in-memory directory and call records for tests and the gallery: users "u1" Анна Смирнова
// (101) and "u2" Борис Петров (102), queue "q1" "Поддержка", inbound campaign "ic1" "Входящая
// линия" and outbound campaign "oc1" "Обзвон клиентов".
//
//     VexoCallHistoryPresenter presenter(vexoSampleDirectory());
//     auto row = presenter.presentV2(vexoSampleCallHistoryV2Record("9"));

#include <QList>

#include "vexo_client_contracts/directory/directory_snapshot.h"
#include "vexo_client_contracts/reports/call_history_v2_record.h"
#include "vexo_ui/history/presentation/vexo_call_details_data.h"

namespace vexo {

DirectorySnapshot vexoSampleDirectory();

// An answered inbound external call to u1 through q1 on 2025-06-02 from 09:15:00 UTC: 20 s of
// waiting, 2 min 5 s of talk, hung up by the other side, recorded.
CallHistoryV2Record vexoSampleCallHistoryV2Record(const QString &id);

// A call of the operator u1 with a recording, for the details window.
VexoCallDetailsData vexoSampleCallDetailsData();

}  // namespace vexo
