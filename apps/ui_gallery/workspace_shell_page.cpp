#include <QIcon>
#include <QLabel>

#include "apps/ui_gallery/gallery_events.h"
#include "apps/ui_gallery/gallery_page.h"
#include "client_application/views/client_application_workspace_shell.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo::gallery {

namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

QIcon glyphIcon(char16_t glyph) {
    return QIcon(VexoIcon::pixmap(glyph, 16, Qt::black, 1.0));
}

QLabel *placeholder(const char *text) {
    auto *label = new QLabel(s(text));
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(8, 0, 8, 0);
    return label;
}

// A stand-in on the footer's dark colour, in the dark theme's text colour as the host draws it.
QLabel *onFooter(const char *text) {
    QLabel *label = placeholder(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, VexoThemeData::defaultDark().colorScheme().textPrimary);
    label->setPalette(palette);
    return label;
}

// The signed-in frame with stand-ins for the host's slots, `width` wide.
std::unique_ptr<QWidget> shell(const VexoThemeData &theme, int width, bool pane, bool hoverSupervisor) {
    auto *frame = new ClientApplicationWorkspaceShell(
        {.destinations = {{s("operator"), s("Оператор"), glyphIcon(VexoIcon::call)},
                          {s("supervisor"), s("Супервизор"), glyphIcon(VexoIcon::statusAvailable)}},
         .currentWorkspace = s("operator"),
         .body = placeholder("Страница рабочего места"),
         .notificationButton = placeholder("Уведомления"),
         .leadingAction = placeholder("Настройки"),
         .actions = {placeholder("Диагностика SIP и приложения"), placeholder("v2.4.1")},
         .userStatus = pane ? onFooter("Доступен") : placeholder("Доступен"),
         .rightPane = pane ? placeholder("Звонки") : nullptr,
         .rightPaneVisible = pane,
         .statusSegment = pane ? onFooter("SIP: зарегистрирован") : nullptr,
         .footerColor =
             pane ? std::optional<QColor>(VexoThemeData::defaultDark().colorScheme().surface) : std::nullopt,
         .rightPaneWidth = 300});
    frame->setFixedSize(width, 360);
    auto specimen = specimenFrame(theme, frame);
    if (hoverSupervisor) hover(frame->findChild<QWidget *>(s("client-application-workspace-supervisor")));
    return specimen;
}

}  // namespace

std::vector<GallerySpecimen> workspaceShellSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    specimens.push_back({s("shell_wide_with_pane"), shell(theme, 900, true, false)});
    specimens.push_back({s("shell_narrow_hovered"), shell(theme, 600, false, true)});
    return specimens;
}

}  // namespace vexo::gallery
