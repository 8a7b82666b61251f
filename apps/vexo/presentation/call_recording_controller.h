#pragma once

// What the root asks of the application's call recording controller, beside what every recording
// player asks of it (VexoCallRecordingPlaybackController). The root creates one for the whole run,
// hands it the recording access of each server session (none when the session ends), closes its
// player on sign-out and disposes it at the end.
//
//     controller->setAccessTokenProvider(provider);        // a new server session
//     co_await controller->downloadRecording({.callId = 42, .url = address});   // errors propagate
//     controller->dispose();
//
// callRecordingDownloadFailedNotice is the warning every failed recording download raises, from a
// history row or a player's download button alike.

#include <exception>
#include <memory>

#include "platform/async/future.h"
#include "vexo_client_contracts/operator/call_recording_access_token.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"
#include "vexo_ui/history/presentation/vexo_call_recording_playback.h"
#include "vexo_ui/history/presentation/vexo_call_recording_reference.h"

namespace vexo {

class CallRecordingController : public VexoCallRecordingPlaybackController {
public:
    // Downloads the recording and saves it where the user chooses; completes when saving has ended.
    virtual async::Future<void> downloadRecording(VexoCallRecordingReference reference) = 0;
    // None while no server session grants recording access; a change drops a load in progress.
    virtual void setAccessTokenProvider(std::shared_ptr<CallRecordingAccessTokenProvider> provider) = 0;
    // Once; afterwards every operation returns quietly.
    virtual void dispose() = 0;
};

// "operator.call_recording_download_failed", a warning with the failure's text and stack trace.
VexoNotificationDraft callRecordingDownloadFailedNotice(const std::exception_ptr &failure);

}  // namespace vexo
