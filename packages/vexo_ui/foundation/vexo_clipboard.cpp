#include "vexo_ui/foundation/vexo_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vexo {

VexoClipboard &VexoClipboard::system() {
    static VexoQtClipboard clipboard;
    return clipboard;
}

bool VexoQtClipboard::setText(const QString &text) {
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr) return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    clipboard->setText(text, QClipboard::Clipboard);
    return clipboard->text(QClipboard::Clipboard) == text;
}

}  // namespace vexo
