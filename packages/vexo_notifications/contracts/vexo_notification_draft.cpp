#include "vexo_notifications/contracts/vexo_notification_draft.h"

#include <utility>

namespace vexo {

VexoNotificationDraft::VexoNotificationDraft(QString code, QString message, QString operation,
                                             VexoNotificationSeverity severity, VexoNotificationSource source,
                                             Options options)
    : code_(std::move(code)),
      message_(std::move(message)),
      operation_(std::move(operation)),
      severity_(severity),
      source_(source),
      options_(std::move(options)) {}

VexoNotificationDraft VexoNotificationDraft::error(QString code, QString message, QString operation,
                                                   VexoNotificationSource source,
                                                   VexoNotificationErrorDraftOptions options) {
    return VexoNotificationDraft(
        std::move(code), std::move(message), std::move(operation), VexoNotificationSeverity::error, source,
        {.fallbackTitle = std::move(options.fallbackTitle), .details = std::move(options.details)});
}

}  // namespace vexo
