#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "apps/ui_gallery/gallery_events.h"
#include "apps/ui_gallery/gallery_page.h"
#include "apps/ui_gallery/gallery_widgets.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_radio_button.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo::gallery {

namespace {

enum class State { rest, hovered, pressed, disabled };

const char *stateName(State state) {
    switch (state) {
        case State::rest:
            return "rest";
        case State::hovered:
            return "hover";
        case State::pressed:
            return "pressed";
        case State::disabled:
            return "disabled";
    }
    return "";
}

void enter(QWidget *widget, State state) {
    if (state == State::hovered) hover(widget);
    if (state == State::pressed) pressWithoutRelease(widget);
}

// A row per variant, its four states side by side, each under its name.
std::unique_ptr<QWidget> variantGrid(const VexoThemeData &theme, std::optional<QColor> color) {
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(theme.spacing().md);
    grid->setVerticalSpacing(theme.spacing().sm);
    const State states[] = {State::rest, State::hovered, State::pressed, State::disabled};
    for (int column = 0; column < 4; ++column) {
        grid->addWidget(new TextLine(QString::fromLatin1(stateName(states[column])),
                                     theme.toolkitTheme().typography().caption),
                        0, column + 1);
    }
    const VexoButtonVariant variants[] = {VexoButtonVariant::primary, VexoButtonVariant::secondary,
                                          VexoButtonVariant::success, VexoButtonVariant::danger,
                                          VexoButtonVariant::ghost};
    int row = 1;
    for (const VexoButtonVariant variant : variants) {
        grid->addWidget(new TextLine(toString(variant).section(QLatin1Char('.'), 1),
                                     theme.toolkitTheme().typography().caption),
                        row, 0);
        for (int column = 0; column < 4; ++column) {
            const State state = states[column];
            auto *button =
                new VexoButton({.text = QStringLiteral("Сохранить"),
                                .onPressed = state == State::disabled ? std::function<void()>()
                                                                      : std::function<void()>([] {}),
                                .variant = variant,
                                .color = color});
            grid->addWidget(button, row, column + 1);
            enter(button, state);
        }
        ++row;
    }
    return std::unique_ptr<QWidget>(content);
}

std::unique_ptr<QWidget> sizesRow(const VexoThemeData &theme) {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme.spacing().md);
    const auto pressed = [] {};
    row->addWidget(
        new VexoButton({.text = QStringLiteral("Компактная"), .onPressed = pressed, .compact = true}));
    for (const int height : {32, 40, 44}) {
        row->addWidget(new VexoButton({.text = QStringLiteral("Высота %1").arg(height),
                                       .onPressed = pressed,
                                       .variant = VexoButtonVariant::secondary,
                                       .height = height}));
    }
    row->addWidget(new VexoButton({.text = QStringLiteral("Выйти"),
                                   .onPressed = pressed,
                                   .variant = VexoButtonVariant::ghost,
                                   .leadingGlyph = VexoIcon::signOut,
                                   .compact = true,
                                   .height = 32}));
    row->addWidget(new VexoButton({.text = QStringLiteral("Скачать"),
                                   .onPressed = pressed,
                                   .leadingGlyph = VexoIcon::download,
                                   .height = 32}));
    row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return std::unique_ptr<QWidget>(content);
}

std::unique_ptr<QWidget> iconButtonsRow(const VexoThemeData &theme) {
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(theme.spacing().md);
    grid->setVerticalSpacing(theme.spacing().xs);
    struct Case {
        const char *name;
        bool enabled;
        bool selected;
        State state;
    };
    const Case cases[] = {{"rest", true, false, State::rest},
                          {"hover", true, false, State::hovered},
                          {"pressed", true, false, State::pressed},
                          {"selected", true, true, State::rest},
                          {"selected+pressed", true, true, State::pressed},
                          {"disabled", false, false, State::rest}};
    int column = 0;
    for (const Case &c : cases) {
        auto *button = new VexoIconButton({.glyph = VexoIcon::copy,
                                           .iconSize = 14,
                                           .tooltip = QStringLiteral("Скопировать информацию"),
                                           .onPressed = c.enabled ? std::function<void()>([] {}) : nullptr,
                                           .selected = c.selected});
        grid->addWidget(new TextLine(QString::fromLatin1(c.name), theme.toolkitTheme().typography().caption),
                        0, column, Qt::AlignHCenter);
        grid->addWidget(button, 1, column, Qt::AlignHCenter);
        enter(button, c.state);
        ++column;
    }
    grid->addWidget(new TextLine(QStringLiteral("close"), theme.toolkitTheme().typography().caption), 0,
                    column, Qt::AlignHCenter);
    grid->addWidget(new VexoCloseButton({.onPressed = [] {}, .tooltip = QStringLiteral("Закрыть")}), 1,
                    column, Qt::AlignHCenter);
    return std::unique_ptr<QWidget>(content);
}

