#include "client_supervisor/call_limits/ui/client_supervisor_call_limits_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "client_supervisor/call_limits/client_supervisor_call_limits_import.h"
#include "client_supervisor/call_limits/ui/client_supervisor_call_limits_import_dialog.h"
#include "client_supervisor/call_limits/ui/client_supervisor_call_limits_transfer_list.h"
#include "client_supervisor/files/client_supervisor_xlsx.h"
#include "client_supervisor/ui/client_supervisor_agent_import_button.h"
#include "client_supervisor/ui/client_supervisor_agent_transfer_layout.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "platform/async/scheduler.h"
#include "platform/text/text.h"
#include "vexo_client_contracts/canonical_id.h"
#include "vexo_client_contracts/files/vexo_local_file_exception.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_full_page_editor_header.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_refresh_bar.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/table/vexo_data_table.h"

namespace vexo {
namespace {

constexpr qint64 maxLimit = 2147483647;
constexpr int progressHeight = 2;
constexpr int ringSize = 24;
constexpr int titleSize = 20;
constexpr int toolbarGap = 6;  // as the transfer layout's
constexpr qint64 maxImportBytes = 10485760;

const QString rangeMessage = QStringLiteral("Лимит должен быть целым числом от 0 до 2147483647.");

void styleLabel(QLabel *label, const VexoTextStyle &style) {
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
}

double storedOffset(double offset) {
    return std::isfinite(offset) && offset >= 0 ? offset : 0;
}

QWidget *centredRing(const QString &key, QWidget *parent) {
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->addWidget(new VexoProgressRing({.size = ringSize, .key = key}, holder), 0, Qt::AlignCenter);
    return holder;
}

// The rule above the editor's buttons.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("call-limits-editor-footer-divider"));
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), VexoTheme::of(this).colorScheme().divider);
    }
};

std::vector<VexoDataTableColumn> columns() {
    using Align = VexoDataTableAlignment;
    return {
        {.key = QStringLiteral("operator"),
         .title = QStringLiteral("Оператор"),
         .flex = 3,
         .minWidth = 220,
         .sortable = true},
        {.key = QStringLiteral("department"),
         .title = QStringLiteral("Подразделение"),
         .flex = 2,
         .minWidth = 180,
         .sortable = true},
        {.key = QStringLiteral("calls"),
         .title = QStringLiteral("Звонки"),
         .alignment = Align::end,
         .flex = 1,
         .minWidth = 44,
         .maxWidth = 80,
         .sortable = true},
        {.key = QStringLiteral("limit"),
         .title = QStringLiteral("Лимит"),
         .alignment = Align::end,
         .flex = 1,
         .minWidth = 44,
         .maxWidth = 80,
         .sortable = true},
    };
}

}  // namespace

ClientPageStateKey<ClientSupervisorCallLimitsMemento> clientSupervisorCallLimitsMementoKey() {
    return ClientPageStateKey<ClientSupervisorCallLimitsMemento>(
        ClientPageStateNamespace(QStringLiteral("supervisor"), QStringLiteral("group-number-limits")),
        QStringLiteral("overview"));
}

std::optional<std::optional<qint64>> readClientSupervisorCallLimitText(const QString &text) {
    const QString trimmed = text::trim(text);
    if (trimmed.isEmpty()) return std::optional<qint64>();
    const auto value = text::readInteger(trimmed);
    if (!value || *value < 0 || *value > maxLimit) return std::nullopt;
    return std::optional<qint64>(*value);
}

ClientSupervisorCallLimitsPage *ClientSupervisorCallLimitsPage::create(Props props, QWidget *parent) {
    const auto kind = props.route.kind();
    if (kind == ClientSupervisorRouteKind::edit || kind == ClientSupervisorRouteKind::create)
        return new ClientSupervisorCallLimitsEditorPage(std::move(props), parent);
    return new ClientSupervisorCallLimitsPage(std::move(props), parent);
}

