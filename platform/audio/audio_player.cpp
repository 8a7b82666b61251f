#include "platform/audio/audio_player.h"

namespace vexo::audio {

AudioPlayerException::AudioPlayerException(QString message) : Error(std::move(message)) {}

QString AudioPlayerException::toString() const {
    return QStringLiteral("AudioPlayerException: ") + message();
}

}  // namespace vexo::audio
