#pragma once

// The customer workbook reader written the plain way, for the tests to hold the streaming reader
// against: every part unpacked into a map, each XML part read into a tree, the tree walked step by
// step. Both answers are texts: the worksheet described, or the failure as "<kind>: <message>".
//
//     EXPECT_EQ(readOutboundOutcome(bytes), oracleOutboundOutcome(bytes));

#include <QByteArrayView>
#include <QString>

#include "client_supervisor/outbound_campaigns/files/outbound_customer_workbook.h"

namespace vexo::testing {

// "date1904: false", "headers: a||c", then one line per row "row 7: 0=x[t]; 2=12[n]; 3=true[b]".
QString describeOutboundWorksheet(const WorksheetData &worksheet);

QString readOutboundOutcome(QByteArrayView bytes, const ClientSupervisorOutboundFileLimits &limits = {});
QString oracleOutboundOutcome(QByteArrayView bytes, const ClientSupervisorOutboundFileLimits &limits = {});

}  // namespace vexo::testing