ClientSupervisorCallLimitsPage::ClientSupervisorCallLimitsPage(Props props, QWidget *parent)
    : QWidget(parent),
      props_(std::move(props)),
      editor_(props_.route.kind() == ClientSupervisorRouteKind::edit ||
              props_.route.kind() == ClientSupervisorRouteKind::create) {
    Q_ASSERT(props_.pageStateStore);
    if (!editor_) memento_ = props_.pageStateStore->read(clientSupervisorCallLimitsMementoKey());
    controller_ = std::make_unique<ClientSupervisorCallLimitsController>(props_.dependencies, editor_,
                                                                         props_.onFailure);
    if (memento_) {
        vertical_.jumpTo(memento_->verticalOffset);
        horizontal_.jumpTo(memento_->horizontalOffset);
    }
    if (editor_) {
        buildEditor();
    } else {
        buildOverview();
    }
    built_ = true;
    subscription_ =
        controller_->states().listen([this](const ClientSupervisorCallLimitsState &) { render(); });
    render();
    if (memento_) controller_->sort(memento_->sortColumn, memento_->sortAscending);
    controller_->start().ignore();
}

ClientSupervisorCallLimitsPage::~ClientSupervisorCallLimitsPage() {
    subscription_.cancel().ignore();
    if (!editor_) {
        const ClientSupervisorCallLimitsState &state = controller_->state();
        props_.pageStateStore->write(
            clientSupervisorCallLimitsMementoKey(),
            std::optional(ClientSupervisorCallLimitsMemento{
                .sortColumn = state.sortColumn,
                .sortAscending = state.sortAscending,
                .verticalOffset = liveOffset(vertical_, memento_ ? memento_->verticalOffset : 0),
                .horizontalOffset = liveOffset(horizontal_, memento_ ? memento_->horizontalOffset : 0)}));
    }
    includedSearchTimer_.cancel();
    availableSearchTimer_.cancel();
    // A dialog still open answers nothing; the import sees the page gone and stops.
    delete importDialog_;
    controller_->dispose();
    // The table lets go of the scroll controllers before they go.
    delete table_;
    table_ = nullptr;
}

double ClientSupervisorCallLimitsPage::liveOffset(const VexoScrollController &controller,
                                                  double previous) const {
    return storedOffset(controller.isAttached() ? controller.offset() : previous);
}

bool ClientSupervisorCallLimitsPage::busy() const {
    const ClientSupervisorCallLimitsState &state = controller_->state();
    return state.loading || state.saving || importing_;
}

QWidget *ClientSupervisorCallLimitsPage::buildFailureBar() {
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    failureText_ = new QLabel(content);
    failureText_->setTextFormat(Qt::PlainText);
    failureText_->setWordWrap(true);
    failureText_->setObjectName(QStringLiteral("call-limits-failure-message"));
    row->addWidget(failureText_, 1);
    retry_ = new VexoButton({.text = QStringLiteral("Повторить"),
                             .variant = VexoButtonVariant::ghost,
                             .compact = true,
                             .key = QStringLiteral("call-limits-failure-retry")},
                            content);
    row->addWidget(retry_);
    failureBar_ = new VexoInfoBar({.title = QStringLiteral("Не удалось загрузить или сохранить лимиты"),
                                   .contentWidget = content,
                                   .severity = VexoInfoBarSeverity::error,
                                   .key = QStringLiteral("call-limits-failure")},
                                  this);
    return failureBar_;
}

