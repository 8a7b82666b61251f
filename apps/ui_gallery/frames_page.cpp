#include <QGridLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "apps/ui_gallery/gallery_page.h"
#include "apps/ui_gallery/gallery_widgets.h"
#include "platform/time/date_time.h"
#include "vexo_ui/controls/vexo_floating_window_shell.h"
#include "vexo_ui/controls/vexo_full_page_editor_header.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_page_content.h"
#include "vexo_ui/controls/vexo_refresh_bar.h"

namespace vexo::gallery {

namespace {

// A few lines of a call card, as the content of a floating window.
QWidget *callDetails(const VexoThemeData &theme) {
    const VexoTextTheme &text = theme.toolkitTheme().typography();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    const int pad = theme.spacing().sm;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(theme.spacing().xxs);
    column->addWidget(new TextLine(QStringLiteral("+7 (495) 123-45-67"), text.subtitle));
    column->addWidget(new TextLine(QStringLiteral("Очередь «Поддержка»"), text.body));
    column->addWidget(new TextLine(QStringLiteral("00:42"), vexoMonospaceTextStyle(text.caption)));
    column->addStretch();
    return content;
}

QSize shellSize(const VexoThemeData &theme) {
    return {theme.controlSizes().sidePanelWidth * 3 / 4, theme.controlSizes().sidePanelWidth / 2};
}

// The high shadow reaches far below a floating window; the specimen keeps room for it.
QMargins shadowRoom(const VexoThemeData &theme) {
    const int side = theme.spacing().xxxl + theme.spacing().xl;
    return {side, side, side, side + theme.spacing().xl};
}

std::unique_ptr<QWidget> shellTones(const VexoThemeData &theme) {
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    // A child paints only inside its parent: the shadows need room inside this widget.
    grid->setContentsMargins(shadowRoom(theme));
    grid->setSpacing(theme.spacing().xxxl);
    const std::pair<VexoFloatingWindowTone, const char *> tones[] = {
        {VexoFloatingWindowTone::neutral, "Звонок завершён"},
        {VexoFloatingWindowTone::accent, "Входящий вызов"},
        {VexoFloatingWindowTone::success, "Разговор"},
        {VexoFloatingWindowTone::danger, "Вызов не удался"},
    };
    int index = 0;
    for (const auto &[tone, title] : tones) {
        grid->addWidget(new VexoFloatingWindowShell({.title = QString::fromUtf8(title),
                                                     .size = shellSize(theme),
                                                     .tone = tone,
                                                     .onClose = [] {},
                                                     .onMove = [](QPointF) {},
                                                     .child = callDetails(theme)},
                                                    theme),
                        index / 2, index % 2);
        ++index;
    }
    return std::unique_ptr<QWidget>(content);
}

QWidget *longTitleShell(const VexoThemeData &theme) {
    auto *room = new QWidget;
    auto *layout = new QVBoxLayout(room);
    layout->setContentsMargins(shadowRoom(theme));
    layout->addWidget(new VexoFloatingWindowShell(
        {.title = QStringLiteral("Детали звонка: Иванова Мария Сергеевна, отдел продаж, очередь «Входящие "
                                 "обращения клиентов по договорам»"),
         .size = shellSize(theme),
         .tone = VexoFloatingWindowTone::accent,
         .onClose = [] {},
         .child = callDetails(theme)},
        theme));
    return room;
}

QWidget *wide(const VexoThemeData &theme, QWidget *widget, int panels = 2) {
    widget->setFixedWidth(theme.controlSizes().sidePanelWidth * panels);
    return widget;
}

std::vector<VexoEditorTabItem> taskTabs() {
    return {{QStringLiteral("Основное"), QStringLiteral("vexo-gallery-tab-main")},
            {QStringLiteral("Операторы"), QStringLiteral("vexo-gallery-tab-agents")},
            {QStringLiteral("Расписание"), QStringLiteral("vexo-gallery-tab-schedule")}};
}

QWidget *editorHeader(const VexoThemeData &theme, bool interactive, bool busy) {
    auto *title =
        new TextLine(QStringLiteral("Задача «Обзвон должников»"), theme.toolkitTheme().typography().subtitle);
    // Three panels wide: the title keeps its width beside the three tabs.
    return wide(
        theme,
        new VexoFullPageEditorHeader(
            {.title = title,
             .tabs = taskTabs(),
             .selectedIndex = 1,
             .onTabSelected = interactive ? std::function<void(int)>([](int) {}) : std::function<void(int)>(),
             .busy = busy}),
        3);
}

std::unique_ptr<QWidget> infoBars(const VexoThemeData &theme) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme.spacing().sm);
    const std::tuple<VexoInfoBarSeverity, const char *, const char *> bars[] = {
        {VexoInfoBarSeverity::warning, "Достигнут лимит ответа: 5000 записей",
         "Для более точной выборки уточните период или операторов."},
        {VexoInfoBarSeverity::information, "Фильтр изменён", "Нажмите «Применить», чтобы обновить список."},
        {VexoInfoBarSeverity::error, "Не удалось загрузить", "Сервер не ответил. Попробуйте ещё раз."},
        {VexoInfoBarSeverity::success, "Сохранено", "Изменения задачи применены."},
    };
    for (const auto &[severity, title, text] : bars) {
        column->addWidget(wide(theme, new VexoInfoBar({.title = QString::fromUtf8(title),
                                                       .content = QString::fromUtf8(text),
                                                       .severity = severity,
                                                       .onClose = [] {}})));
    }
    return std::unique_ptr<QWidget>(content);
}

