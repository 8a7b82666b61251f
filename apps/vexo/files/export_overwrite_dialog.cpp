#include "apps/vexo/files/export_overwrite_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "vexo_ui/controls/vexo_content_dialog.h"

namespace vexo {

using namespace Qt::StringLiterals;

async::Future<bool> ExportOverwriteDialog::ask(QPointer<QWidget> host, QString path) {
    if (host.isNull()) co_return false;
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(u"Файл уже существует:"_s, content));
    auto *pathLabel = new QLabel(path, content);
    pathLabel->setObjectName(pathKey);
    pathLabel->setWordWrap(true);
    pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(pathLabel);
    auto *warning = new QLabel(u"При замене его содержимое будет перезаписано."_s, content);
    warning->setWordWrap(true);
    layout->addWidget(warning);
    // Made before the wait: GCC 12 mishandles temporaries inside a co_await expression.
    VexoContentDialog::Props props{.title = u"Заменить файл?"_s,
                                   .content = content,
                                   .cancelText = u"Отмена"_s,
                                   .confirmText = u"Заменить"_s,
                                   .key = QString::fromLatin1(key)};
    auto answer = VexoContentDialog::ask(host.data(), std::move(props));
    const bool replace = co_await answer;
    co_return replace && !host.isNull();
}

ApplicationOverwriteConfirmation exportOverwriteConfirmation(QWidget *host) {
    return [host = QPointer<QWidget>(host)](QString path) {
        return ExportOverwriteDialog::ask(host, std::move(path));
    };
}

}  // namespace vexo
