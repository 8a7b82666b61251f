#include "client_supervisor/tasks/ui/client_supervisor_task_editor_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <array>
#include <utility>

#include "client_supervisor/tasks/ui/client_supervisor_task_agents_tab.h"
#include "platform/async/scheduler.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_full_page_editor_header.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_check_box.h"
#include "vexo_ui/filters/vexo_combo_box.h"

namespace vexo {
namespace {

using namespace std::chrono_literals;
using Strategy = SupervisorTaskStrategy;
using Changes = ClientSupervisorTaskDraft::Changes;

struct StrategyText {
    Strategy strategy;
    const char16_t *text;
};

// In the order the box lists them; "Не определена" is never offered.
constexpr std::array<StrategyText, 8> strategyTexts{{
    {Strategy::random, u"Случайное распределение"},
    {Strategy::priority, u"По приоритету"},
    {Strategy::callsAnswered, u"По количеству принятых звонков"},
    {Strategy::talkDuration, u"По длительности разговоров"},
    {Strategy::lastCall, u"По времени последнего звонка"},
    {Strategy::callsTotal, u"По общему количеству звонков"},
    {Strategy::talkDurationTotal, u"По общей длительности разговоров"},
    {Strategy::lastCallTotal, u"По последнему звонку во всех задачах"},
}};

QString strategyValue(Strategy strategy) {
    return strategy == Strategy::unspecified ? QString() : QString::number(static_cast<int>(strategy));
}

// "Задача:  " in a light weight, then the title in the normal weight, on one line cut with an
// ellipsis.
class TitleLine : public QWidget {
public:
    explicit TitleLine(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("client-supervisor-task-editor-title"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    static QString prefix() { return QStringLiteral("Задача:  "); }
    QString text() const { return prefix() + title_; }
    void setTitle(const QString &title) {
        if (title == title_) return;
        title_ = title;
        setAccessibleName(text());
        setToolTip(title);
        updateGeometry();
        update();
    }
    // As wide as the whole line; the header may give less, and the title is then cut.
    QSize sizeHint() const override {
        const QFontMetrics normal(font(QFont::Normal));
        return {QFontMetrics(font(QFont::Light)).horizontalAdvance(prefix()) +
                    normal.horizontalAdvance(title_) + 1,
                normal.height()};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(theme_.data().colorScheme().textPrimary);
        const QFont light = font(QFont::Light);
        const QFont normal = font(QFont::Normal);
        const QString head = QFontMetrics(light).elidedText(prefix(), Qt::ElideRight, width());
        painter.setFont(light);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, head);
        const int used = QFontMetrics(light).horizontalAdvance(head);
        const QRect rest(used, 0, std::max(0, width() - used), height());
        painter.setFont(normal);
        painter.drawText(rest, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(normal).elidedText(title_, Qt::ElideRight, rest.width()));
    }

private:
    QFont font(QFont::Weight weight) const {
        VexoTextStyle style = theme_.data().toolkitTheme().typography().subtitle;
        style.pixelSize = style_.titlePixelSize;
        style.weight = weight;
        return style.font();
    }

    QString title_;
    ClientSupervisorTaskEditorStyle style_;
    VexoThemeCache theme_{this};
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), theme_.data().colorScheme().divider);
    }

private:
    VexoThemeCache theme_{this};
};

QLabel *fieldLabel(const QString &text, const QString &tooltip, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setToolTip(tooltip);
    return label;
}

// A label above its control, at most as wide as the column.
QWidget *labeledField(QLabel *label, QWidget *control, int gap, int width, QWidget *parent) {
    auto *field = new QWidget(parent);
    field->setMaximumWidth(width);
    auto *column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);
    label->setParent(field);
    control->setParent(field);
    column->addWidget(label);
    column->addWidget(control);
    return field;
}

void setInputEnabled(VexoTextInput *input, bool enabled) {
    if (input->props().enabled == enabled) return;
    VexoTextInput::Props props = input->props();
    props.enabled = enabled;
    input->setProps(std::move(props));
}

void setComboProps(VexoComboBox *box, VexoComboBox::Props props) {
    const VexoComboBox::Props &now = box->props();
    if (now.items == props.items && now.selected == props.selected && now.placeholder == props.placeholder) {
        return;
    }
    box->setProps(std::move(props));
}

}  // namespace

