#pragma once

// The campaign id rule every outbound model and request shares: the id trimmed, refused with
// ArgumentError("Must not be empty.", <field>) when that leaves nothing.
//
//     const QString id = requireOutboundText(" c1 ", QStringLiteral("outboundId"));   // "c1"
//
// Pure; safe from any thread.

#include <QString>

namespace vexo {

QString requireOutboundText(const QString &text, const QString &field);

}  // namespace vexo
