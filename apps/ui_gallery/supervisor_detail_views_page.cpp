#include <QHBoxLayout>
#include <QVBoxLayout>

#include "apps/ui_gallery/gallery_page.h"
#include "apps/ui_gallery/gallery_widgets.h"
#include "client_application/navigation/client_application_route.h"
#include "client_supervisor/ui/client_supervisor_agent_import_button.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_group_row.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_header.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_layout.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_panel.h"
#include "client_supervisor/ui/client_supervisor_breadcrumb_bar.h"
#include "client_supervisor/ui/client_supervisor_campaign_agents_table.h"
#include "client_supervisor/ui/client_supervisor_detail_action_bar.h"
#include "client_supervisor/ui/client_supervisor_detail_frame.h"
#include "client_supervisor/ui/client_supervisor_detail_task_link.h"
#include "vexo_ui/controls/vexo_icon_button.h"

using namespace std::chrono_literals;

namespace vexo::gallery {

namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

ClientApplicationRoute route(const char *section, QStringList segments = {}) {
    return ClientApplicationRoute(s("supervisor"), s(section), std::move(segments));
}

QWidget *sized(QWidget *widget, int width, int height = -1) {
    if (height < 0) {
        widget->setFixedWidth(width);
    } else {
        widget->setFixedSize(width, height);
    }
    return widget;
}

QWidget *column(std::initializer_list<QWidget *> widgets, int spacing) {
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *widget : widgets) layout->addWidget(widget);
    return content;
}

QWidget *breadcrumbs(const VexoThemeData &theme) {
    const std::vector<ClientSupervisorBreadcrumb> crumbs = {
        {s("Исходящие кампании"), route("outbound-campaigns")},
        {s("Кампания «Весенние продажи»"), route("outbound-campaigns", {s("spring")})},
        {s("Агенты"), route("outbound-campaigns", {s("spring"), s("agents")})},
        {s("Иванова Мария Сергеевна"), route("outbound-campaigns", {s("spring"), s("agents"), s("u1")})}};
    auto *full = new ClientSupervisorBreadcrumbBar({.breadcrumbs = crumbs, .onNavigate = [](auto &) {}});
    auto *folded = new ClientSupervisorBreadcrumbBar({.breadcrumbs = crumbs, .onNavigate = [](auto &) {}});
    auto *single = new ClientSupervisorBreadcrumbBar(
        {.breadcrumbs = {{s("Задачи"), route("tasks")}}, .onNavigate = [](auto &) {}});
    return column({sized(full, 760), sized(folded, 360), sized(single, 760)}, theme.spacing().xs);
}

QWidget *taskLink(bool enabled) {
    auto *link = new ClientSupervisorDetailTaskLink(
        {.label = s(enabled ? "Обзвон должников" : "Задача удалена"),
         .onPressed = enabled ? std::function<void()>([] {}) : std::function<void()>()});
    link->setMaximumWidth(220);
    return link;
}

QWidget *actionBar(bool busy) {
    auto *refresh =
        new VexoIconButton({.glyph = VexoIcon::refresh, .iconSize = 15, .onPressed = [] {}, .size = 28});
    auto *download =
        new VexoIconButton({.glyph = VexoIcon::download, .iconSize = 15, .onPressed = [] {}, .size = 28});
    auto *more =
        new VexoIconButton({.glyph = VexoIcon::more, .iconSize = 15, .onPressed = [] {}, .size = 28});
    return new ClientSupervisorDetailActionBar(
        {.leading = {taskLink(true)}, .trailing = {refresh, download, more}, .busy = busy});
}

QWidget *frame(const VexoThemeData &theme) {
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme.spacing().xs);
    layout->addWidget(actionBar(false));
    auto *summary = new QWidget;
    auto *line = new QHBoxLayout(summary);
    line->setContentsMargins(theme.spacing().sm, 0, theme.spacing().sm, 0);
    line->addWidget(new TextLine(s("Статус: активна · Агентов: 12 · Клиентов: 340"),
                                 theme.toolkitTheme().typography().body));
    line->addStretch();
    layout->addWidget(summary);
    layout->addStretch();
    return sized(new ClientSupervisorDetailFrame({.child = body, .gapWidth = 200, .gapEndOffset = 68}), 640,
                 120);
}

SupervisorCampaignAgent agent(const char *id, SupervisorAgentStatus status, int successful,
                              std::optional<Duration> total, std::optional<Duration> p90) {
    return SupervisorCampaignAgent({.userId = s(id),
                                    .status = status,
                                    .callsSuccessful = successful,
                                    .callsUnsuccessful = successful / 3,
                                    .callsCanceled = 2,
                                    .callsShort = 1,
                                    .callsTransferCompleted = successful / 5,
                                    .callsTransferAccepted = 0,
                                    .durationTotal = total,
                                    .durationP90 = p90,
                                    .waitingMedian = 35s});
}

struct GalleryAgent {
    SupervisorCampaignAgent statistics;
    QString name;
    QString status;
    std::optional<double> percent;
};

// The agents table and the controllers it scrolls by, which must outlive it.
class AgentsTableHolder : public QWidget {
public:
    explicit AgentsTableHolder(QSize size) { setFixedSize(size); }
    ~AgentsTableHolder() override { delete table; }
    void setTable(QWidget *widget) {
        table = widget;
        table->setParent(this);
        table->setGeometry(rect());
    }

    VexoScrollController vertical;
    VexoScrollController horizontal;
    QWidget *table = nullptr;

protected:
    void resizeEvent(QResizeEvent *) override {
        if (table != nullptr) table->setGeometry(rect());
    }
};