std::unique_ptr<QWidget> refreshBars(const VexoThemeData &theme) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme.spacing().sm);
    // Made from local fields, so that it reads the same in every time zone.
    const DateTime at = DateTime::local(2024, 3, 10, 14, 5, 9);
    const QString tooltip = QStringLiteral("Обновить задачи");
    const auto caption = [&](const char *text) {
        return new TextLine(QString::fromUtf8(text), theme.toolkitTheme().typography().caption);
    };
    column->addWidget(caption("never refreshed"));
    column->addWidget(wide(theme, new VexoRefreshBar({.onRefresh = [] {}, .refreshTooltip = tooltip})));
    column->addWidget(caption("refreshed"));
    column->addWidget(wide(
        theme, new VexoRefreshBar({.lastRefreshedAt = at, .onRefresh = [] {}, .refreshTooltip = tooltip})));
    column->addWidget(caption("refreshing"));
    column->addWidget(wide(
        theme,
        new VexoRefreshBar(
            {.lastRefreshedAt = at, .onRefresh = [] {}, .refreshing = true, .refreshTooltip = tooltip})));
    column->addWidget(caption("with a leading control"));
    column->addWidget(
        wide(theme, new VexoRefreshBar({.lastRefreshedAt = at,
                                        .onRefresh = [] {},
                                        .leading = new TextLine(QStringLiteral("Задачи: 12"),
                                                                theme.toolkitTheme().typography().bodyStrong),
                                        .refreshTooltip = tooltip})));
    return std::unique_ptr<QWidget>(content);
}

// A page under an overlay, with a floating window over it that follows the drags of its strip,
// kept inside the page.
QWidget *shellOverPage(const VexoThemeData &theme) {
    const VexoTextTheme &text = theme.toolkitTheme().typography();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme.spacing().sm);
    column->addWidget(new VexoRefreshBar({.lastRefreshedAt = DateTime::local(2024, 3, 10, 14, 5, 9),
                                          .onRefresh = [] {},
                                          .leading = new TextLine(QStringLiteral("Задачи"), text.title),
                                          .refreshTooltip = QStringLiteral("Обновить задачи")}));
    for (const char *line : {"Обзвон должников · 124 клиента", "Опрос качества · 57 клиентов",
                             "Продление договоров · 310 клиентов", "Напоминание о визите · 18 клиентов"}) {
        column->addWidget(new TextLine(QString::fromUtf8(line), text.bodyLarge));
    }
    column->addStretch();
    auto *page = new QWidget;
    page->setFixedSize(theme.controlSizes().sidePanelWidth * 2, theme.controlSizes().sidePanelWidth);
    auto *content = new VexoPageContent(body, page);
    content->setGeometry(page->rect());
    auto *shell = new VexoFloatingWindowShell({.title = QStringLiteral("Входящий вызов"),
                                               .size = shellSize(theme),
                                               .tone = VexoFloatingWindowTone::accent,
                                               .onClose = [] {},
                                               .child = callDetails(theme)},
                                              theme, page);
    shell->move(page->width() - shell->width() - theme.spacing().xxxl,
                theme.spacing().xxxl + theme.spacing().xl);
    const QPointer<VexoFloatingWindowShell> moved(shell);
    auto props = shell->props();
    props.onMove = [moved, page](QPointF delta) {
        if (moved.isNull()) return;
        const QRect room = page->rect().adjusted(0, 0, -moved->width(), -moved->height());
        const QPoint next = moved->pos() + delta.toPoint();
        moved->move(std::clamp(next.x(), room.left(), room.right()),
                    std::clamp(next.y(), room.top(), room.bottom()));
    };
    props.child = shell->props().child;
    shell->setProps(std::move(props));
    return page;
}

}  // namespace

std::vector<GallerySpecimen> frameSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    specimens.push_back({QStringLiteral("shell_tones"), specimenFrame(theme, shellTones(theme).release())});
    specimens.push_back({QStringLiteral("shell_long_title"), specimenFrame(theme, longTitleShell(theme))});
    specimens.push_back({QStringLiteral("shell_over_page"), specimenFrame(theme, shellOverPage(theme))});
    specimens.push_back(
        {QStringLiteral("editor_header"), specimenFrame(theme, editorHeader(theme, true, false))});
    specimens.push_back(
        {QStringLiteral("editor_header_inert"), specimenFrame(theme, editorHeader(theme, false, false))});
    specimens.push_back(
        {QStringLiteral("editor_header_busy"), specimenFrame(theme, editorHeader(theme, true, true))});
    specimens.push_back({QStringLiteral("info_bars"), specimenFrame(theme, infoBars(theme).release())});
    specimens.push_back({QStringLiteral("refresh_bars"), specimenFrame(theme, refreshBars(theme).release())});
    return specimens;
}

}  // namespace vexo::gallery
