#include <QAbstractButton>
#include <QVBoxLayout>
#include <memory>

#include "apps/ui_gallery/gallery_page.h"
#include "apps/ui_gallery/gallery_widgets.h"
#include "vexo_ui/controls/vexo_adaptive_navigation_layout.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo::gallery {

namespace {

// A section's heading and a few lines, so that the body shows where it sits and how wide it is.
QWidget *sectionBody(const VexoThemeData &theme) {
    const VexoTextTheme &text = theme.toolkitTheme().typography();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    const int pad = theme.spacing().md;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(theme.spacing().xs);
    column->addWidget(new TextLine(QStringLiteral("Вызовы"), text.subtitle));
    column->addWidget(new TextLine(QStringLiteral("Пропущенные и принятые вызовы за сегодня"), text.body));
    column->addWidget(
        new TextLine(QStringLiteral("+7 (495) 123-45-67 · 00:42"), vexoMonospaceTextStyle(text.caption)));
    column->addStretch();
    return content;
}

std::shared_ptr<VexoValueNotifier<int>> count(int value) {
    return std::make_shared<VexoValueNotifier<int>>(value);
}

// The shell at `width`, its pane opened by the toggle when `open` (before it is first laid out, so
// the specimen shows the end of the opening, not its first frame).
QWidget *shell(const VexoThemeData &theme, int width, bool open) {
    auto *layout = new VexoAdaptiveNavigationLayout(
        {.destinations = {{.id = QStringLiteral("calls"),
                           .label = QStringLiteral("Вызовы"),
                           .icon = VexoIcon::call,
                           .badgeCount = count(7)},
                          {.id = QStringLiteral("queue"),
                           .label = QStringLiteral("Очередь входящих вызовов"),
                           .icon = VexoIcon::incoming,
                           .badgeCount = count(120)},
                          {.id = QStringLiteral("contacts"),
                           .label = QStringLiteral("Контакты"),
                           .icon = VexoIcon::search,
                           .badgeCount = count(0)},
                          {.id = QStringLiteral("calendar"),
                           .label = QStringLiteral("Календарь"),
                           .icon = VexoIcon::calendar}},
         .selectedIndex = 0,
         .onDestinationSelected = [](int) {},
         .body = sectionBody(theme),
         .actions = {{.id = QStringLiteral("exit"),
                      .label = QStringLiteral("Выйти"),
                      .icon = VexoIcon::signOut,
                      .onPressed = [] {}}}});
    layout->setFixedSize(width, theme.controlSizes().sidePanelWidth);
    if (open) {
        layout->findChild<QAbstractButton *>(QStringLiteral("vexo-adaptive-navigation-toggle"))->click();
    }
    return layout;
}

}  // namespace

std::vector<GallerySpecimen> navigationSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    specimens.push_back({QStringLiteral("wide_1000"), specimenFrame(theme, shell(theme, 1000, false))});
    specimens.push_back({QStringLiteral("medium_700_rail"), specimenFrame(theme, shell(theme, 700, false))});
    specimens.push_back({QStringLiteral("medium_700_open"), specimenFrame(theme, shell(theme, 700, true))});
    specimens.push_back({QStringLiteral("compact_500_rail"), specimenFrame(theme, shell(theme, 500, false))});
    specimens.push_back({QStringLiteral("compact_500_open"), specimenFrame(theme, shell(theme, 500, true))});
    return specimens;
}

}  // namespace vexo::gallery
