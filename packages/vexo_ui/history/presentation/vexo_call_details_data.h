#pragma once

// The content of the floating call-details window: both parties, the call's texts and times, and
// its recording. An operator history row makes it. Values, safe from any thread.
//
//     VexoCallDetailsData{.recordId = 7, .partyA = {.name = "Анна", .number = "101"},
//                         .partyB = VexoCallPartyDetails::unknown()};

#include <QString>
#include <optional>

#include "platform/time/date_time.h"
#include "vexo_ui/history/presentation/vexo_call_recording_reference.h"

namespace vexo {

struct VexoCallPartyDetails {
    QString name = {};
    std::optional<QString> number = {};

    // "—" without a number: a party nobody could name.
    static VexoCallPartyDetails unknown() { return {.name = QStringLiteral("—")}; }
    friend bool operator==(const VexoCallPartyDetails &, const VexoCallPartyDetails &) = default;
};

enum class VexoCallDetailsStatusTone { success, danger, transfer, warning };

struct VexoCallDetailsData {
    qint64 recordId = 0;
    QString ownerId = {};
    // UTC; shown in local time.
    std::optional<DateTime> start = {};
    VexoCallPartyDetails partyA = {};
    VexoCallPartyDetails partyB = {};
    QString typeText = {};
    QString directionText = {};
    QString statusText = {};
    VexoCallDetailsStatusTone statusTone = VexoCallDetailsStatusTone::warning;
    Duration duration = {};
    Duration waiting = {};
    std::optional<QString> campaign = {};
    std::optional<QString> groupNumber = {};
    std::optional<VexoCallRecordingReference> recording = {};
    friend bool operator==(const VexoCallDetailsData &, const VexoCallDetailsData &) = default;
};

}  // namespace vexo