// One of the three durations that may be left unset: its box, label and input.
struct ClientSupervisorTaskEditorPage::OptionalRow {
    QString field;
    QString label;
    Duration minimum;
    VexoTextController *text;
    // The draft's value of the row.
    std::function<const std::optional<Duration> &(const ClientSupervisorTaskDraft &)> valueOf;
    // The changes that set the value, or with none clear it.
    std::function<Changes(std::optional<Duration>)> changesOf;
    QWidget *widget = nullptr;
    VexoCheckBox *box = nullptr;
    VexoTextInput *input = nullptr;
};

ClientSupervisorTaskEditorPage::ClientSupervisorTaskEditorPage(
    const QString &queueId, ClientSupervisorDependencies dependencies, VexoLocalFileGateway *fileGateway,
    std::function<void()> onClose, std::function<void()> onSaved,
    std::function<void(const VexoClientFailure &)> onFailure, QWidget *parent)
    : QWidget(parent),
      queueId(queueId),
      dependencies(std::move(dependencies)),
      fileGateway(fileGateway),
      onClose(std::move(onClose)),
      onSaved(std::move(onSaved)),
      onFailure(std::move(onFailure)) {
    controller_ =
        std::make_unique<ClientSupervisorTaskEditorController>(this->dependencies, this->onFailure, queueId);
    setObjectName(QStringLiteral("client-supervisor-task-editor-background"));
    setAutoFillBackground(true);

    title_ = nullptr;
    auto *titleLine = new TitleLine(nullptr);
    header_ = new VexoFullPageEditorHeader(
        {.title = titleLine,
         .tabs = {{QStringLiteral("Настройки"), QStringLiteral("client-supervisor-task-editor-tab-settings")},
                  {QStringLiteral("Агенты"), QStringLiteral("client-supervisor-task-editor-tab-agents")}},
         .key = QStringLiteral("client-supervisor-task-editor-header")},
        this);

    errorBar_ = new VexoInfoBar({.severity = VexoInfoBarSeverity::error,
                                 .key = QStringLiteral("client-supervisor-task-editor-error")},
                                this);
    importBar_ =
        new VexoInfoBar({.key = QStringLiteral("client-supervisor-task-editor-import-result")}, this);

    auto *area = new QWidget(this);
    content_ = new QStackedLayout(area);
    loading_ = new QWidget(area);
    auto *loadingColumn = new QVBoxLayout(loading_);
    loadingColumn->addWidget(
        new VexoProgressRing({.size = style_.loadingRingSize,
                              .stroke = 4,
                              .key = QStringLiteral("client-supervisor-task-editor-loading")},
                             loading_),
        0, Qt::AlignCenter);
    retry_ = new QWidget(area);
    auto *retryColumn = new QVBoxLayout(retry_);
    retryColumn->addWidget(new VexoButton({.text = QStringLiteral("Повторить загрузку"),
                                           .onPressed = [this] { controller_->load().ignore(); },
                                           .variant = VexoButtonVariant::secondary,
                                           .key = QStringLiteral("client-supervisor-task-editor-retry")},
                                          retry_),
                           0, Qt::AlignCenter);
    blank_ = new QWidget(area);
    agentsTab_ = new ClientSupervisorTaskAgentsTab(
        {.agentSearch = &agentSearchController,
         .includedAgentSearch = &includedAgentSearchController,
         .onAgentSearchChanged = [this](const QString &text) { setAgentSearch(text); },
         .onIncludedAgentSearchChanged = [this](const QString &text) { setIncludedAgentSearch(text); },
         .onFillingChanged = [this](bool on) { setFillingMode(on); },
         .onRetryFilling = [this] { controller_->loadFilling().ignore(); },
         .onAgentSettings =
             [this](const QString &userId, SupervisorTaskAgentSettings settings) {
                 controller_->setAgentSettings(userId, settings);
             },
         .onAllActive = [this](bool active) { controller_->setIncludedEditableAgentsActive(active); },
         .onAllManaged = [this](bool managed) { controller_->setIncludedEditableAgentsManaged(managed); }},
        area);
    for (QWidget *page : {loading_, retry_, blank_, static_cast<QWidget *>(agentsTab_)})
        content_->addWidget(page);

    auto *bottom = new QWidget(this);
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(style_.bottomBarPadding, style_.bottomBarPadding, style_.bottomBarPadding,
                                  style_.bottomBarPadding);
    bottomRow->setSpacing(style_.buttonSpacing);
    bottomRow->addStretch(1);
    cancel_ = new VexoButton({.text = QStringLiteral("Отмена"),
                              .variant = VexoButtonVariant::secondary,
                              .key = QStringLiteral("client-supervisor-task-editor-cancel")},
                             bottom);
    save_ = new VexoButton(
        {.text = QStringLiteral("Сохранить"), .key = QStringLiteral("client-supervisor-task-editor-save")},
        bottom);
    bottomRow->addWidget(cancel_);
    bottomRow->addWidget(save_);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    auto *bars = new QVBoxLayout;
    bars->setContentsMargins(style_.formHorizontalMargin, style_.barSpacing, style_.formHorizontalMargin, 0);
    bars->setSpacing(style_.barSpacing);
    bars->addWidget(errorBar_);
    bars->addWidget(importBar_);
    column->addLayout(bars);
    column->addWidget(area, 1);
    column->addWidget(new Divider(this));
    column->addWidget(bottom);

    subscription_ = controller_->states().listen(
        alive_.guard([this](const ClientSupervisorTaskEditorState &) { render(); }));
    render();
}

