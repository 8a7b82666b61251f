#pragma once

// Lets the settings dialog play one call sound of the configuration being edited, so that an unsaved
// sound or volume can be heard: it plays on the signal player of the given call sounds (once, also
// the incoming-call kind). Fails only when those call sounds are disposed.
//
//     VexoCallingAudioSignalPreviewAdapter preview(rootSounds);
//     co_await preview.preview(VexoCallingAudioSignalKind::incomingCall, editedSettings.audioSignals);

#include "platform/async/future.h"
#include "vexo_calling_integration/vexo_calling_audio_signal_kind.h"
#include "vexo_calling_integration/vexo_calling_audio_signals.h"
#include "vexo_calling_integration/vexo_calling_audio_signals_configuration.h"

namespace vexo {

class VexoCallingAudioSignalPreviewAdapter {
public:
    // `sounds` must outlive the adapter.
    explicit VexoCallingAudioSignalPreviewAdapter(VexoCallingAudioSignals &sounds) : sounds_(sounds) {}

    async::Future<void> preview(VexoCallingAudioSignalKind kind,
                                VexoCallingAudioSignalsConfiguration configuration) {
        return sounds_.playSignal(kind, std::move(configuration));
    }

private:
    VexoCallingAudioSignals &sounds_;
};

}  // namespace vexo
