#include "vexo_calling_integration/vexo_calling_sound_source.h"

#include <QRegularExpression>
#include <QUrl>

namespace vexo {

std::optional<audio::AudioSource> vexoCallingSoundSource(const QString &path) {
    if (path.isEmpty()) return std::nullopt;
    if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"))) {
        return audio::AudioSource::url(QUrl(path));
    }
    if (path.startsWith(QLatin1String("file://")))
        return audio::AudioSource::localFile(QUrl(path).toLocalFile());
    static const QRegularExpression drive(QStringLiteral(R"(^[A-Za-z]:[\\/])"));
    if (path.startsWith(QLatin1Char('/')) || drive.match(path).hasMatch())
        return audio::AudioSource::localFile(path);
    static const QString assetFolder = QStringLiteral("assets/");
    return audio::AudioSource::asset(path.startsWith(assetFolder) ? path.mid(assetFolder.size()) : path);
}

}  // namespace vexo
