#pragma once

// What a details view asks the recording controller to load: the call whose recording it is and
// the recording's address. Equal on both. A value, safe from any thread.
//
//     VexoCallRecordingReference{.callId = 42, .url = QUrl("https://host/records/42")};

#include <QUrl>
#include <QtGlobal>

namespace vexo {

struct VexoCallRecordingReference {
    qint64 callId = 0;
    QUrl url = {};
    friend bool operator==(const VexoCallRecordingReference &, const VexoCallRecordingReference &) = default;
};

}  // namespace vexo