ClientSupervisorTaskEditorPage::~ClientSupervisorTaskEditorPage() {
    subscription_.cancel().ignore();
    agentSearchDebounce.cancel();
    includedAgentSearchDebounce.cancel();
    controller_->dispose();
    // The inputs let go of the page's text controllers before those go.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) delete child;
}

void ClientSupervisorTaskEditorPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (started_) return;
    started_ = true;
    controller_->start().ignore();
}

bool ClientSupervisorTaskEditorPage::event(QEvent *event) {
    if (theme_.refreshOn(event)) render();
    return QWidget::event(event);
}

void ClientSupervisorTaskEditorPage::synchroniseInputs(const ClientSupervisorTaskEditorState &state) {
    if (!state.draft || (syncedDraft && *syncedDraft == *state.draft)) return;
    if (!syncedDraft) {
        const ClientSupervisorTaskDraft &draft = *state.draft;
        titleController.setText(draft.title());
        minCallDurationController.setText(formatTaskDuration(draft.minCallDuration()));
        minTransferredCallDurationController.setText(
            formatTaskDuration(draft.minTransferredCallDuration().value_or(0s)));
        postProcessingDurationController.setText(
            formatTaskDuration(draft.postProcessingDuration().value_or(5s)));
        maxWaitDurationController.setText(formatTaskDuration(draft.maxWaitDuration().value_or(1s)));
    }
    syncedDraft = state.draft;
}

void ClientSupervisorTaskEditorPage::render() {
    // A state published while the page draws (a control's callback) is drawn right after.
    if (rendering_) {
        renderAgain_ = true;
        return;
    }
    rendering_ = true;
    do {
        renderAgain_ = false;
        renderOnce();
    } while (renderAgain_);
    rendering_ = false;
}

