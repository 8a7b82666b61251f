#include <QCoreApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "apps/ui_gallery/gallery_events.h"
#include "apps/ui_gallery/gallery_page.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo::gallery {

namespace {

GallerySpecimen specimen(const QString &name, const VexoThemeData &theme, VexoTextInput *input) {
    input->setFixedWidth(theme.controlSizes().sidePanelWidth);
    return {name, specimenFrame(theme, input)};
}

VexoTextInput *withText(VexoTextInput *input, const QString &text) {
    input->controller().setText(text);
    return input;
}

// The caret at the end of the text, as after a click behind it.
void focusAtEnd(VexoTextInput *input) {
    focus(input);
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QCoreApplication::sendEvent(input->editor(), &end);
}

}  // namespace

std::vector<GallerySpecimen> inputSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    specimens.push_back(
        specimen(QStringLiteral("placeholder"), theme,
                 new VexoTextInput({.placeholder = QStringLiteral("Поиск по имени или номеру")})));
    specimens.push_back(specimen(
        QStringLiteral("text"), theme,
        withText(new VexoTextInput({.placeholder = QStringLiteral("Логин")}), QStringLiteral("ivanova.m"))));
    auto *focused =
        withText(new VexoTextInput({.placeholder = QStringLiteral("Логин")}), QStringLiteral("ivanova.m"));
    specimens.push_back(specimen(QStringLiteral("focus"), theme, focused));
    focusAtEnd(focused);
    specimens.push_back(
        specimen(QStringLiteral("disabled"), theme,
                 withText(new VexoTextInput({.placeholder = QStringLiteral("Логин"), .enabled = false}),
                          QStringLiteral("ivanova.m"))));
    specimens.push_back(
        specimen(QStringLiteral("disabled_placeholder"), theme,
                 new VexoTextInput({.placeholder = QStringLiteral("Логин"), .enabled = false})));
    specimens.push_back(
        specimen(QStringLiteral("obscured"), theme,
                 withText(new VexoTextInput({.placeholder = QStringLiteral("Пароль"), .obscureText = true}),
                          QStringLiteral("секретный"))));
    auto *clear = new VexoIconButton({.glyph = VexoIcon::close,
                                      .iconSize = 12,
                                      .tooltip = QStringLiteral("Очистить"),
                                      .onPressed = [] {},
                                      .size = theme.controlSizes().small});
    specimens.push_back(specimen(QStringLiteral("prefix_and_suffix"), theme,
                                 withText(new VexoTextInput({.placeholder = QStringLiteral("Поиск"),
                                                             .prefixGlyph = VexoIcon::search,
                                                             .suffix = clear}),
                                          QStringLiteral("Петров"))));
    specimens.push_back(specimen(
        QStringLiteral("prefix_placeholder"), theme,
        new VexoTextInput({.placeholder = QStringLiteral("Поиск"), .prefixGlyph = VexoIcon::search})));
    specimens.push_back(specimen(
        QStringLiteral("four_line"), theme,
        withText(
            new VexoTextInput({.placeholder = QStringLiteral("Комментарий"), .maxLines = 4, .height = 112}),
            QStringLiteral("Клиент просил перезвонить после 18:00.\nНомер для связи — рабочий.\nВопрос по "
                           "счёту за ноябрь."))));
    return specimens;
}

}  // namespace vexo::gallery
