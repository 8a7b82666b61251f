#include <QCoreApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "apps/ui_gallery/gallery_events.h"
#include "apps/ui_gallery/gallery_page.h"
#include "apps/ui_gallery/gallery_widgets.h"
#include "vexo_ui/controls/vexo_auto_suggest_box.h"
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

// A suggestion row as an owner draws it: the title, then a caption.
QWidget *suggestionRow(const VexoThemeData &theme, const QString &title, const QString &caption) {
    auto *row = new QWidget;
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(theme.spacing().md, theme.spacing().xs, theme.spacing().md,
                               theme.spacing().xs);
    column->setSpacing(0);
    const auto line = [&](const QString &text, const VexoTextStyle &style) {
        column->addWidget(new TextLine(text, style));
    };
    const auto &typography = theme.toolkitTheme().typography();
    line(title, typography.body);
    line(caption, typography.caption);
    return row;
}

// An auto-suggest box at the top of room for its list; `open` shows the list as after typing.
std::unique_ptr<QWidget> suggestBox(const VexoThemeData &theme, QStringList titles, bool open) {
    auto *content = new QWidget;
    content->setFixedSize(theme.controlSizes().sidePanelWidth, !open ? 40 : titles.isEmpty() ? 110 : 200);
    auto *box = new VexoAutoSuggestBox({.placeholder = QStringLiteral("Найти подразделение"),
                                        .itemCount = int(titles.size()),
                                        .itemBuilder =
                                            [theme, titles](int index) {
                                                return suggestionRow(
                                                    theme, titles[index],
                                                    QStringLiteral("%1 операторов").arg(12 + index * 7));
                                            },
                                        .emptyText = QStringLiteral("Подразделение не найдено"),
                                        .onChosen = [](int) {}},
                                       content);
    box->setGeometry(0, 0, content->width(), box->sizeHint().height());
    auto frame = specimenFrame(theme, content);
    if (!open) return frame;
    frame->setAttribute(Qt::WA_DontShowOnScreen);
    frame->show();
    box->openList();
    if (!titles.isEmpty()) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(box->input()->editor(), &down);
    }
    return frame;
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
    const QStringList departments{QStringLiteral("Продажи"), QStringLiteral("Поддержка: вторая линия"),
                                  QStringLiteral("Удержание клиентов")};
    specimens.push_back({QStringLiteral("auto_suggest"), suggestBox(theme, departments, false)});
    specimens.push_back({QStringLiteral("auto_suggest_open"), suggestBox(theme, departments, true)});
    specimens.push_back({QStringLiteral("auto_suggest_empty"), suggestBox(theme, {}, true)});
    return specimens;
}

}  // namespace vexo::gallery