void ClientSupervisorCallLimitsPage::buildOverview() {
    const VexoThemeData &theme = theme_.data();
    auto *header = new QWidget(this);
    const QString title = QStringLiteral("Лимит звонков в групповых номерах");
    title_ = new ClientSupervisorTextBlock({.text = title,
                                            .size = titleSize,
                                            .weight = QFont::DemiBold,
                                            .maxLines = 2,
                                            .key = QStringLiteral("call-limits-title")},
                                           header);
    title_->setToolTip(title);
    settings_ = new VexoIconButton({.glyph = VexoIcon::settings,
                                    .tooltip = QStringLiteral("Настройка лимитов"),
                                    .onPressed = [this] { openEditor(); },
                                    .key = QStringLiteral("call-limits-settings")},
                                   header);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(title_, 1);
    headerRow->addWidget(settings_, 0, Qt::AlignVCenter);

    // The strip keeps its height while the bar is hidden, so the rows do not move.
    auto *strip = new QWidget(this);
    strip->setFixedHeight(progressHeight);
    progress_ =
        new VexoProgressBar({.height = progressHeight, .key = QStringLiteral("call-limits-progress")}, strip);
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(progress_);

    buildFailureBar();

    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("supervisor-call-limits-result-background"));
    areaStack_ = new QStackedLayout(area_);
    ring_ = centredRing(QStringLiteral("call-limits-loading"), area_);
    areaStack_->addWidget(ring_);

    refreshBar_ = new VexoRefreshBar({.refreshTooltip = QStringLiteral("Обновить лимиты звонков")}, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(theme.spacing().sm, theme.spacing().xxs, theme.spacing().sm, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addSpacing(theme.spacing().xs);
    column->addWidget(strip);
    column->addWidget(failureBar_);
    column->addWidget(area_, 1);
    column->addWidget(refreshBar_);
}

void ClientSupervisorCallLimitsPage::buildEditor() {
    const VexoThemeData &theme = theme_.data();
    auto *title = new ClientSupervisorTextBlock(
        {.text = QStringLiteral("Настройка лимитов звонков в групповых номерах"),
         .size = titleSize,
         .weight = QFont::DemiBold,
         .maxLines = 2,
         .key = QStringLiteral("call-limits-editor-title")});
    header_ = new VexoFullPageEditorHeader(
        {.title = title, .key = QStringLiteral("call-limits-editor-header")}, this);

    auto *content = new QWidget(this);
    buildFailureBar();
    failureBar_->setParent(content);
    errorBar_ = new VexoInfoBar(
        {.severity = VexoInfoBarSeverity::error, .key = QStringLiteral("call-limits-error")}, content);
    importBar_ = new VexoInfoBar({.key = QStringLiteral("call-limits-import-notice")}, content);

    toolbar_ = new QWidget(content);
    toolbar_->setObjectName(QStringLiteral("call-limits-agent-toolbar"));
    auto *firstHalf = new QWidget(toolbar_);
    importButton_ = new ClientSupervisorAgentImportButton(
        {.tooltip = QStringLiteral("Импорт агентов из Excel"), .key = QStringLiteral("call-limits-import")},
        firstHalf);
    includedSearchInput_ =
        new VexoTextInput({.controller = &includedSearch_,
                           .placeholder = QStringLiteral("Поиск операторов с лимитом звонков"),
                           .onChanged = [this](const QString &) { searchChanged(true); },
                           .key = QStringLiteral("call-limits-included-search")},
                          firstHalf);
    auto *firstRow = new QHBoxLayout(firstHalf);
    firstRow->setContentsMargins(0, 0, 0, 0);
    firstRow->setSpacing(theme.spacing().xs);
    firstRow->addWidget(importButton_, 0, Qt::AlignVCenter);
    firstRow->addWidget(includedSearchInput_, 1);
    availableSearchInput_ = new VexoTextInput({.controller = &availableSearch_,
                                               .placeholder = QStringLiteral("Поиск доступных операторов"),
                                               .onChanged = [this](const QString &) { searchChanged(false); },
                                               .key = QStringLiteral("call-limits-available-search")},
                                              toolbar_);
    auto *toolbarRow = new QHBoxLayout(toolbar_);
    toolbarRow->setContentsMargins(0, 0, 0, 0);
    toolbarRow->setSpacing(toolbarGap);
    toolbarRow->addWidget(firstHalf, 1);
    toolbarRow->addWidget(availableSearchInput_, 1);

    body_ = new QWidget(content);
    bodyStack_ = new QStackedLayout(body_);
    bodyRing_ = centredRing(QStringLiteral("call-limits-editor-loading"), body_);
    bodyNothing_ = new QWidget(body_);
    const auto onTransfer = [this](const QStringList &ids, bool included) { transfer(ids, included); };
    const auto onLimitChanged = [this](const QString &id, const QString &text) { changeLimit(id, text); };
    includedList_ =
        new ClientSupervisorCallLimitsTransferList({.included = true,
                                                    .onTransfer = onTransfer,
                                                    .onLimitChanged = onLimitChanged,
                                                    .key = QStringLiteral("call-limits-included")});
    availableList_ =
        new ClientSupervisorCallLimitsTransferList({.included = false,
                                                    .onTransfer = onTransfer,
                                                    .onLimitChanged = onLimitChanged,
                                                    .key = QStringLiteral("call-limits-available")});
    transfer_ = new ClientSupervisorAgentTransferLayout({.first = includedList_,
                                                         .second = availableList_,
                                                         .key = QStringLiteral("call-limits-transfer-view")},
                                                        body_);
    bodyStack_->addWidget(bodyRing_);
    bodyStack_->addWidget(bodyNothing_);
    bodyStack_->addWidget(transfer_);

    auto *footer = new QWidget(content);
    cancel_ = new VexoButton({.text = QStringLiteral("Отмена"),
                              .variant = VexoButtonVariant::secondary,
                              .key = QStringLiteral("call-limits-cancel")},
                             footer);
    save_ = new VexoButton({.text = QStringLiteral("Сохранить"), .key = QStringLiteral("call-limits-save")},
                           footer);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, theme.spacing().sm, 0, theme.spacing().sm);
    footerRow->setSpacing(theme.spacing().xs);
    footerRow->addStretch(1);
    footerRow->addWidget(cancel_);
    footerRow->addWidget(save_);

    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(theme.spacing().sm, theme.spacing().xs, theme.spacing().sm, 0);
    contentColumn->setSpacing(theme.spacing().xs);
    contentColumn->addWidget(failureBar_);
    contentColumn->addWidget(errorBar_);
    contentColumn->addWidget(importBar_);
    contentColumn->addWidget(toolbar_);
    contentColumn->addWidget(body_, 1);
    contentColumn->addWidget(new Divider(content));
    contentColumn->addWidget(footer);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(content, 1);
}