void ClientSupervisorTaskEditorPage::renderOnce() {
    const ClientSupervisorTaskEditorState state = controller_->state();
    const VexoThemeData &theme = theme_.data();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.colorScheme().background);
    setPalette(palette);

    synchroniseInputs(state);
    if (state.draft && !settings_) buildSettingsTab();

    auto *titleLine = static_cast<TitleLine *>(header_->props().title);
    titleLine->setTitle(state.draft ? state.draft->title() : queueId);
    const bool busy = state.loading || state.saving || state.fillingLoading || importing;
    VexoFullPageEditorHeader::Props header = header_->props();
    header.selectedIndex = state.tabIndex;
    header.busy = busy;
    header.onTabSelected =
        state.saving ? std::function<void(int)>() : [this](int index) { controller_->setTab(index); };
    header_->setProps(std::move(header));

    const bool error = state.validationMessage.has_value() || state.failure.has_value();
    errorBar_->setVisible(error);
    if (error) {
        errorBar_->setProps(
            {.title = state.validationMessage.value_or(QStringLiteral("Не удалось сохранить задачу")),
             .content = state.failure ? state.failure->message() : QString(),
             .severity = VexoInfoBarSeverity::error,
             .key = QStringLiteral("client-supervisor-task-editor-error")});
        // The bar goes only when the controller clears what it shows.
        errorBar_->closeButton()->hide();
    }
    const bool imported = importError.has_value() || importMessage.has_value();
    importBar_->setVisible(imported);
    if (imported) {
        importBar_->setProps(
            {.title = importError ? QStringLiteral("Не удалось импортировать агентов")
                                  : QStringLiteral("Агенты добавлены в черновик"),
             .content = importError ? *importError : importMessage.value_or(QString()),
             .severity = importError ? VexoInfoBarSeverity::error : VexoInfoBarSeverity::success,
             .onClose =
                 [this] {
                     importError.reset();
                     importMessage.reset();
                     render();
                 },
             .key = QStringLiteral("client-supervisor-task-editor-import-result")});
    }

    if (!state.draft) {
        content_->setCurrentWidget(state.loading ? loading_ : (state.failure ? retry_ : blank_));
    } else if (state.tabIndex == 0) {
        renderSettingsTab(state);
        content_->setCurrentWidget(settings_);
    } else {
        content_->setCurrentWidget(agentsTab_);
    }
    agentsTab_->render(state, fillingMode, importing);

    cancel_->setProps({.text = QStringLiteral("Отмена"),
                       .onPressed = state.saving ? std::function<void()>() : [this] { leaveFlow().ignore(); },
                       .variant = VexoButtonVariant::secondary,
                       .key = QStringLiteral("client-supervisor-task-editor-cancel")});
    const bool canSave = !state.saving && (state.dirty || !invalidDurationFields.isEmpty());
    VexoButton::Props save{.text = QStringLiteral("Сохранить"),
                           .onPressed = canSave ? [this] { saveFlow().ignore(); } : std::function<void()>(),
                           .key = QStringLiteral("client-supervisor-task-editor-save")};
    if (state.saving) {
        // The button gives its content up when it changes, so each save has a ring of its own.
        save.content =
            save_->props().content
                ? save_->props().content
                : new VexoProgressRing({.size = style_.savingRingSize,
                                        .color = theme.colorScheme().onAccent,
                                        .key = QStringLiteral("client-supervisor-task-editor-saving")});
    }
    save_->setProps(std::move(save));
}

