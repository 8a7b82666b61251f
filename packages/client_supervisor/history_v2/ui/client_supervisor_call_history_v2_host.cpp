#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_host.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_filter_layout.h"
#include "client_supervisor/history_v2/ui/client_supervisor_call_history_v2_overlay.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "platform/async/scheduler.h"
#include "vexo_client_contracts/reports/call_history_v2_chain_index.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/filters/vexo_filter_page_header.h"
#include "vexo_ui/filters/vexo_filter_panel.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/history/vexo_call_history_v2_details.h"
#include "vexo_ui/history/vexo_call_history_v2_results.h"

namespace vexo {

namespace {

using Phase = ClientSupervisorCallHistoryV2Phase;
using RowPtr = ClientSupervisorCallHistoryV2RowPtr;

bool limited(const ClientSupervisorCallHistoryV2State &state) {
    return state.snapshot && (state.snapshot->reachedClientLimit() || state.snapshot->reachedResponseLimit());
}

// The results' inputs common to both views; the message is each view's own.
VexoCallHistoryV2Results::Props resultsProps(
    const ClientSupervisorCallHistoryV2Search &search, VexoValueNotifier<std::optional<QString>> *selection,
    std::optional<QString> message, std::function<void()> onStop, std::function<void()> onSort,
    std::function<void(const RowPtr &)> onOpen, std::function<async::Future<void>(const RowPtr &)> onDownload,
    VexoScrollController *vertical, VexoScrollController *horizontal) {
    const ClientSupervisorCallHistoryV2State &state = search.state();
    return {.resultsRevision = search.resultsRevision(),
            .selection = selection,
            .rows = search.rows(),
            .loading = state.phase == Phase::loading,
            .completed = state.phase != Phase::idle,
            .limitReached = limited(state),
            .stopped = state.phase == Phase::canceled,
            .ascending = search.oldestFirst(),
            .errorText = std::move(message),
            .onStop = std::move(onStop),
            .onSortTap = std::move(onSort),
            .onOpenDetails = std::move(onOpen),
            .onDownloadRecording = std::move(onDownload),
            .verticalController = vertical,
            .horizontalController = horizontal};
}

std::optional<QString> failureText(const ClientSupervisorCallHistoryV2State &state) {
    if (state.failure) return state.failure->message();
    return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The route page

ClientSupervisorCallHistoryV2Page::ClientSupervisorCallHistoryV2Page(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(QStringLiteral("client-supervisor-call-history-page"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(style_.pageInsets);
    column->setSpacing(style_.sectionGap);

    header_ = new VexoFilterPageHeader({.title = QStringLiteral("История вызовов"),
                                        .onToggleFilter = props_.onToggleFilters,
                                        .titleKey = QStringLiteral("client-supervisor-call-history-title"),
                                        .toggleKey = QStringLiteral("client-supervisor-call-history-toggle")},
                                       this);
    column->addWidget(header_);

    panelArea_ = new QScrollArea(this);
    panelArea_->setObjectName(QStringLiteral("client-supervisor-call-history-form"));
    panelArea_->setWidgetResizable(true);
    panelArea_->setFrameShape(QFrame::NoFrame);
    panelArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelArea_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    const ClientSupervisorCallHistoryV2Search &search = *props_.search;
    panel_ = new VexoFilterPanel({.schema = search.schema(),
                                  .data = search.draft(),
                                  .onChanged = props_.setDraft,
                                  .options = search.formOptions(),
                                  .onApply = props_.onSearch,
                                  .onReset = props_.onReset,
                                  .canApply = false,
                                  .layoutBuilder = ClientSupervisorCallHistoryV2FilterLayout::builder()});
    panel_->setObjectName(QStringLiteral("client-supervisor-call-history-filter"));
    panelArea_->setWidget(panel_);
    column->addWidget(panelArea_);

    messageBar_ = new VexoInfoBar({.title = QStringLiteral("Проверьте параметры фильтра"),
                                   .severity = VexoInfoBarSeverity::warning,
                                   .key = QStringLiteral("client-supervisor-call-history-message")},
                                  this);
    column->addWidget(messageBar_);

    progress_ = new VexoProgressBar(
        {.height = style_.progressHeight, .key = QStringLiteral("client-supervisor-call-history-progress")},
        this);
    column->addWidget(progress_);

    results_ = new VexoCallHistoryV2Results({}, this);
    results_->setObjectName(QStringLiteral("client-supervisor-call-history-results"));
    column->addWidget(results_, 1);
    refresh();
}

void ClientSupervisorCallHistoryV2Page::refresh() {
    const ClientSupervisorCallHistoryV2Search &search = *props_.search;
    const ClientSupervisorCallHistoryV2State &state = search.state();
    const bool complete = state.snapshot && !limited(state);
    header_->setProps({.title = QStringLiteral("История вызовов"),
                       .updatedAt = complete ? std::optional(state.snapshot->completedAt()) : std::nullopt,
                       .filterVisible = search.filtersExpanded(),
                       .onToggleFilter = props_.onToggleFilters,
                       .titleKey = QStringLiteral("client-supervisor-call-history-title"),
                       .toggleKey = QStringLiteral("client-supervisor-call-history-toggle")});

    panelArea_->setVisible(search.filtersExpanded());
    if (search.filtersExpanded()) {
        const auto fit = qScopeGuard([this] { fitForm(); });
        panel_->setProps(
            {.schema = search.schema(),
             .data = search.draft(),
             .onChanged = props_.setDraft,
             .options = search.formOptions(),
             .onApply = props_.onSearch,
             .onReset = props_.onReset,
             .canApply = search.accessReady() && !search.checkingAccess() && state.phase != Phase::loading,
             .layoutBuilder = ClientSupervisorCallHistoryV2FilterLayout::builder()});
    }
    const bool showBar = search.filtersExpanded() && search.message().has_value();
    if (showBar && shownMessage_ != search.message()) {
        messageBar_->setProps({.title = QStringLiteral("Проверьте параметры фильтра"),
                               .content = *search.message(),
                               .severity = VexoInfoBarSeverity::warning,
                               .key = QStringLiteral("client-supervisor-call-history-message")});
    }
    shownMessage_ = showBar ? search.message() : std::nullopt;
    messageBar_->setVisible(showBar);
    progress_->setVisible(search.checkingAccess());

    std::optional<QString> message = failureText(state);
    if (!message && !search.filtersExpanded()) message = search.message();
    results_->setProps(resultsProps(search, props_.selection, message, props_.onCancel, props_.onToggleSort,
                                    props_.onOpenDetails, props_.onDownload, props_.verticalController,
                                    props_.horizontalController));
}

void ClientSupervisorCallHistoryV2Page::setDownload(
    std::function<async::Future<void>(const ClientSupervisorCallHistoryV2RowPtr &)> onDownload) {
    props_.onDownload = std::move(onDownload);
    refresh();
}

void ClientSupervisorCallHistoryV2Page::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fitForm();
}

void ClientSupervisorCallHistoryV2Page::fitForm() {
    // The form takes what it needs, at most half of the page, and scrolls beyond.
    const int inner = std::max(1, width() - style_.pageInsets.left() - style_.pageInsets.right());
    const int wanted =
        panel_->hasHeightForWidth() ? panel_->heightForWidth(inner) : panel_->sizeHint().height();
    panelArea_->setFixedHeight(std::clamp(wanted, 0, std::max(0, height() / 2)));
}

// ---------------------------------------------------------------------------------------------
// The agent view

class ClientSupervisorCallHistoryV2Host::AgentView final : public QWidget {
public:
    AgentView(ClientSupervisorCallHistoryV2Host &host, const ClientSupervisorCallHistoryV2Style &style)
        : QWidget(&host), host_(host) {
        setObjectName(QStringLiteral("client-supervisor-call-history-agent-view"));
        const CallHistoryV2AgentContext &context = *host.search().agentContext();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(style.agentInsets);
        column->setSpacing(style.sectionGap);

        auto *top = new QHBoxLayout();
        top->setSpacing(style.sectionGap);
        title_ = new ClientSupervisorTextBlock(
            {.text = QStringLiteral("Вызовы · ") + context.agentName(),
             .size = style.titleSize,
             .weight = style.titleWeight,
             .maxLines = 2,
             .key = QStringLiteral("client-supervisor-call-history-agent-title")},
            this);
        title_->setFixedHeight(style.titleLineHeight * 2);
        title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        top->addWidget(title_, 1, Qt::AlignTop);
        refresh_ = new VexoIconButton({.glyph = VexoIcon::refresh,
                                       .tooltip = QStringLiteral("Повторить поиск"),
                                       .onPressed = [this] { host_.search().search().ignore(); },
                                       .key = QStringLiteral("client-supervisor-call-history-agent-refresh")},
                                      this);
        top->addWidget(refresh_, 0, Qt::AlignTop);
        auto *close =
            new VexoIconButton({.glyph = VexoIcon::close,
                                .tooltip = QStringLiteral("Закрыть"),
                                .onPressed =
                                    [this] {
                                        if (host_.props_.onClose) host_.props_.onClose();
                                    },
                                .key = QStringLiteral("client-supervisor-call-history-agent-close")},
                               this);
        top->addWidget(close, 0, Qt::AlignTop);
        column->addLayout(top);

        const DateTime day = context.dayStart().toLocal();
        const QString date = QStringLiteral("%1.%2.%3")
                                 .arg(day.day(), 2, 10, QLatin1Char('0'))
                                 .arg(day.month(), 2, 10, QLatin1Char('0'))
                                 .arg(day.year(), 4, 10, QLatin1Char('0'));
        source_ = new ClientSupervisorTextBlock(
            {.text = context.sourceTitle() + QStringLiteral(" · ") + date,
             .size = style.sourceSize,
             .color = &VexoColorScheme::textSecondary,
             .maxLines = 2,
             .key = QStringLiteral("client-supervisor-call-history-agent-source")},
            this);
        source_->setFixedHeight(style.sourceLineHeight * 2);
        source_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        column->addWidget(source_);

        progress_ = new VexoProgressBar({.height = style.progressHeight,
                                         .key = QStringLiteral("client-supervisor-call-history-progress")},
                                        this);
        column->addWidget(progress_);
        results_ = new VexoCallHistoryV2Results({}, this);
        results_->setObjectName(QStringLiteral("client-supervisor-call-history-results"));
        column->addWidget(results_, 1);
    }

    void refresh(VexoCallHistoryV2Results::Props props) {
        const ClientSupervisorCallHistoryV2Search &search = host_.search();
        refresh_->setEnabled(!search.checkingAccess() && search.state().phase != Phase::loading);
        progress_->setVisible(search.checkingAccess());
        results_->setProps(std::move(props));
    }

    VexoCallHistoryV2Results *results() const { return results_; }

private:
    ClientSupervisorCallHistoryV2Host &host_;
    ClientSupervisorTextBlock *title_ = nullptr;
    ClientSupervisorTextBlock *source_ = nullptr;
    VexoIconButton *refresh_ = nullptr;
    VexoProgressBar *progress_ = nullptr;
    VexoCallHistoryV2Results *results_ = nullptr;
};

// The dimmed layer under the details card; a press beside the card does nothing.
class ClientSupervisorCallHistoryV2Host::Scrim final : public QWidget {
public:
    Scrim(QColor color, QWidget *parent) : QWidget(parent), color_(color) {
        setObjectName(QStringLiteral("client-supervisor-call-history-details-layer"));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), color_);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    QColor color_;
};

// ---------------------------------------------------------------------------------------------
// The host

ClientSupervisorCallHistoryV2Host::ClientSupervisorCallHistoryV2Host(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(props_.agentContext ? QStringLiteral("client-supervisor-call-history-agent-host")
                                      : QStringLiteral("client-supervisor-call-history-host"));
    auto service = props_.dependencies.callHistoryServiceFactory
                       ? props_.dependencies.callHistoryServiceFactory()
                       : nullptr;
    search_ = std::make_unique<ClientSupervisorCallHistoryV2Search>(
        *props_.cache, props_.agentContext, props_.dependencies, std::move(service), *props_.pageState);

    if (props_.agentContext) {
        agentView_ = new AgentView(*this, style_);
    } else {
        page_ = new ClientSupervisorCallHistoryV2Page(
            {.search = search_.get(),
             .selection = &selection_,
             .setDraft = [this](const ClientFilterData &data) { search_->setDraft(data); },
             .onSearch = [this] { search_->search().ignore(); },
             .onReset = [this] { search_->reset().ignore(); },
             .onToggleFilters = [this] { search_->toggleFilters(); },
             .onCancel = [this] { search_->cancel().ignore(); },
             .onToggleSort = [this] { search_->toggleSort(); },
             .onOpenDetails = [this](const RowPtr &row) { openDetails(row); },
             .onDownload = {},
             .verticalController = &vertical_,
             .horizontalController = &horizontal_},
            this);
    }
    retry_ = new VexoButton({.text = QStringLiteral("Повторить"),
                             .onPressed = [this] { search_->initialize().ignore(); },
                             .variant = VexoButtonVariant::secondary},
                            this);
    retry_->setObjectName(QStringLiteral("client-supervisor-call-history-retry"));
    retry_->hide();

    search_->changes().listen(lifetime_, [this](const std::monostate &) { changed(); });
    vertical_.changes().listen(lifetime_, [this](const VexoScrollPosition &) { saveScroll(); });
    horizontal_.changes().listen(lifetime_, [this](const VexoScrollPosition &) { saveScroll(); });
    changed();
    search_->initialize().ignore();
}

ClientSupervisorCallHistoryV2Host::~ClientSupervisorCallHistoryV2Host() {
    lifetime_.end();
    search_->dispose();
}

VexoCallHistoryV2Results *ClientSupervisorCallHistoryV2Host::results() const {
    return page_ ? page_->results() : agentView_->results();
}

void ClientSupervisorCallHistoryV2Host::afterFrame(std::function<void()> step) {
    lifetime_.add(
        async::Scheduler::current().schedule(async::Duration::zero(), alive_.guard(std::move(step))));
}

void ClientSupervisorCallHistoryV2Host::changed() {
    const ClientSupervisorCallHistoryV2Search &search = *search_;
    if (search.resultsRevision() != seenRevision_ || !search.accessReady()) {
        seenRevision_ = search.resultsRevision();
        selection_.setValue(std::nullopt);
        if (detailsRow_) closeDetails();
        afterFrame([this] {
            if (vertical_.isAttached()) vertical_.jumpTo(0);
            if (horizontal_.isAttached()) horizontal_.jumpTo(0);
        });
    }
    if (detailsRow_) chainRows_ = chainOf(detailsRow_);
    if (search.accessReady() && !scrollRestored_) {
        scrollRestored_ = true;
        afterFrame([this] {
            if (vertical_.isAttached())
                vertical_.jumpTo(std::clamp(search_->verticalOffset(), 0.0, vertical_.maxOffset()));
            if (horizontal_.isAttached())
                horizontal_.jumpTo(std::clamp(search_->horizontalOffset(), 0.0, horizontal_.maxOffset()));
        });
    }

    const bool canDownload = [this] {
        const auto *actions = ClientSupervisorCallHistoryV2Overlay::actionsOf(this);
        return actions != nullptr && static_cast<bool>(actions->downloadRecording);
    }();
    std::function<async::Future<void>(const RowPtr &)> onDownload;
    if (canDownload) onDownload = [this](const RowPtr &row) { return download(row); };
    if (page_) {
        page_->setDownload(onDownload);
    } else {
        agentView_->refresh(resultsProps(
            search, &selection_, search.message() ? search.message() : failureText(search.state()),
            [this] { search_->cancel().ignore(); }, [this] { search_->toggleSort(); },
            [this](const RowPtr &row) { openDetails(row); }, onDownload, &vertical_, &horizontal_));
    }
    retry_->setVisible(!search.accessReady() && !search.checkingAccess() && search.message().has_value());
    if (retry_->isVisible()) retry_->raise();
    renderDetails();
    place();
}

void ClientSupervisorCallHistoryV2Host::saveScroll() {
    search_->rememberScroll(horizontal_.isAttached() ? horizontal_.offset() : search_->horizontalOffset(),
                            vertical_.isAttached() ? vertical_.offset() : search_->verticalOffset());
}

std::vector<VexoCallHistoryV2Row> ClientSupervisorCallHistoryV2Host::chainOf(const RowPtr &row) const {
    CallHistoryV2ChainIndex index;
    QList<CallHistoryV2Record> records;
    records.reserve(static_cast<qsizetype>(search_->rows().size()));
    for (const RowPtr &shown : search_->rows()) records.append(shown->record());
    index.addAll(records);
    const QSet<QString> ids = index.chainOf(row->recordId());
    std::vector<VexoCallHistoryV2Row> chain;
    for (const RowPtr &shown : search_->rows())
        if (ids.contains(shown->recordId())) chain.push_back(*shown);
    std::stable_sort(chain.begin(), chain.end(),
                     [](const VexoCallHistoryV2Row &a, const VexoCallHistoryV2Row &b) {
                         return compareVexoCallHistoryV2Rows(a, b) < 0;
                     });
    return chain;
}

void ClientSupervisorCallHistoryV2Host::openDetails(const RowPtr &row) {
    if (!row) return;
    if (const auto *actions = ClientSupervisorCallHistoryV2Overlay::actionsOf(this);
        actions != nullptr && actions->closeCallDetails)
        actions->closeCallDetails();
    chainRows_ = chainOf(row);
    showRow(row);
}

void ClientSupervisorCallHistoryV2Host::showRow(const RowPtr &row) {
    const quint64 generation = ++detailsGeneration_;
    selection_.setValue(row->recordId());
    detailsRow_ = row;
    recording_.reset();
    recordingLoading_ = row->hasRecording();
    renderDetails();
    if (!row->hasRecording()) return;
    const auto alive = alive_.token();
    search_->recordingFor(*row)
        .then([this, alive, generation](const std::optional<CallHistoryV2Recording> &recording) {
            if (!alive || generation != detailsGeneration_) return;
            if (recording) {
                const auto callId = parseCallHistoryV2RecordingId(recording->id());
                recording_ =
                    VexoCallRecordingReference{.callId = callId.value_or(0), .url = recording->url()};
            }
            recordingLoading_ = false;
            renderDetails();
        })
        .ignore();
}

void ClientSupervisorCallHistoryV2Host::closeDetails() {
    ++detailsGeneration_;
    detailsRow_.reset();
    recording_.reset();
    recordingLoading_ = false;
    renderDetails();
}

async::Future<void> ClientSupervisorCallHistoryV2Host::download(RowPtr row) {
    const auto alive = alive_.token();
    try {
        const std::optional<CallHistoryV2Recording> recording = co_await search_->recordingFor(*row);
        if (!alive) co_return;
        if (!recording) {
            search_->showMessage(QStringLiteral("Запись сейчас недоступна."));
            co_return;
        }
        const auto *actions = ClientSupervisorCallHistoryV2Overlay::actionsOf(this);
        if (actions == nullptr || !actions->downloadRecording) co_return;
        const auto callId = parseCallHistoryV2RecordingId(recording->id());
        // Named, not a temporary inside the co_await: GCC destroys such temporaries twice.
        VexoCallRecordingReference reference{.callId = callId.value_or(0), .url = recording->url()};
        auto downloading = actions->downloadRecording(std::move(reference));
        co_await downloading;
    } catch (...) {
        if (alive)
            search_->showMessage(QStringLiteral("Не удалось скачать запись разговора. Повторите попытку."));
    }
}

void ClientSupervisorCallHistoryV2Host::renderDetails() {
    if (!detailsRow_) {
        if (scrim_ != nullptr) {
            scrim_->hide();
            scrim_->deleteLater();
            scrim_ = nullptr;
            details_ = nullptr;
        }
        return;
    }
    const auto *actions = ClientSupervisorCallHistoryV2Overlay::actionsOf(this);
    VexoCallHistoryV2Details::Props props{
        .row = *detailsRow_,
        .chainRows = chainRows_,
        .onSelectStage =
            [this](const VexoCallHistoryV2Row &stage) {
                for (const RowPtr &shown : search_->rows())
                    if (shown->recordId() == stage.recordId()) return showRow(shown);
            },
        .onClose = [this] { closeDetails(); },
        .recording = recording_,
        .recordingPreparing = recordingLoading_,
        .recordingController = actions != nullptr ? actions->recordingController : nullptr};
    if (scrim_ == nullptr) {
        scrim_ = new Scrim(style_.detailsScrim, this);
        details_ = new VexoCallHistoryV2Details(std::move(props), scrim_);
        details_->setObjectName(QStringLiteral("client-supervisor-call-history-details"));
        place();
        scrim_->show();
        scrim_->raise();
        details_->setFocus();
    } else {
        details_->setProps(std::move(props));
    }
}

void ClientSupervisorCallHistoryV2Host::place() {
    if (page_) page_->setGeometry(rect());
    if (agentView_) agentView_->setGeometry(rect());
    if (retry_) {
        const QSize size = retry_->sizeHint();
        retry_->setGeometry(width() - style_.retryRight - size.width(),
                            height() - style_.retryBottom - size.height(), size.width(), size.height());
    }
    if (scrim_) {
        scrim_->setGeometry(rect());
        const int w = std::max(0, std::min(width() - style_.detailsMargin, style_.detailsMaxWidth));
        const int h = std::max(0, std::min(height() - style_.detailsMargin, style_.detailsMaxHeight));
        details_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
    }
}

bool ClientSupervisorCallHistoryV2Host::event(QEvent *event) {
    if (theme_.refreshOn(event)) update();
    // The overlay's actions are found above: a new place may offer others.
    if (event->type() == QEvent::ParentChange && search_) changed();
    return QWidget::event(event);
}

void ClientSupervisorCallHistoryV2Host::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void ClientSupervisorCallHistoryV2Host::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), theme_.data().colorScheme().background);
}

}  // namespace vexo
