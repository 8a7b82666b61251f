#include "client_supervisor/status_history/ui/client_supervisor_status_history_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "client_supervisor/history/client_supervisor_history_directory.h"
#include "client_supervisor/session/client_supervisor_page_keys.h"
#include "client_supervisor/status_history/ui/client_supervisor_status_history_table.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/filters/vexo_filter_page_header.h"
#include "vexo_ui/filters/vexo_filter_panel.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

using namespace Qt::StringLiterals;
using Order = ClientSupervisorStatusHistorySortOrder;

namespace {

constexpr int blockGap = 8;
constexpr int progressHeight = 2;
constexpr int countRowHeight = 32;
constexpr int countTextSize = 12;
constexpr int resultTextSize = 13;
constexpr int ringSize = 28;

ClientPageStateKey<bool> flagKey(const QString &name) {
    return clientSupervisorPageStateKey<bool>(clientSupervisorStatusHistorySection, name);
}

const QString expandedName = u"filters-expanded"_s;
const QString limitDismissedName = u"limit-notice-dismissed"_s;

// The result area on the theme's page background.
class ResultBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), theme_.data().colorScheme().background);
    }

private:
    VexoThemeCache theme_{this};
};

}  // namespace

ClientSupervisorStatusHistoryPage::ClientSupervisorStatusHistoryPage(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(u"client-supervisor-status-history-page"_s);
    controller_ = std::make_unique<ClientSupervisorStatusHistoryController>(
        props_.dependencies,
        [onFailure = props_.onFailure](const VexoClientFailure &failure) {
            if (onFailure) onFailure(failure);
        },
        *props_.pageState, *props_.snapshotCache);
    expanded_ = props_.pageState->read(flagKey(expandedName)).value_or(true);
    limitNoticeDismissed_ = props_.pageState->read(flagKey(limitDismissedName)).value_or(false);
    vertical_ = std::make_unique<VexoScrollController>();
    horizontal_ = std::make_unique<VexoScrollController>();
    vertical_->jumpTo(controller_->state().scrollOffset);
    horizontal_->jumpTo(controller_->state().horizontalScrollOffset);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 4, 12, 0);
    column->setSpacing(0);

    header_ = new VexoFilterPageHeader({.title = u"История статусов"_s,
                                        .filterVisible = expanded_,
                                        .onToggleFilter =
                                            [this] {
                                                expanded_ = !expanded_;
                                                render(controller_->state());
                                            },
                                        .titleKey = u"supervisor-status-history-title"_s,
                                        .toggleKey = u"supervisor-status-history-filter-toggle"_s},
                                       this);
    column->addWidget(header_);

    block_ = new QScrollArea(this);
    block_->setObjectName(u"supervisor-status-history-filter-block"_s);
    block_->setFrameShape(QFrame::NoFrame);
    block_->setWidgetResizable(true);
    block_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    block_->viewport()->setAutoFillBackground(false);
    blockContent_ = new QWidget;
    blockContent_->setAutoFillBackground(false);
    auto *blockLayout = new QVBoxLayout(blockContent_);
    blockLayout->setContentsMargins(0, 0, 0, blockGap);
    blockLayout->setSpacing(blockGap);

    const ClientSupervisorStatusHistoryState &initial = controller_->state();
    panel_ = new VexoFilterPanel(
        {.schema = initial.schema,
         .data = initial.draft,
         .onChanged = [this](const ClientFilterData &next) { controller_->setDraft(next); },
         .options = initial.options,
         .onApply = [this] { search(); },
         .onReset = [this] { reset(); },
         .canApply = false});
    panel_->setObjectName(u"supervisor-status-history-filter-panel"_s);
    blockLayout->addWidget(panel_);

    issues_ = new VexoInfoBar({.title = u"Проверьте параметры фильтра"_s,
                               .severity = VexoInfoBarSeverity::warning,
                               .key = u"supervisor-status-history-issues"_s});
    blockLayout->addWidget(issues_);

    auto *errorContent = new QWidget;
    auto *errorRow = new QHBoxLayout(errorContent);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorText_ = new ClientSupervisorTextBlock({.maxLines = 3});
    errorRow->addWidget(errorText_, 1);
    retry_ = new VexoButton({.text = u"Повторить"_s,
                             .onPressed = [this] { controller_->initialize().ignore(); },
                             .variant = VexoButtonVariant::secondary,
                             .compact = true,
                             .key = u"supervisor-status-history-retry"_s});
    errorRow->addWidget(retry_, 0, Qt::AlignVCenter);
    error_ = new VexoInfoBar({.contentWidget = errorContent,
                              .severity = VexoInfoBarSeverity::error,
                              .key = u"supervisor-status-history-error"_s});
    blockLayout->addWidget(error_);

    partial_ =
        new VexoInfoBar({.title = u"Показана часть истории"_s,
                         .content = u"Поиск был прерван. Нажмите «Найти», чтобы выполнить новый поиск."_s,
                         .severity = VexoInfoBarSeverity::warning,
                         .key = u"supervisor-status-history-partial"_s});
    blockLayout->addWidget(partial_);

    limit_ = new VexoInfoBar({.title = u"Достигнут лимит ответа: 5000 записей"_s,
                              .content = u"Для более точной выборки уточните период или операторов."_s,
                              .severity = VexoInfoBarSeverity::warning,
                              .onClose =
                                  [this] {
                                      limitNoticeDismissed_ = true;
                                      writeLimitNoticeDismissed();
                                      render(controller_->state());
                                  },
                              .key = u"supervisor-status-history-limit-notice"_s});
    blockLayout->addWidget(limit_);
    block_->setWidget(blockContent_);
    column->addWidget(block_);

    auto *progressLine = new QWidget(this);
    progressLine->setFixedHeight(progressHeight);
    auto *progressLayout = new QVBoxLayout(progressLine);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progress_ =
        new VexoProgressBar({.height = progressHeight, .key = u"supervisor-status-history-progress"_s});
    progressLayout->addWidget(progress_);
    column->addWidget(progressLine);

    countRow_ = new QWidget(this);
    countRow_->setFixedHeight(countRowHeight);
    auto *countLayout = new QHBoxLayout(countRow_);
    countLayout->setContentsMargins(0, 0, 0, 0);
    countLayout->setSpacing(12);
    count_ = new ClientSupervisorTextBlock({.size = countTextSize,
                                            .color = &VexoColorScheme::textSecondary,
                                            .key = u"supervisor-status-history-count"_s});
    countLayout->addWidget(count_, 0, Qt::AlignVCenter);
    cancel_ = new VexoButton({.text = u"Отменить поиск"_s,
                              .onPressed = [this] { controller_->cancel(); },
                              .variant = VexoButtonVariant::secondary,
                              .compact = true,
                              .key = u"supervisor-status-history-cancel"_s});
    countLayout->addWidget(cancel_, 0, Qt::AlignVCenter);
    countLayout->addStretch(1);
    column->addWidget(countRow_);

    result_ = new ResultBackground(this);
    result_->setObjectName(u"supervisor-status-history-result-background"_s);
    resultLayout_ = new QVBoxLayout(result_);
    resultLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(result_, 1);

    controller_->states().listen(lifetime_,
                                 [this](const ClientSupervisorStatusHistoryState &state) { render(state); });
    render(controller_->state());
    listenTo(*vertical_);
    listenTo(*horizontal_);
    controller_->initialize().ignore();
}