void ClientSupervisorTaskEditorPage::buildSettingsTab() {
    settings_ = new QScrollArea;
    settings_->setObjectName(QStringLiteral("client-supervisor-task-settings-form"));
    settings_->setFrameShape(QFrame::NoFrame);
    settings_->setWidgetResizable(true);
    auto *form = new QWidget;
    auto *formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(style_.formHorizontalMargin, style_.formVerticalMargin,
                                   style_.formHorizontalMargin, style_.formVerticalMargin);
    auto *contentWidget = new QWidget(form);
    contentWidget->setObjectName(QStringLiteral("client-supervisor-task-settings-content"));
    contentWidget->setFixedWidth(style_.formWidth);
    auto *fields = new QVBoxLayout(contentWidget);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(style_.fieldSpacing);
    formLayout->addWidget(contentWidget, 0, Qt::AlignTop | Qt::AlignLeft);
    formLayout->addStretch(1);
    settings_->setWidget(form);
    content_->addWidget(settings_);

    const auto label = [this](const QString &text, const QString &tooltip) {
        QLabel *made = fieldLabel(text, tooltip, nullptr);
        labels_.append(made);
        return made;
    };

    titleInput_ = new VexoTextInput({.controller = &titleController,
                                     .semanticLabel = QStringLiteral("Название задачи"),
                                     .onChanged = [this](const QString &text) { setTitle(text); },
                                     .key = QStringLiteral("client-supervisor-task-title")});
    fields->addWidget(labeledField(label(QStringLiteral("Название"), QStringLiteral("Название")), titleInput_,
                                   style_.labelGap, style_.formWidth, contentWidget));

    QList<VexoComboBox::Item> strategies;
    for (const StrategyText &entry : strategyTexts) {
        strategies.append({strategyValue(entry.strategy), QString::fromUtf16(entry.text)});
    }
    strategy_ = new VexoComboBox({.items = strategies,
                                  .placeholder = QStringLiteral("Выберите стратегию"),
                                  .onChanged =
                                      [this](const QString &value) {
                                          updateDraft({.strategy = static_cast<Strategy>(value.toInt())});
                                      },
                                  .accessibleName = QStringLiteral("Стратегия"),
                                  .key = QStringLiteral("client-supervisor-task-strategy")});
    fields->addWidget(
        labeledField(label(QStringLiteral("Стратегия:"), QStringLiteral("Стратегия распределения звонков")),
                     strategy_, style_.labelGap, style_.formWidth, contentWidget));

    // "Короткий разговор": a label filling the row beside a narrow input.
    auto *minRow = new QWidget(contentWidget);
    minRow->setFixedWidth(style_.formWidth);
    auto *minLayout = new QHBoxLayout(minRow);
    minLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *minLabel = label(QStringLiteral("Короткий разговор"),
                             QStringLiteral("Минимальная продолжительность успешного звонка"));
    minLabel->setParent(minRow);
    minLayout->addWidget(minLabel, 1);
    minCallDuration_ = new VexoTextInput(
        {.controller = &minCallDurationController,
         .placeholder = QStringLiteral("ММ:СС"),
         .semanticLabel = QStringLiteral("Короткий разговор"),
         .onChanged = [this](const QString &text) { setDuration(minCallDurationField, text); },
         .key = QStringLiteral("client-supervisor-task-min-call-duration")},
        minRow);
    minCallDuration_->setFixedWidth(style_.durationInputWidth);
    minLayout->addWidget(minCallDuration_);
    fields->addWidget(minRow);

    const auto optional = [&](QString field, QString text, QString tooltip, Duration minimum,
                              VexoTextController *controller, QString key, auto valueOf, auto changesOf) {
        auto row = std::make_unique<OptionalRow>(OptionalRow{.field = field,
                                                             .label = text,
                                                             .minimum = minimum,
                                                             .text = controller,
                                                             .valueOf = valueOf,
                                                             .changesOf = changesOf});
        row->widget = new QWidget(contentWidget);
        row->widget->setFixedWidth(style_.formWidth);
        auto *layout = new QHBoxLayout(row->widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        OptionalRow *raw = row.get();
        row->box = new VexoCheckBox({.onPressed =
                                         [this, raw] {
                                             const auto &draft = controller_->state().draft;
                                             if (draft)
                                                 toggleOptional(*raw, !raw->valueOf(*draft).has_value());
                                         },
                                     .semanticLabel = text,
                                     .key = key + QStringLiteral("-enabled")},
                                    row->widget);
        layout->addWidget(row->box, 0, Qt::AlignVCenter);
        layout->addSpacing(style_.optionalBoxGap);
        QLabel *rowLabel = label(text, tooltip);
        rowLabel->setParent(row->widget);
        layout->addWidget(rowLabel, 1);
        row->input = new VexoTextInput(
            {.controller = controller,
             .placeholder = formatTaskDuration(minimum),
             .semanticLabel = text,
             .onChanged = [this, field](const QString &value) { setDuration(field, value); },
             .key = key},
            row->widget);
        row->input->setFixedWidth(style_.durationInputWidth);
        layout->addWidget(row->input);
        fields->addWidget(row->widget);
        return row;
    };
    minTransferred_ = optional(
        minTransferredCallDurationField, QStringLiteral("После перевода:"),
        QStringLiteral("Минимальная продолжительность успешного звонка после перевода"), 0s,
        &minTransferredCallDurationController,
        QStringLiteral("client-supervisor-task-min-transferred-call-duration"),
        [](const ClientSupervisorTaskDraft &d) -> const std::optional<Duration> & {
            return d.minTransferredCallDuration();
        },
        [](std::optional<Duration> v) {
            return v ? Changes{.minTransferredCallDuration = v}
                     : Changes{.clearMinTransferredCallDuration = true};
        });
    postProcessing_ = optional(
        postProcessingDurationField, QStringLiteral("Обработка:"),
        QStringLiteral("Отводимое на обработку документов время после звонка"), 5s,
        &postProcessingDurationController, QStringLiteral("client-supervisor-task-post-processing-duration"),
        [](const ClientSupervisorTaskDraft &d) -> const std::optional<Duration> & {
            return d.postProcessingDuration();
        },
        [](std::optional<Duration> v) {
            return v ? Changes{.postProcessingDuration = v} : Changes{.clearPostProcessingDuration = true};
        });
    maxWait_ = optional(
        maxWaitDurationField, QStringLiteral("Ожидание в очереди:"),
        QStringLiteral("Максимальное ожидание распределения звонка в очереди"), 1s,
        &maxWaitDurationController, QStringLiteral("client-supervisor-task-max-wait-duration"),
        [](const ClientSupervisorTaskDraft &d) -> const std::optional<Duration> & {
            return d.maxWaitDuration();
        },
        [](std::optional<Duration> v) {
            // Without a maximum wait there is no queue to pass the call to.
            return v ? Changes{.maxWaitDuration = v}
                     : Changes{.clearMaxWaitDuration = true, .clearNextQueueId = true};
        });

    nextQueue_ = new VexoComboBox({.placeholder = QStringLiteral("Не переводить"),
                                   .onChanged =
                                       [this](const QString &value) {
                                           updateDraft(value.isEmpty() ? Changes{.clearNextQueueId = true}
                                                                       : Changes{.nextQueueId = value});
                                       },
                                   .accessibleName = QStringLiteral("Перевести в очередь"),
                                   .key = QStringLiteral("client-supervisor-task-next-queue")});
    nextQueueField_ =
        labeledField(label(QStringLiteral("Перевести в очередь:"),
                           QStringLiteral("Очередь для перевода звонка после истечения времени ожидания")),
                     nextQueue_, style_.labelGap, style_.formWidth, contentWidget);
    fields->addWidget(nextQueueField_);
}

void ClientSupervisorTaskEditorPage::renderSettingsTab(const ClientSupervisorTaskEditorState &state) {
    const VexoThemeData &theme = theme_.data();
    for (QLabel *label : labels_) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, theme.colorScheme().textSecondary);
        label->setPalette(palette);
        label->setFont(theme.toolkitTheme().typography().caption.font());
    }
    const ClientSupervisorTaskDraft &draft = *state.draft;
    const bool editable = !state.saving;
    setInputEnabled(titleInput_, editable);
    setInputEnabled(minCallDuration_, editable);
    VexoComboBox::Props strategy = strategy_->props();
    strategy.selected = strategyValue(draft.strategy());
    setComboProps(strategy_, strategy);
    strategy_->setEnabled(editable);
    renderOptionalRow(*minTransferred_, draft.minTransferredCallDuration(), state.saving);
    renderOptionalRow(*postProcessing_, draft.postProcessingDuration(), state.saving);
    renderOptionalRow(*maxWait_, draft.maxWaitDuration(), state.saving);

    nextQueueField_->setVisible(draft.maxWaitDuration().has_value());
    VexoComboBox::Props next = nextQueue_->props();
    next.items = {{QString(), QStringLiteral("Не переводить")}};
    for (const DirectoryQueue &queue : state.nextQueues) next.items.append({queue.id, queue.title});
    next.selected = draft.nextQueueId().value_or(QString());
    setComboProps(nextQueue_, std::move(next));
    nextQueue_->setEnabled(editable);
}