bool ClientSupervisorCallLimitsPage::event(QEvent *event) {
    if (theme_.refreshOn(event) && built_) render();
    return QWidget::event(event);
}

void ClientSupervisorCallLimitsPage::render() {
    const ClientSupervisorCallLimitsState &state = controller_->state();
    renderFailure(state);
    if (editor_) {
        renderEditor(state);
    } else {
        renderOverview(state);
    }
}

void ClientSupervisorCallLimitsPage::renderFailure(const ClientSupervisorCallLimitsState &state) {
    const VexoThemeData &theme = theme_.data();
    styleLabel(failureText_,
               theme.toolkitTheme().typography().body.withColor(theme.colorScheme().textPrimary));
    failureBar_->setVisible(state.failure.has_value());
    failureText_->setText(state.failure ? state.failure->message() : QString());
    retry_->setVisible(!state.loaded);
    retry_->setProps({.text = QStringLiteral("Повторить"),
                      .onPressed = state.loading ? std::function<void()>() : std::function<void()>([this] {
                          controller_->load().ignore();
                      }),
                      .variant = VexoButtonVariant::ghost,
                      .compact = true,
                      .key = QStringLiteral("call-limits-failure-retry")});
}

void ClientSupervisorCallLimitsPage::renderOverview(const ClientSupervisorCallLimitsState &state) {
    progress_->setVisible(state.loading);
    // Before the first load starts there is nothing to show either: a table of no rows would also
    // clamp the offsets the page came back with.
    if (!state.loaded && (state.loading || !state.failure)) {
        areaStack_->setCurrentWidget(ring_);
    } else {
        renderTable(state);
        areaStack_->setCurrentWidget(table_);
    }
    refreshBar_->setProps({.lastRefreshedAt = state.fetchedAt,
                           .onRefresh = [this] { controller_->load().ignore(); },
                           .refreshing = state.loading,
                           .refreshTooltip = QStringLiteral("Обновить лимиты звонков")});
}

