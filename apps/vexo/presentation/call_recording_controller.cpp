#include "apps/vexo/presentation/call_recording_controller.h"

namespace vexo {

using namespace Qt::StringLiterals;

VexoNotificationDraft callRecordingDownloadFailedNotice(const std::exception_ptr &failure) {
    return VexoNotificationDraft(u"operator.call_recording_download_failed"_s,
                                 u"Не удалось скачать запись разговора."_s,
                                 u"operator.call_recording.download"_s, VexoNotificationSeverity::warning,
                                 VexoNotificationSource::other,
                                 {.fallbackTitle = u"Запись разговора"_s,
                                  .stackTrace = async::stackTraceOf(failure),
                                  .details = {{u"error"_s, async::errorText(failure)}}});
}

}  // namespace vexo
