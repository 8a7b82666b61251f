#pragma once

// The title and message a notification is shown with, as the catalog gives them for a draft.
//
//     VexoNotificationPresentation{u"Ошибка"_s, u"Не удалось сохранить настройки."_s}

#include <QString>

namespace vexo {

struct VexoNotificationPresentation {
    QString title;
    QString message;

    friend bool operator==(const VexoNotificationPresentation &,
                           const VexoNotificationPresentation &) = default;
};

}  // namespace vexo