std::unique_ptr<QWidget> glyphGrid(const VexoThemeData &theme) {
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(theme.spacing().lg);
    grid->setVerticalSpacing(theme.spacing().xs);
    const int columns = 4;
    int index = 0;
    for (const VexoIconEntry &entry : VexoIcon::table()) {
        auto *cell = new QWidget;
        auto *line = new QHBoxLayout(cell);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(theme.spacing().xs);
        line->addWidget(new VexoIconButton({.glyph = entry.codePoint,
                                            .onPressed = [] {},
                                            .color = theme.colorScheme().textPrimary,
                                            .size = 24}));
        line->addWidget(new TextLine(QStringLiteral("%1 %2")
                                         .arg(static_cast<int>(entry.codePoint), 4, 16, QLatin1Char('0'))
                                         .toUpper()
                                         .arg(QString::fromLatin1(entry.name)),
                                     theme.toolkitTheme().typography().caption));
        line->addStretch();
        grid->addWidget(cell, index / columns, index % columns);
        ++index;
    }
    return std::unique_ptr<QWidget>(content);
}

std::unique_ptr<QWidget> progressColumn(const VexoThemeData &theme) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme.spacing().md);
    auto *rings = new QHBoxLayout;
    rings->setSpacing(theme.spacing().lg);
    rings->addWidget(new VexoProgressRing({.size = 14, .stroke = 2}));
    rings->addWidget(new VexoProgressRing(
        {.size = 16, .stroke = 3, .trackColor = theme.colorScheme().border, .value = 0.3}));
    rings->addWidget(new VexoProgressRing({.size = 32,
                                           .stroke = 3,
                                           .color = theme.colorScheme().success,
                                           .trackColor = theme.colorScheme().border,
                                           .value = 0.75}));
    rings->addStretch();
    column->addLayout(rings);
    auto *bar = new VexoProgressBar({.value = 0.4});
    bar->setFixedWidth(theme.controlSizes().sidePanelWidth);
    column->addWidget(bar);
    auto *busy = new VexoProgressBar({.height = 4, .value = 0.8});
    busy->setFixedWidth(theme.controlSizes().sidePanelWidth);
    column->addWidget(busy);
    return std::unique_ptr<QWidget>(content);
}

// A group with its choice made, and the same group disabled.
std::unique_ptr<QWidget> radioButtonRows(const VexoThemeData &theme) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme.spacing().md);
    for (const bool enabled : {true, false}) {
        auto *row = new QHBoxLayout;
        row->setSpacing(theme.spacing().lg);
        row->addWidget(
            new VexoRadioButton({.text = QStringLiteral("URL"), .checked = true, .enabled = enabled}));
        row->addWidget(new VexoRadioButton(
            {.text = QStringLiteral("Локальный файл"), .checked = false, .enabled = enabled}));
        row->addStretch();
        column->addLayout(row);
    }
    return std::unique_ptr<QWidget>(content);
}

GallerySpecimen framed(const QString &name, const VexoThemeData &theme, std::unique_ptr<QWidget> content) {
    const int pad = theme.spacing().md;
    return {name, specimenFrame(theme, content.release(), QMargins(pad, pad, pad, pad))};
}

}  // namespace

std::vector<GallerySpecimen> buttonSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    specimens.push_back(framed(QStringLiteral("variants"), theme, variantGrid(theme, std::nullopt)));
    specimens.push_back(
        framed(QStringLiteral("custom_colour"), theme, variantGrid(theme, theme.colorScheme().violet)));
    specimens.push_back(framed(QStringLiteral("sizes_and_leading"), theme, sizesRow(theme)));
    specimens.push_back(framed(QStringLiteral("icon_buttons"), theme, iconButtonsRow(theme)));
    specimens.push_back(framed(QStringLiteral("progress"), theme, progressColumn(theme)));
    specimens.push_back(framed(QStringLiteral("radio_buttons"), theme, radioButtonRows(theme)));
    return specimens;
}

std::vector<GallerySpecimen> glyphSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    specimens.push_back(framed(QStringLiteral("all"), theme, glyphGrid(theme)));
    return specimens;
}

}  // namespace vexo::gallery
