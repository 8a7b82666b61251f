#include "apps/vexo/files/application_file_dialogs.h"

#include <algorithm>

namespace vexo {

using namespace Qt::StringLiterals;

QString applicationFileDialogFilter(const QStringList &extensions) {
    static const QStringList audio{u"mp3"_s, u"ogg"_s, u"wav"_s};
    static const QStringList spreadsheets{u"xlsx"_s, u"xls"_s, u"csv"_s};
    const auto all = [&](const QStringList &kind) {
        return !extensions.isEmpty() &&
               std::all_of(extensions.begin(), extensions.end(),
                           [&](const QString &extension) { return kind.contains(extension.toLower()); });
    };
    QString label = u"Файлы"_s;
    if (all(audio)) {
        label = u"Аудиозаписи"_s;
    } else if (all(spreadsheets)) {
        label = u"Таблицы"_s;
    }
    QStringList patterns;
    for (const QString &extension : extensions) patterns.append(u"*."_s + extension);
    return label + u" ("_s + patterns.join(u' ') + u")"_s;
}

}  // namespace vexo