QWidget *agentsTable() {
    auto *holder = new AgentsTableHolder({1100, 1 + 2 * 28 + 4 * 34 + 2});
    std::vector<GalleryAgent> rows = {
        {agent("u1", SupervisorAgentStatus::active, 42, 24h + 1h + 1min + 1s, 4min + 12s),
         s("Иванова Мария Сергеевна"), s("Активен"), 41.2},
        {agent("u2", SupervisorAgentStatus::paused, 17, 3h + 5min, std::nullopt), s("Петров Пётр"),
         s("Пауза"), 12.345},
        {agent("u3", SupervisorAgentStatus::offline, 0, std::nullopt, std::nullopt), s("Сидоров Алексей"),
         s("Не в сети"), std::nullopt},
        {agent("u4", SupervisorAgentStatus::notInTask, 5, 40min, 2min), s("Кузнецова Анна"), s("Не в задаче"),
         4.9},
    };
    auto *table = new ClientSupervisorCampaignAgentsTable<GalleryAgent>(
        {.agents = std::move(rows),
         .statistics = [](const GalleryAgent &row) { return row.statistics; },
         .name = [](const GalleryAgent &row) { return row.name; },
         .statusLabel = [](const GalleryAgent &row) { return row.status; },
         .percent = [](const GalleryAgent &row) { return row.percent; },
         .sortColumn = s("successful"),
         .sortDirection = VexoDataTableSortDirection::descending,
         .onSort = [](const QString &, VexoDataTableSortDirection) {},
         .onClearSort = [] {},
         .verticalController = &holder->vertical,
         .horizontalController = &holder->horizontal,
         .rowKeyPrefix = s("gallery-agent-"),
         .statusKeyPrefix = s("gallery-agent-status-")});
    holder->setTable(table);
    return holder;
}

QWidget *groupRows(const VexoThemeData &theme) {
    return column(
        {new ClientSupervisorAgentTransferGroupRow(
             {.label = s("Отдел продаж"), .count = 12, .draggable = true}),
         new ClientSupervisorAgentTransferGroupRow(
             {.label = s("Служба поддержки, вторая линия, ночная смена"), .count = 4, .draggable = false})},
        theme.spacing().xxs);
}

// An agent of the group, indented under its department.
QWidget *agentLine(const VexoThemeData &theme, const char *name) {
    auto *line = new QWidget;
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(theme.spacing().xl, theme.spacing().xxs, theme.spacing().xs, theme.spacing().xxs);
    row->addWidget(new TextLine(s(name), theme.toolkitTheme().typography().body));
    row->addStretch();
    return line;
}

QWidget *panel(const VexoThemeData &theme, const char *title, bool highlighted, QWidget *trailing,
               bool draggable) {
    auto *body = column({new ClientSupervisorAgentTransferGroupRow(
                             {.label = s("Отдел продаж"), .count = 2, .draggable = draggable}),
                         agentLine(theme, "Иванова Мария"), agentLine(theme, "Петров Пётр")},
                        theme.spacing().xxs);
    body->layout()->setAlignment(Qt::AlignTop);
    return new ClientSupervisorAgentTransferPanel(
        {.header = new ClientSupervisorAgentTransferHeader({.title = s(title), .trailing = trailing}),
         .body = body,
         .highlighted = highlighted});
}

QWidget *transfer(const VexoThemeData &theme) {
    auto *importButton =
        new ClientSupervisorAgentImportButton({.onPressed = [] {}, .tooltip = s("Импорт агентов")});
    return sized(
        new ClientSupervisorAgentTransferLayout({.first = panel(theme, "Агенты", true, importButton, true),
                                                 .second = panel(theme, "Доступные", false, nullptr, false)}),
        800, 150);
}

QWidget *importButtons(const VexoThemeData &theme) {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme.spacing().sm);
    row->addWidget(
        new ClientSupervisorAgentImportButton({.onPressed = [] {}, .tooltip = s("Импорт агентов")}));
    row->addWidget(new ClientSupervisorAgentImportButton(
        {.onPressed = [] {}, .tooltip = s("Импорт агентов"), .busy = true}));
    row->addStretch();
    return content;
}

}  // namespace

std::vector<GallerySpecimen> supervisorDetailViewSpecimens(const VexoThemeData &theme) {
    const QMargins pad(12, 12, 12, 12);
    std::vector<GallerySpecimen> specimens;
    specimens.push_back({s("breadcrumbs_full_folded_single"), specimenFrame(theme, breadcrumbs(theme), pad)});
    specimens.push_back({s("frame_with_tab_gap"), specimenFrame(theme, frame(theme), pad)});
    specimens.push_back({s("action_bar_busy"), specimenFrame(theme, sized(actionBar(true), 640), pad)});
    specimens.push_back(
        {s("task_links"), specimenFrame(theme, column({taskLink(true), taskLink(false)}, 4), pad)});
    specimens.push_back({s("campaign_agents_table"), specimenFrame(theme, agentsTable(), pad)});
    specimens.push_back({s("transfer_first_highlighted"), specimenFrame(theme, transfer(theme), pad)});
    specimens.push_back(
        {s("group_rows_draggable_and_locked"), specimenFrame(theme, sized(groupRows(theme), 320), pad)});
    specimens.push_back({s("import_button_rest_and_busy"), specimenFrame(theme, importButtons(theme), pad)});
    for (GallerySpecimen &specimen : specimens) specimen.widget->adjustSize();
    return specimens;
}

}  // namespace vexo::gallery