ClientSupervisorStatusHistoryPage::~ClientSupervisorStatusHistoryPage() {
    lifetime_.end();
    props_.pageState->write(flagKey(expandedName), std::optional(expanded_));
    saveScroll();
    verticalScroll_.end();
    horizontalScroll_.end();
    // The table lets go of the scroll controllers before they go.
    delete resultChild_;
    resultChild_ = nullptr;
    table_ = nullptr;
    controller_->dispose();
}

QString ClientSupervisorStatusHistoryPage::resultText() const {
    return shownResult_ == Result::text && resultText_ ? resultText_->props().text : QString();
}

void ClientSupervisorStatusHistoryPage::listenTo(VexoScrollController &controller) {
    async::Lifetime &lifetime = &controller == vertical_.get() ? verticalScroll_ : horizontalScroll_;
    controller.changes().listen(lifetime, [this](const VexoScrollPosition &) { saveScroll(); });
}

void ClientSupervisorStatusHistoryPage::saveScroll() {
    controller_->setScrollOffsets(
        vertical_->isAttached() ? std::optional(vertical_->offset()) : std::nullopt,
        horizontal_->isAttached() ? std::optional(horizontal_->offset()) : std::nullopt);
}

void ClientSupervisorStatusHistoryPage::resetScrollPositions() {
    for (std::unique_ptr<VexoScrollController> *slot : {&vertical_, &horizontal_}) {
        if ((*slot)->isAttached()) {
            (*slot)->jumpTo(0);
            continue;
        }
        (slot == &vertical_ ? verticalScroll_ : horizontalScroll_).end();
        *slot = std::make_unique<VexoScrollController>();
        listenTo(**slot);
    }
}

void ClientSupervisorStatusHistoryPage::writeLimitNoticeDismissed() {
    props_.pageState->write(flagKey(limitDismissedName), std::optional(limitNoticeDismissed_));
}

void ClientSupervisorStatusHistoryPage::search() {
    showIssues_ = true;
    limitNoticeDismissed_ = false;
    writeLimitNoticeDismissed();
    resetScrollPositions();
    render(controller_->state());
    controller_->search().ignore();
}

void ClientSupervisorStatusHistoryPage::reset() {
    showIssues_ = false;
    limitNoticeDismissed_ = false;
    writeLimitNoticeDismissed();
    resetScrollPositions();
    controller_->reset();
    render(controller_->state());
}

void ClientSupervisorStatusHistoryPage::toggleSort() {
    resetScrollPositions();
    controller_->setSortOrder(controller_->state().sortOrder == Order::oldestFirst ? Order::newestFirst
                                                                                   : Order::oldestFirst);
}

