#include "client_operator/history/ui/client_operator_call_history_page.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/async/scheduler.h"
#include "platform/errors/errors.h"
#include "vexo_client_contracts/operator/operator_filter_bridges.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/filters/vexo_filter_page_header.h"
#include "vexo_ui/filters/vexo_filter_panel.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/history/vexo_call_history_table.h"

namespace vexo {

namespace {

constexpr int openPanelGap = 12;
constexpr int gap = 4;
constexpr int progressHeight = 2;

const QString filterName = QStringLiteral("filter");
const QString expandedName = QStringLiteral("filter-expanded");
const QString searchedName = QStringLiteral("has-searched");
const QString sortName = QStringLiteral("sort-order");
const QString callsName = QStringLiteral("calls");
const QString updatedName = QStringLiteral("updated-at");

DateTime now() {
    if (const async::Scheduler *scheduler = async::Scheduler::currentOrNull()) return scheduler->now();
    return DateTime::fromQDateTime(QDateTime::currentDateTime());
}

QWidget *spacer(int height, QWidget *parent) {
    auto *widget = new QWidget(parent);
    widget->setFixedHeight(height);
    return widget;
}

template <class Entry>
QList<ClientFilterOption> sortedOptions(const QList<Entry> &entries) {
    QList<Entry> sorted = entries;
    std::ranges::stable_sort(sorted, [](const Entry &a, const Entry &b) {
        return QString::compare(a.title, b.title, Qt::CaseInsensitive) < 0;
    });
    QList<ClientFilterOption> options;
    for (const Entry &entry : sorted)
        if (!entry.id.trimmed().isEmpty()) options.append(ClientFilterOption(entry.title, entry.id));
    return options;
}

void styleLabel(QLabel *label, const VexoTextStyle &style) {
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
}

QLabel *centredText(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

VexoFilterOptions operatorCallHistoryScopeOptions(const DirectorySnapshot &snapshot) {
    return {{QStringLiteral("queues"), sortedOptions(snapshot.queues().values())},
            {QStringLiteral("inboundCampaigns"), sortedOptions(snapshot.inboundCampaigns().values())},
            {QStringLiteral("outboundCampaigns"), sortedOptions(snapshot.outboundCampaigns().values())}};
}

ClientOperatorCallHistoryPage::ClientOperatorCallHistoryPage(ClientOperatorCallHistoryPageProps props,
                                                             QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    const DateTime today = now();
    ClientOperatorPageStateStore *memory = props_.pageState;
    auto stored = [&]<class T>(const QString &name, std::type_identity<T>) -> std::optional<T> {
        return memory ? memory->read<T>(pageId, name) : std::nullopt;
    };

    filterData_ = normalizeOperatorCallHistoryFilterData(
        stored(filterName, std::type_identity<ClientFilterData>()), today);
    filtersExpanded_ = stored(expandedName, std::type_identity<bool>()).value_or(true);
    std::optional<OperatorCallHistoryFilter> filter;
    try {
        filter = operatorCallHistoryFilterFromData(filterData_, today);
    } catch (const ArgumentError &error) {
        // The memory keeps the values as they were being edited: show what is wrong with them, and
        // start from the initial filter until the operator mends them.
        filterError_ = error.message();
        filter = operatorCallHistoryFilterFromData(initialOperatorCallHistoryFilterData(today), today);
    }
    controller_ =
        std::make_unique<ClientOperatorCallHistoryController>(ClientOperatorCallHistoryController::Inputs{
            .repository = props_.dependencies.callHistoryRepository,
            .directory = props_.dependencies.directory,
            .operatorUserId = props_.operatorUserId,
            .initialRecords = stored(callsName, std::type_identity<QList<OperatorCallRecord>>())
                                  .value_or(QList<OperatorCallRecord>()),
            .initialFilter = *filter,
            .hasSearched = stored(searchedName, std::type_identity<bool>()).value_or(false),
            .sortOrder =
                clientOperatorCallHistorySortOrderFromName(stored(sortName, std::type_identity<QString>())),
            .updatedAt =
                stored(updatedName, std::type_identity<std::optional<DateTime>>()).value_or(std::nullopt),
            .onFailure = props_.onFailure});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 12);
    layout->setSpacing(0);

    header_ = new VexoFilterPageHeader({.title = QStringLiteral("История вызовов"),
                                        .onToggleFilter = alive_.guard([this] { toggleFilters(); }),
                                        .toggleKey = filterToggleKey},
                                       this);
    layout->addWidget(header_);
    headerGap_ = spacer(openPanelGap, this);
    layout->addWidget(headerGap_);

    refreshScopeOptions(props_.dependencies.directory->snapshot());
    panel_ = new VexoFilterPanel(
        {.schema = operatorCallHistoryFilterSchema(scopeType(), today),
         .data = filterData_,
         .onChanged = alive_.guard([this](const ClientFilterData &data) { changeFilter(data); }),
         .options = scopeOptions_,
         .onApply = alive_.guard([this] { applyFilter(); }),
         .onReset = alive_.guard([this] { resetFilter(); })},
        this);
    layout->addWidget(panel_);

    warningGap_ = spacer(gap, this);
    layout->addWidget(warningGap_);
    warning_ = new VexoInfoBar({.title = QStringLiteral("Проверьте параметры фильтра"),
                                .severity = VexoInfoBarSeverity::warning,
                                .key = warningKey},
                               this);
    layout->addWidget(warning_);

    layout->addWidget(spacer(gap, this));
    auto *strip = new QWidget(this);
    strip->setFixedHeight(progressHeight);
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    progress_ = new VexoProgressBar(
        {.height = progressHeight, .key = QStringLiteral("call-history-progress")}, strip);
    stripLayout->addWidget(progress_);
    layout->addWidget(strip);
    layout->addWidget(spacer(gap, this));

    countRow_ = new QWidget(this);
    auto *countLayout = new QHBoxLayout(countRow_);
    countLayout->setContentsMargins(0, 0, 0, 0);
    count_ = new QLabel(countRow_);
    count_->setObjectName(countKey);
    count_->setTextFormat(Qt::PlainText);
    countLayout->addWidget(count_, 1);
    sortToggle_ = new VexoIconButton({.glyph = VexoIcon::chevronDown,
                                      .onPressed = alive_.guard([this] { toggleSortOrder(); }),
                                      .key = sortToggleKey},
                                     countRow_);
    countLayout->addWidget(sortToggle_);
    layout->addWidget(countRow_);
    countGap_ = spacer(gap, this);
    layout->addWidget(countGap_);

    table_ = new VexoCallHistoryTable(
        {.onOpen = alive_.guard([this](const VexoCallHistoryTable::Row &row) { openRow(row); }),
         .onDownloadRecording =
             [this, alive = alive_.token()](const VexoCallHistoryTable::Row &row) {
                 if (!alive) return async::Future<void>::completed();
                 return download(row);
             }},
        this);
    layout->addWidget(table_, 1);
    empty_ = centredText(QString(), this);
    empty_->setObjectName(emptyKey);
    layout->addWidget(empty_, 1);

    controller_->states().listen(lifetime_,
                                 alive_.guard([this](const ClientOperatorCallHistoryState &) { render(); }));
    props_.dependencies.directory->snapshots().listen(lifetime_,
                                                      alive_.guard([this](const DirectorySnapshot &snapshot) {
                                                          refreshScopeOptions(snapshot);
                                                          render();
                                                      }));
    controller_->start();
    restyle();
    render();
}

ClientOperatorCallHistoryPage::~ClientOperatorCallHistoryPage() {
    writeMemory();
    lifetime_.end();
    controller_->dispose();
}

void ClientOperatorCallHistoryPage::writeMemory() {
    ClientOperatorPageStateStore *memory = props_.pageState;
    if (memory == nullptr) return;
    const ClientOperatorCallHistoryState &state = controller_->state();
    memory->write(pageId, filterName, filterData_);
    memory->write(pageId, expandedName, filtersExpanded_);
    memory->write(pageId, searchedName, state.hasSearched);
    memory->write(pageId, sortName, clientOperatorCallHistorySortOrderName(state.sortOrder));
    memory->write(pageId, updatedName, state.updatedAt);
    memory->write(pageId, callsName, controller_->recordsForStorage());
}

std::optional<QString> ClientOperatorCallHistoryPage::scopeType() const {
    const auto scope = filterData_.valueOf<ClientSingleChoiceFilterValue>(QStringLiteral("callScopeType"));
    if (!scope || scope->isEmpty()) return std::nullopt;
    return scope->value();
}

void ClientOperatorCallHistoryPage::refreshScopeOptions(const DirectorySnapshot &snapshot) {
    if (scopeSnapshot_ && isSameDirectorySnapshot(*scopeSnapshot_, snapshot)) return;
    scopeSnapshot_ = snapshot;
    scopeOptions_ = operatorCallHistoryScopeOptions(snapshot);
}

void ClientOperatorCallHistoryPage::changeFilter(const ClientFilterData &data) {
    filterData_ = data;
    filterError_.reset();
    render();
}

void ClientOperatorCallHistoryPage::applyFilter() {
    std::optional<OperatorCallHistoryFilter> filter;
    try {
        filter = operatorCallHistoryFilterFromData(filterData_, now());
    } catch (const ArgumentError &error) {
        filterError_ = error.message();
        render();
        return;
    }
    filterError_.reset();
    controller_->search(std::move(*filter)).ignore();
    render();
}

void ClientOperatorCallHistoryPage::resetFilter() {
    const DateTime today = now();
    filterData_ = initialOperatorCallHistoryFilterData(today);
    filterError_.reset();
    controller_->reset(operatorCallHistoryFilterFromData(filterData_, today));
    render();
}

void ClientOperatorCallHistoryPage::toggleSortOrder() {
    const bool newest = controller_->state().sortOrder == ClientOperatorCallHistorySortOrder::newestFirst;
    controller_->setSortOrder(newest ? ClientOperatorCallHistorySortOrder::oldestFirst
                                     : ClientOperatorCallHistorySortOrder::newestFirst);
}

void ClientOperatorCallHistoryPage::toggleFilters() {
    filtersExpanded_ = !filtersExpanded_;
    render();
}

void ClientOperatorCallHistoryPage::openRow(const std::shared_ptr<const VexoCallHistoryRow> &row) {
    const auto recording = controller_->recordingFor(row->record());
    if (props_.showCallDetails) props_.showCallDetails(row->toCallDetailsData(recording), detailsSize);
}

async::Future<void> ClientOperatorCallHistoryPage::download(
    const std::shared_ptr<const VexoCallHistoryRow> &row) {
    const auto recording = controller_->recordingFor(row->record());
    if (!recording || !props_.downloadCallRecording) return async::Future<void>::completed();
    return props_.downloadCallRecording(*recording);
}

void ClientOperatorCallHistoryPage::render() {
    const ClientOperatorCallHistoryState &state = controller_->state();
    const DateTime today = now();
    const ClientFilterSchema schema = operatorCallHistoryFilterSchema(scopeType(), today);

    bool advancedSet = false;
    for (const ClientFilterField &field : schema.fields())
        if (field.placement() == ClientFilterPlacement::advanced && filterData_.hasValue(field.id()))
            advancedSet = true;

    VexoFilterPageHeader::Props header = header_->props();
    header.updatedAt = state.updatedAt;
    header.filterVisible = filtersExpanded_;
    header.highlightToggle = advancedSet;
    header_->setProps(std::move(header));
    headerGap_->setFixedHeight(filtersExpanded_ ? openPanelGap : gap);

    VexoFilterPanel::Props panel = panel_->props();
    panel.schema = schema;
    panel.data = filterData_;
    panel.options = scopeOptions_;
    panel_->setProps(std::move(panel));
    panel_->setVisible(filtersExpanded_);

    if (filterError_) {
        VexoInfoBar::Props warning = warning_->props();
        warning.content = *filterError_;
        warning_->setProps(std::move(warning));
    }
    warning_->setVisible(filterError_.has_value());
    warningGap_->setVisible(filterError_.has_value());

    progress_->setVisible(state.loading);

    const bool oldest = state.sortOrder == ClientOperatorCallHistorySortOrder::oldestFirst;
    count_->setText(QStringLiteral("Найдено: %1").arg(state.rows.size()));
    VexoIconButton::Props sort = sortToggle_->props();
    sort.glyph = oldest ? VexoIcon::chevronUp : VexoIcon::chevronDown;
    sort.tooltip = oldest ? QStringLiteral("Сначала старые. Показать сначала новые")
                          : QStringLiteral("Сначала новые. Показать сначала старые");
    sortToggle_->setProps(std::move(sort));
    countRow_->setVisible(state.hasSearched);
    countGap_->setVisible(state.hasSearched);

    const bool showTable = (state.hasSearched || state.loading) && (!state.rows.empty() || state.loading);
    if (showTable) {
        VexoCallHistoryTable::Props table = table_->props();
        table.rows = state.rows;
        table_->setProps(std::move(table));
    }
    table_->setVisible(showTable);
    empty_->setText(state.hasSearched || state.loading
                        ? QStringLiteral("Ничего не найдено")
                        : QStringLiteral("Настройте фильтр и нажмите «Найти»"));
    empty_->setVisible(!showTable);
}

void ClientOperatorCallHistoryPage::restyle() {
    const VexoThemeData &theme = theme_.data();
    const VexoTextTheme &type = theme.toolkitTheme().typography();
    styleLabel(count_, type.caption.withColor(theme.colorScheme().textSecondary));
    styleLabel(empty_, type.body.withColor(theme.colorScheme().textSecondary));
}

bool ClientOperatorCallHistoryPage::event(QEvent *event) {
    if (theme_.refreshOn(event)) restyle();
    return QWidget::event(event);
}

}  // namespace vexo
