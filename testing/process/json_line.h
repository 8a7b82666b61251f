#pragma once

// Readiness by a line of JSON: a peer that listens on port 0 prints the ports it got as one JSON
// object per line ({"event":"ready","h2c":40123,...}); the starter finds that line in its log.
//
//     std::optional<nlohmann::ordered_json> ready;
//     process.waitUntil([&] { return (ready = findJsonLine(process.log(), "ready")).has_value(); }, 15s);
//     const quint16 port = (*ready)["h2c"].get<quint16>();

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace vexo::testing {

// The first line of `log` that is a JSON object whose "event" is `event`; lines that are not JSON
// (warnings, stack traces) are passed over.
std::optional<nlohmann::ordered_json> findJsonLine(const QString &log, const QString &event);

}  // namespace vexo::testing