void ClientSupervisorStatusHistoryPage::render(const ClientSupervisorStatusHistoryState &state) {
    VexoFilterPageHeader::Props header = header_->props();
    header.updatedAt = state.completedAt;
    header.filterVisible = expanded_;
    header_->setProps(std::move(header));

    panel_->setVisible(expanded_);
    VexoFilterPanel::Props panel = panel_->props();
    panel.schema = state.schema;
    panel.data = state.draft;
    panel.options = state.options;
    panel.canApply = state.scopeReady && !state.loadingScope && !state.searching;
    panel_->setProps(std::move(panel));

    const bool showIssues = showIssues_ && !state.issues.isEmpty();
    if (showIssues) {
        QStringList messages;
        for (const ClientFilterValidationIssue &issue : state.issues) messages.append(issue.message);
        VexoInfoBar::Props issues = issues_->props();
        issues.content = messages.join(u'\n');
        issues_->setProps(std::move(issues));
    }
    issues_->setVisible(showIssues);

    if (state.failure) {
        VexoInfoBar::Props error = error_->props();
        error.title = state.scopeReady ? u"Не удалось загрузить историю статусов"_s
                                       : u"Не удалось загрузить список операторов"_s;
        error_->setProps(std::move(error));
        errorText_->setProps({.text = state.failure->message(), .maxLines = 3});
        retry_->setVisible(!state.scopeReady);
    }
    error_->setVisible(state.failure.has_value());
    partial_->setVisible(state.partial && !state.searching);
    limit_->setVisible(state.limitReached && !limitNoticeDismissed_);

    progress_->setVisible(state.loadingScope || state.searching);
    countRow_->setVisible(state.hasQuery);
    count_->setProps({.text = u"Найдено: %1"_s.arg(state.rows.size()),
                      .size = countTextSize,
                      .color = &VexoColorScheme::textSecondary,
                      .key = u"supervisor-status-history-count"_s});
    cancel_->setVisible(state.searching);

    renderResult(state);
    fitBlock();
}

void ClientSupervisorStatusHistoryPage::renderResult(const ClientSupervisorStatusHistoryState &state) {
    const auto show = [this](QWidget *child, Result kind) {
        if (resultChild_) {
            resultLayout_->removeWidget(resultChild_);
            delete resultChild_;
        }
        table_ = nullptr;
        resultText_ = nullptr;
        resultChild_ = child;
        shownResult_ = kind;
        if (child) resultLayout_->addWidget(child);
    };

    if (!state.scopeReady && state.loadingScope) {
        if (shownResult_ == Result::ring) return;
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->addWidget(
            new VexoProgressRing({.size = ringSize, .key = u"supervisor-status-history-ring"_s}), 0,
            Qt::AlignCenter);
        show(holder, Result::ring);
        return;
    }
    if (!state.rows.isEmpty()) {
        ClientSupervisorStatusHistoryTable::Props table{.groups = state.groups,
                                                        .verticalController = vertical_.get(),
                                                        .horizontalController = horizontal_.get(),
                                                        .oldestFirst = state.sortOrder == Order::oldestFirst,
                                                        .onToggleSort = [this] { toggleSort(); }};
        if (shownResult_ == Result::table && table_) {
            table_->setProps(std::move(table));
            return;
        }
        auto *created = new ClientSupervisorStatusHistoryTable(std::move(table));
        show(created, Result::table);
        table_ = created;
        return;
    }

    QString text;
    if (state.searching) {
        text = u"Поиск истории статусов…"_s;
    } else if (state.failure) {
        text = u"История не загружена"_s;
    } else if (state.scopeReady) {
        if (state.options.value(clientSupervisorHistoryUsersField).isEmpty()) {
            text = u"Нет доступных операторов"_s;
        } else if (state.hasQuery) {
            text = u"Ничего не найдено"_s;
        } else {
            text = u"Настройте фильтр и нажмите «Найти»"_s;
        }
    } else {
        text = u"Загрузка списка операторов не выполнена"_s;
    }
    if (shownResult_ == Result::text && resultText_ && resultText_->props().text == text) return;
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    auto *label = new ClientSupervisorTextBlock({.text = text,
                                                 .size = resultTextSize,
                                                 .color = &VexoColorScheme::textSecondary,
                                                 .alignment = Qt::AlignHCenter,
                                                 .key = u"supervisor-status-history-result-text"_s});
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    show(holder, Result::text);
    resultText_ = label;
}

void ClientSupervisorStatusHistoryPage::fitBlock() {
    QLayout *layout = blockContent_->layout();
    layout->activate();
    const int width = std::max(1, block_->viewport()->width());
    const int wanted =
        layout->hasHeightForWidth() ? layout->heightForWidth(width) : layout->sizeHint().height();
    block_->setFixedHeight(std::max(0, std::min(wanted, height() / 2)));
}

void ClientSupervisorStatusHistoryPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitBlock();
}

}  // namespace vexo
