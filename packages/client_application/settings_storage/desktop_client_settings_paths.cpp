#include "client_application/settings_storage/desktop_client_settings_paths.h"

#include <QDir>
#include <QFileInfo>

namespace vexo {

using namespace Qt::StringLiterals;

namespace {

QString withBackslashes(QString path) {
    return path.replace(u'/', u'\\');
}

QString stripSeparators(const QString &part) {
    qsizetype start = 0;
    qsizetype end = part.size();
    const auto separator = [](QChar c) { return c == u'\\' || c == u'/'; };
    while (start < end && separator(part[start])) ++start;
    while (end > start && separator(part[end - 1])) --end;
    return part.mid(start, end - start);
}

QString joinWindows(const QStringList &parts) {
    QStringList kept;
    for (const auto &part : parts) {
        if (!part.isEmpty()) kept.append(part);
    }
    if (kept.isEmpty()) return {};
    QString prefix;
    if (kept.first().startsWith(u"\\\\"_s)) {
        prefix = u"\\\\"_s;
    } else if (kept.first().startsWith(u'/') || kept.first().startsWith(u'\\')) {
        prefix = u"\\"_s;
    }
    QStringList stripped;
    for (const auto &part : kept) stripped.append(stripSeparators(part));
    return prefix + stripped.join(u'\\');
}

QString joinPosix(const QStringList &parts) {
    QString joined;
    for (const auto &part : parts) {
        if (part.trimmed().isEmpty()) continue;
        joined = joined.isEmpty() ? part : QDir(joined).filePath(part);
    }
    return joined.isEmpty() ? joined : QDir::cleanPath(joined);
}

}  // namespace

DesktopPathStyle nativeDesktopPathStyle() {
#ifdef Q_OS_WIN
    return DesktopPathStyle::windows;
#else
    return DesktopPathStyle::posix;
#endif
}

QString desktopSettingsApplicationId() {
    QString id = u"com.kordel.rivezeziza.next"_s.trimmed();
    for (auto &c : id) {
        const char16_t unit = c.unicode();
        const bool kept = (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                          (unit >= u'0' && unit <= u'9') || unit == u'.' || unit == u'_' || unit == u'-';
        if (!kept) c = u'_';
    }
    return id;
}

QString desktopSettingsInstallationKey(const QString &executablePath) {
    const QString text = QString(executablePath).replace(u'\\', u'/').toLower();
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= 0x100000001b3ULL;
    }
    const auto value = static_cast<qint64>(hash);
    // The magnitude of the smallest value does not fit a qint64; unsigned negation gives it.
    const QString digits = value < 0 ? u"-"_s + QString::number(0 - hash, 16) : QString::number(hash, 16);
    return digits.rightJustified(16, u'0');
}

QString joinDesktopSettingsPath(const QStringList &parts, DesktopPathStyle style) {
    return style == DesktopPathStyle::windows ? joinWindows(parts) : joinPosix(parts);
}

QString desktopSettingsParentFolder(const QString &path, DesktopPathStyle style) {
    if (style == DesktopPathStyle::posix) return QFileInfo(path).path();
    qsizetype end = path.size();
    while (end > 0 && (path[end - 1] == u'\\' || path[end - 1] == u'/')) --end;
    const QString trimmed = path.left(end);
    const auto last = trimmed.lastIndexOf(u'\\');
    if (last < 0) return trimmed;
    if (last == 0) return u"\\"_s;
    return trimmed.left(last);
}

DesktopClientSettingsPaths DesktopClientSettingsPaths::compute(const QString &supportFolder,
                                                               const QString &executablePath,
                                                               const QString &fileName,
                                                               DesktopPathStyle style) {
    const bool windows = style == DesktopPathStyle::windows;
    const QString executable = windows ? withBackslashes(executablePath) : executablePath;
    const QString support = windows ? withBackslashes(supportFolder) : supportFolder;
    const QString applicationId = desktopSettingsApplicationId();
    return {
        .portablePath =
            joinDesktopSettingsPath({desktopSettingsParentFolder(executable, style), fileName}, style),
        .installationPath = joinDesktopSettingsPath({support, applicationId, u"installations"_s,
                                                     desktopSettingsInstallationKey(executable), fileName},
                                                    style),
        .legacyPath = joinDesktopSettingsPath({support, applicationId, fileName}, style),
    };
}

}  // namespace vexo