void ClientSupervisorCallLimitsPage::renderTable(const ClientSupervisorCallLimitsState &state) {
    auto *empty = new QLabel(QStringLiteral("Лимиты не заданы"));
    empty->setObjectName(QStringLiteral("call-limits-empty"));
    empty->setAlignment(Qt::AlignCenter);
    const VexoThemeData &theme = theme_.data();
    styleLabel(empty, theme.toolkitTheme().typography().body.withColor(theme.colorScheme().textSecondary));
    std::optional<VexoDataTableSortDirection> direction;
    if (state.sortColumn)
        direction = state.sortAscending ? VexoDataTableSortDirection::ascending
                                        : VexoDataTableSortDirection::descending;
    VexoDataTable::Props props{
        .columns = columns(),
        .rowCount = static_cast<int>(state.rows.size()),
        .rowBuilder =
            [rows = state.rows](int index) {
                const ClientSupervisorCallLimitRow &row = rows[index];
                VexoDataTableRow built{.key = QStringLiteral("call-limit-") + row.userId,
                                       .semanticLabel = row.displayName};
                built.cells.insert(QStringLiteral("operator"),
                                   VexoDataTableTextCell::Props{.text = row.displayName, .maxLines = 1});
                built.cells.insert(QStringLiteral("department"),
                                   VexoDataTableTextCell::Props{.text = row.departmentTitle, .maxLines = 1});
                built.cells.insert(QStringLiteral("calls"),
                                   VexoDataTableNumericCell{.text = QString::number(row.callCount)});
                built.cells.insert(QStringLiteral("limit"),
                                   VexoDataTableNumericCell{.text = QString::number(row.limit.value_or(0))});
                return built;
            },
        .rowHeight = 34,
        .headerHeight = 30,
        .sortColumnKey = state.sortColumn,
        .sortDirection = direction,
        .sortCycle = VexoDataTableSortCycle::threeState,
        .onSort =
            [this](const QString &column, VexoDataTableSortDirection proposed) {
                controller_->sort(column, proposed == VexoDataTableSortDirection::ascending);
            },
        .onClearSort = [this] { controller_->sort(std::nullopt); },
        .verticalController = &vertical_,
        .horizontalController = &horizontal_,
        .emptyPlaceholder = empty,
        .key = QStringLiteral("call-limits-table"),
    };
    if (!table_) {
        table_ = new VexoDataTable(std::move(props), area_);
        areaStack_->addWidget(table_);
    } else {
        table_->setProps(std::move(props));
    }
}