void ClientSupervisorTaskEditorPage::renderOptionalRow(OptionalRow &row, const std::optional<Duration> &value,
                                                       bool saving) {
    row.box->setState(value ? Qt::Checked : Qt::Unchecked);
    row.box->setEnabled(!saving);
    setInputEnabled(row.input, value.has_value() && !saving);
}

void ClientSupervisorTaskEditorPage::updateDraft(Changes changes) {
    const auto &draft = controller_->state().draft;
    if (!draft) return;
    controller_->updateDraft(draft->copyWith(std::move(changes)));
}

void ClientSupervisorTaskEditorPage::setTitle(const QString &text) {
    updateDraft({.title = text});
}

void ClientSupervisorTaskEditorPage::markInvalid(const QString &field, bool invalid) {
    const bool had = invalidDurationFields.contains(field);
    if (had == invalid) return;
    if (invalid) {
        invalidDurationFields.insert(field);
    } else {
        invalidDurationFields.remove(field);
    }
    render();
}

void ClientSupervisorTaskEditorPage::setDuration(const QString &field, const QString &text) {
    const std::optional<Duration> parsed = parseTaskDuration(text);
    if (!parsed) {
        markInvalid(field, true);
        return;
    }
    markInvalid(field, false);
    if (field == minCallDurationField) {
        updateDraft({.minCallDuration = *parsed});
        return;
    }
    for (OptionalRow *row : {minTransferred_.get(), postProcessing_.get(), maxWait_.get()}) {
        if (row->field == field) updateDraft(row->changesOf(*parsed));
    }
}

