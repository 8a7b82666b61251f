#pragma once

// vexoSearchKey: the form in which the pickers compare a query with an option's texts: trimmed,
// lower-cased (Unicode), and with "ё" read as "е", so that " СЕМЁНОВ " finds "Семенов".

#include <QString>

namespace vexo {

inline QString vexoSearchKey(const QString &text) {
    return text.trimmed().toLower().replace(QChar(u'ё'), QChar(u'е'));
}

}  // namespace vexo