void ClientSupervisorCallLimitsPage::renderEditor(const ClientSupervisorCallLimitsState &state) {
    const bool isBusy = busy();
    header_->setProps({.title = header_->props().title, .busy = isBusy, .key = header_->props().key});

    const bool invalid = !invalidKeys_.isEmpty();
    errorBar_->setVisible(invalid || state.message.has_value());
    errorBar_->setProps({.content = invalid ? rangeMessage : state.message.value_or(QString()),
                         .severity = VexoInfoBarSeverity::error,
                         .key = QStringLiteral("call-limits-error")});

    importBar_->setVisible(importNotice_.has_value());
    if (importNotice_) {
        importBar_->setProps(
            {.title = importFailed_ ? QStringLiteral("Не удалось импортировать агентов")
                                    : QStringLiteral("Агенты добавлены в черновик"),
             .content = *importNotice_,
             .severity = importFailed_ ? VexoInfoBarSeverity::error : VexoInfoBarSeverity::success,
             .onClose =
                 [this] {
                     importNotice_.reset();
                     render();
                 },
             .key = QStringLiteral("call-limits-import-notice")});
    }

    toolbar_->setVisible(state.loaded);
    importButton_->setProps({.onPressed = isBusy ? std::function<void()>()
                                                 : std::function<void()>([this] { importLimits().ignore(); }),
                             .tooltip = QStringLiteral("Импорт агентов из Excel"),
                             .busy = importing_,
                             .key = QStringLiteral("call-limits-import")});
    for (VexoTextInput *search : {includedSearchInput_, availableSearchInput_}) {
        VexoTextInput::Props props = search->props();
        if (props.enabled == !isBusy) continue;
        props.enabled = !isBusy;
        search->setProps(std::move(props));
    }

    if (state.loaded) {
        const auto onTransfer = [this](const QStringList &ids, bool included) { transfer(ids, included); };
        const auto onLimitChanged = [this](const QString &id, const QString &text) { changeLimit(id, text); };
        includedList_->setProps({.groups = state.includedGroups,
                                 .included = true,
                                 .enabled = !isBusy,
                                 .inputRevision = inputRevision_,
                                 .invalidTexts = invalidTexts_,
                                 .onTransfer = onTransfer,
                                 .onLimitChanged = onLimitChanged,
                                 .key = QStringLiteral("call-limits-included")});
        availableList_->setProps({.groups = state.availableGroups,
                                  .included = false,
                                  .enabled = !isBusy,
                                  .inputRevision = inputRevision_,
                                  .invalidTexts = invalidTexts_,
                                  .onTransfer = onTransfer,
                                  .onLimitChanged = onLimitChanged,
                                  .key = QStringLiteral("call-limits-available")});
        bodyStack_->setCurrentWidget(transfer_);
    } else {
        bodyStack_->setCurrentWidget(state.loading ? bodyRing_ : bodyNothing_);
    }

    cancel_->setProps(
        {.text = QStringLiteral("Отмена"),
         .onPressed = isBusy ? std::function<void()>() : std::function<void()>([this] { requestClose(); }),
         .variant = VexoButtonVariant::secondary,
         .key = QStringLiteral("call-limits-cancel")});
    const bool canSave = !isBusy && state.loaded && state.dirty && !invalid;
    save_->setProps(
        {.text = QStringLiteral("Сохранить"),
         .onPressed = canSave ? std::function<void()>([this] { save().ignore(); }) : std::function<void()>(),
         .key = QStringLiteral("call-limits-save")});
}

void ClientSupervisorCallLimitsPage::searchChanged(bool included) {
    async::Timer &timer = included ? includedSearchTimer_ : availableSearchTimer_;
    timer = async::Scheduler::current().schedule(searchPause, alive_.guard([this, included] {
        if (included) {
            controller_->setIncludedSearch(includedSearch_.text());
        } else {
            controller_->setAvailableSearch(availableSearch_.text());
        }
    }));
}

void ClientSupervisorCallLimitsPage::changeLimit(const QString &userIdArgument, const QString &textArgument) {
    // Rendering binds the inputs again, which may release what the arguments refer to.
    const QString userId = userIdArgument;
    const QString text = textArgument;
    const QString key = canonicalId(userId);
    const auto value = readClientSupervisorCallLimitText(text);
    const qsizetype invalidBefore = invalidKeys_.size();
    if (value) {
        invalidKeys_.remove(key);
        invalidTexts_.remove(key);
    } else {
        invalidKeys_.insert(key);
        invalidTexts_.insert(key, text);
    }
    if (invalidKeys_.size() != invalidBefore || !value) render();
    if (value) controller_->setLimit(userId, *value);
}

void ClientSupervisorCallLimitsPage::transfer(const QStringList &userIdsArgument, bool included) {
    const QStringList userIds = userIdsArgument;
    if (!included) {
        for (const QString &id : userIds) {
            invalidKeys_.remove(canonicalId(id));
            invalidTexts_.remove(canonicalId(id));
        }
    }
    controller_->setOperatorsIncluded(userIds, included);
    render();
}