void ClientSupervisorTaskEditorPage::toggleOptional(OptionalRow &row, bool ticked) {
    if (controller_->state().saving) return;
    if (!ticked) {
        markInvalid(row.field, false);
        updateDraft(row.changesOf(std::nullopt));
        return;
    }
    // The value saved is the one the input shows: its own text when that parses, else the minimum,
    // written into the input.
    std::optional<Duration> value = parseTaskDuration(row.text->text());
    if (!value) {
        value = row.minimum;
        row.text->setText(formatTaskDuration(row.minimum));
    }
    markInvalid(row.field, false);
    updateDraft(row.changesOf(*value));
}

async::Future<void> ClientSupervisorTaskEditorPage::saveFlow() {
    if (controller_->state().saving) co_return;
    if (!invalidDurationFields.isEmpty()) {
        controller_->reportInvalidDurationFormat();
        co_return;
    }
    const auto alive = alive_.token();
    const bool saved = co_await controller_->save();
    if (!alive) co_return;
    if (saved && onSaved) {
        auto done = onSaved;
        done();
    }
}

void ClientSupervisorTaskEditorPage::requestClose() {
    leaveFlow().ignore();
}

async::Future<void> ClientSupervisorTaskEditorPage::leaveFlow() {
    if (asking_) co_return;
    const auto alive = alive_.token();
    if (controller_->state().dirty || !invalidDurationFields.isEmpty()) {
        asking_ = true;
        auto *text = new QLabel(QStringLiteral("Несохранённые изменения будут потеряны."));
        text->setWordWrap(true);
        bool confirmed = false;
        try {
            confirmed = co_await VexoContentDialog::ask(
                this, {.title = QStringLiteral("Закрыть редактор?"),
                       .content = text,
                       .cancelText = QStringLiteral("Остаться"),
                       .confirmText = QStringLiteral("Закрыть"),
                       .key = QStringLiteral("client-supervisor-task-editor-close-dialog")});
        } catch (...) {
            confirmed = false;
        }
        if (!alive) co_return;
        asking_ = false;
        if (!confirmed) co_return;
    }
    if (!alive) co_return;
    if (onClose) {
        auto close = onClose;
        close();
    }
}

void ClientSupervisorTaskEditorPage::setAgentSearch(const QString &text) {
    agentSearchDebounce = async::Scheduler::current().schedule(
        style_.searchDebounce, alive_.guard([this, text] { controller_->setSearch(text); }));
}

void ClientSupervisorTaskEditorPage::setIncludedAgentSearch(const QString &text) {
    includedAgentSearchDebounce = async::Scheduler::current().schedule(
        style_.searchDebounce, alive_.guard([this, text] { controller_->setIncludedSearch(text); }));
}

void ClientSupervisorTaskEditorPage::setFillingMode(bool on) {
    if (on == fillingMode || controller_->state().saving) return;
    if (!on) {
        agentSearchDebounce.cancel();
        includedAgentSearchDebounce.cancel();
        agentSearchController.clear();
        includedAgentSearchController.clear();
        const ClientSupervisorTaskEditorState &state = controller_->state();
        if (!state.search.isEmpty() || !state.includedSearch.isEmpty()) controller_->clearSearches();
        fillingMode = false;
        render();
        return;
    }
    fillingMode = true;
    render();
    controller_->loadFilling().ignore();
}

}  // namespace vexo
