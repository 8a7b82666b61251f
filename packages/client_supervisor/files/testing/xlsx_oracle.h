#pragma once

// The bounded workbook reader written the plain way, for the tests to hold the streaming reader
// against: every part unpacked into a map, each XML part read into a tree, and the tree walked step
// by step. Both answers are texts: the worksheet described (describeWorksheet), or the failure as
// "<kind>: <message>".
//
//     EXPECT_EQ(readXlsxOutcome(bytes), oracleXlsxOutcome(bytes));

#include <QByteArrayView>
#include <QString>

#include "client_supervisor/files/client_supervisor_xlsx.h"

namespace vexo::testing {

// "headers: a||c" and one line per row "row 7: 0=x; 2=y".
QString describeWorksheet(const ClientSupervisorXlsxWorksheet &worksheet);

QString readXlsxOutcome(QByteArrayView bytes, const ClientSupervisorXlsxLimits &limits = {});
QString oracleXlsxOutcome(QByteArrayView bytes, const ClientSupervisorXlsxLimits &limits = {});

}  // namespace vexo::testing