async::Future<void> ClientSupervisorCallLimitsPage::importLimits() {
    if (!editor_ || importing_ || controller_->state().saving) co_return;
    const auto alive = alive_.token();
    importing_ = true;
    importNotice_.reset();
    render();
    std::optional<QString> failure;
    try {
        if (!props_.localFiles) throw std::logic_error("The page has no local files.");
        auto picking = props_.localFiles().pickFile(VexoLocalFilePickRequest(
            QStringLiteral("Импорт агентов и лимитов"), maxImportBytes, {QStringLiteral("xlsx")}));
        const std::optional<VexoLocalFile> file = co_await picking;
        if (!alive) co_return;
        if (!file) {
            importing_ = false;
            render();
            co_return;
        }
        // The operators the file may name are fixed now, whatever the directory does meanwhile.
        QList<ClientSupervisorCallLimitsImportCandidate> candidates;
        for (const ClientSupervisorCallLimitRow &row : controller_->state().editableRows)
            candidates.append({row.userId, row.displayName});
        const QByteArray bytes = file->bytes();
        auto inspecting = inspectClientSupervisorCallLimitsXlsx(bytes);
        const ClientSupervisorCallLimitsWorkbookInspection inspection = co_await inspecting;
        if (!alive) co_return;
        auto *dialog = new ClientSupervisorCallLimitsImportMappingDialog(
            {.parent = this,
             .inspection = inspection,
             .onCheck = [bytes, candidates](const ClientSupervisorCallLimitsImportMapping &mapping) {
                 return parseClientSupervisorCallLimitsXlsx(bytes, candidates, mapping);
             }});
        importDialog_ = dialog;
        auto answering = dialog->answer();
        const std::optional<ClientSupervisorCallLimitsImportLimits> answer = co_await answering;
        if (!alive) co_return;
        if (!answer) {
            importing_ = false;
            render();
            co_return;
        }
        for (auto entry = answer->cbegin(); entry != answer->cend(); ++entry) {
            invalidKeys_.remove(canonicalId(entry.key()));
            invalidTexts_.remove(canonicalId(entry.key()));
        }
        controller_->applyImportedLimits(*answer);
        ++inputRevision_;
        importFailed_ = false;
        importNotice_ = QStringLiteral("Добавлено или обновлено: ") + QString::number(answer->size()) +
                        QStringLiteral(". Нажмите «Сохранить» для применения.");
    } catch (const ClientSupervisorXlsxException &error) {
        failure = error.message();
    } catch (const VexoLocalFileException &error) {
        failure = error.message();
    } catch (...) {
        failure = QStringLiteral("Не удалось прочитать файл Excel.");
    }
    if (!alive) co_return;
    if (failure) {
        importFailed_ = true;
        importNotice_ = failure;
    }
    importing_ = false;
    render();
}

async::Future<void> ClientSupervisorCallLimitsPage::save() {
    if (!invalidKeys_.isEmpty() || importing_ || closing_) co_return;
    const auto alive = alive_.token();
    const bool saved = co_await controller_->save();
    if (alive && saved) openOverview();
}

void ClientSupervisorCallLimitsPage::requestClose() {
    if (!editor_) return;
    if (controller_->state().saving || closing_ || importing_) return;
    closing_ = true;
    if (!controller_->state().dirty && invalidKeys_.isEmpty()) {
        closing_ = false;
        openOverview();
        return;
    }
    askBeforeClosing().ignore();
}

async::Future<void> ClientSupervisorCallLimitsPage::askBeforeClosing() {
    const auto alive = alive_.token();
    bool leave = false;
    try {
        auto *text = new QLabel(QStringLiteral("Несохранённые изменения будут потеряны."));
        text->setWordWrap(true);
        leave = co_await VexoContentDialog::ask(this, {.title = QStringLiteral("Закрыть редактор?"),
                                                       .content = text,
                                                       .cancelText = QStringLiteral("Остаться"),
                                                       .confirmText = QStringLiteral("Закрыть"),
                                                       .key = QStringLiteral("call-limits-close-dialog")});
    } catch (...) {
        leave = false;
    }
    if (!alive) co_return;
    closing_ = false;
    if (leave) openOverview();
}

void ClientSupervisorCallLimitsPage::openOverview() {
    if (props_.onNavigate)
        props_.onNavigate(
            ClientSupervisorRoute::root(ClientSupervisorSection::groupNumberLimits).toApplicationRoute());
}

void ClientSupervisorCallLimitsPage::openEditor() {
    if (props_.onNavigate) props_.onNavigate(ClientSupervisorRoute::callLimitsEdit().toApplicationRoute());
}

}  // namespace vexo
