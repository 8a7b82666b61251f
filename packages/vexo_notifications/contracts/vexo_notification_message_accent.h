#pragma once

// A span of a notification's message drawn in a colour of its own. The colour is 32-bit ARGB
// (alpha in bits 24-31, then red, green and blue), the form it is persisted in.
//
//     VexoNotificationMessageAccent accent{u"+7 900 000-00-00"_s, 0xFF2E7D32};

#include <QString>
#include <QtGlobal>

namespace vexo {

struct VexoNotificationMessageAccent {
    QString text;
    quint32 color = 0;

    friend bool operator==(const VexoNotificationMessageAccent &,
                           const VexoNotificationMessageAccent &) = default;
};

}  // namespace vexo
