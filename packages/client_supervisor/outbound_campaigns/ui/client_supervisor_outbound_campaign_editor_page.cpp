#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaign_editor_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <cmath>

#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_campaign_editor_style.h"
#include "client_supervisor/outbound_campaigns/ui/client_supervisor_outbound_schedule_editor.h"
#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_full_page_editor_header.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/filters/vexo_check_box.h"
#include "vexo_ui/filters/vexo_combo_box.h"
#include "vexo_ui/foundation/vexo_theme_data.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;
using Draft = ClientSupervisorOutboundSettingsDraft;
using State = ClientSupervisorOutboundCampaignEditorState;

namespace {

const ClientSupervisorOutboundCampaignEditorStyle &editorStyle() {
    static const ClientSupervisorOutboundCampaignEditorStyle style;
    return style;
}

VexoTextValue digitsOnly(const VexoTextValue &oldValue, const VexoTextValue &newValue) {
    for (const QChar c : newValue.text)
        if (!c.isDigit() || c.unicode() > 0x7f) return oldValue;
    return newValue;
}

bool busy(const State &state) {
    return state.saving || state.archiving || state.archiveRefreshPending;
}

bool unsaved(const State &state) {
    return state.settingsDirty || state.scheduleDirty || state.directoryRefreshPending;
}

// A caption over its control, both the full width.
QWidget *labeledField(const QString &caption, QWidget *control) {
    const auto &style = editorStyle();
    auto *field = new QWidget;
    auto *layout = new QVBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style.captionGap);
    layout->addWidget(new ClientSupervisorTextBlock(
        {.text = caption, .size = style.captionSize, .weight = QFont::DemiBold}));
    layout->addWidget(control);
    return field;
}

// The page's background in the theme's page colour.
class Background : public QWidget {
public:
    explicit Background(QWidget *parent) : QWidget(parent) {
        setObjectName(ClientSupervisorOutboundCampaignEditorPage::backgroundKey);
    }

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

// The action bar's band: the panel colour with a border along its top.
class ActionBar : public QWidget {
protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        const VexoColorScheme &colors = theme_.data().colorScheme();
        QPainter painter(this);
        painter.fillRect(rect(), colors.surface);
        painter.fillRect(QRect(0, 0, width(), 1), colors.divider);
    }

private:
    VexoThemeCache theme_{this};
};

}  // namespace

// "Кампания:  " in light weight, then the title, on one line that ends in an ellipsis.
class ClientSupervisorOutboundCampaignEditorPage::Title : public QWidget {
public:
    explicit Title(QWidget *parent = nullptr) : QWidget(parent) {
        setObjectName(titleKey);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setTitle(const QString &title) {
        if (title == title_) return;
        title_ = title;
        setAccessibleName(text());
        updateGeometry();
        update();
    }
    QString text() const { return u"Кампания:  "_s + title_; }
    QSize sizeHint() const override {
        return {QFontMetrics(font(QFont::Normal)).horizontalAdvance(text()), editorStyle().titleHeight};
    }
    QSize minimumSizeHint() const override { return {0, editorStyle().titleHeight}; }

protected:
    QFont font(QFont::Weight weight) const {
        QFont font = QWidget::font();
        font.setPixelSize(editorStyle().titleSize);
        font.setWeight(weight);
        return font;
    }
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(theme_.data().colorScheme().textPrimary);
        const QString prefix = u"Кампания:  "_s;
        const QFont light = font(QFont::Light);
        const QFont regular = font(QFont::Normal);
        const int prefixWidth = QFontMetrics(light).horizontalAdvance(prefix);
        painter.setFont(light);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(light).elidedText(prefix, Qt::ElideRight, width()));
        if (prefixWidth >= width()) return;
        painter.setFont(regular);
        painter.drawText(rect().adjusted(prefixWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(regular).elidedText(title_, Qt::ElideRight, width() - prefixWidth));
    }

private:
    QString title_;
    VexoThemeCache theme_{this};
};

QString ClientSupervisorOutboundCampaignEditorPage::formatCoefficient(double value) {
    QString text = QString::number(value, 'f', 4);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0')) text.chop(1);
        if (text.endsWith(u'.')) text.chop(1);
    }
    return text;
}

ClientSupervisorOutboundCampaignEditorPage::ClientSupervisorOutboundCampaignEditorPage(Props props,
                                                                                       QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(u"client-supervisor-outbound-editor-page"_s);
    const auto &style = editorStyle();
    controller_ = std::make_unique<ClientSupervisorOutboundCampaignEditorController>(
        props_.dependencies, props_.outboundId,
        [onFailure = props_.onFailure](const VexoClientFailure &failure) {
            if (onFailure) onFailure(failure);
        });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *background = new Background(this);
    outer->addWidget(background);
    auto *column = new QVBoxLayout(background);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    titleView_ = new Title;
    header_ = new VexoFullPageEditorHeader(
        {.title = titleView_,
         .tabs = {{u"Настройки"_s, settingsTabKey}, {u"Расписание"_s, scheduleTabKey}},
         .key = headerKey},
        background);
    column->addWidget(header_);

    info_ = new VexoInfoBar({.key = infoKey}, background);
    auto *infoHolder = new QWidget(background);
    auto *infoLayout = new QVBoxLayout(infoHolder);
    infoLayout->setContentsMargins(style.infoInsets);
    infoLayout->addWidget(info_);
    infoHolder->setObjectName(u"client-supervisor-outbound-editor-info-holder"_s);
    column->addWidget(infoHolder);

    auto *bodyHolder = new QWidget(background);
    body_ = new QStackedLayout(bodyHolder);
    body_->setContentsMargins(0, 0, 0, 0);
    ring_ = new QWidget;
    auto *ringLayout = new QVBoxLayout(ring_);
    ringLayout->addWidget(
        new VexoProgressRing({.size = style.ringSize, .key = u"client-supervisor-outbound-editor-ring"_s}), 0,
        Qt::AlignCenter);
    body_->addWidget(ring_);
    retry_ = new QWidget;
    auto *retryLayout = new QVBoxLayout(retry_);
    retryButton_ = new VexoButton(
        {.text = u"Повторить загрузку"_s, .variant = VexoButtonVariant::secondary, .key = retryKey});
    retryLayout->addWidget(retryButton_, 0, Qt::AlignCenter);
    body_->addWidget(retry_);
    buildForm();
    body_->addWidget(form_);
    column->addWidget(bodyHolder, 1);

    auto *actions = new ActionBar;
    actions->setObjectName(u"client-supervisor-outbound-editor-actions"_s);
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(style.actionInsets);
    actionRow->setSpacing(style.actionGap);
    if (!controller_->isNew()) {
        archive_ = new VexoButton(
            {.text = u"Архивировать"_s, .variant = VexoButtonVariant::danger, .key = archiveKey});
        actionRow->addWidget(archive_);
    }
    actionRow->addStretch(1);
    cancel_ =
        new VexoButton({.text = u"Отмена"_s, .variant = VexoButtonVariant::secondary, .key = cancelKey});
    actionRow->addWidget(cancel_);
    save_ = new VexoButton({.text = u"Сохранить"_s, .key = saveKey});
    actionRow->addWidget(save_);
    column->addWidget(actions);

    controller_->states().listen(lifetime_, [this](const State &state) { render(state); });
    controller_->load();
    render(controller_->state());
}

ClientSupervisorOutboundCampaignEditorPage::~ClientSupervisorOutboundCampaignEditorPage() {
    lifetime_.end();
    if (dialog_) dialog_->reject();
    // The schedule view holds the controller; it goes first.
    delete schedule_;
    schedule_ = nullptr;
    controller_->dispose();
}

void ClientSupervisorOutboundCampaignEditorPage::buildForm() {
    const auto &style = editorStyle();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(formKey);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    auto *holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(style.formInsets);
    auto *content = new QWidget;
    content->setObjectName(formContentKey);
    content->setFixedWidth(style.formWidth);
    holderLayout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    form_ = scroll;

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style.fieldGap);
    const auto text = [this](VexoTextController *controller, const QString &label, const QString &key,
                             std::function<void(const QString &)> onChanged,
                             std::optional<VexoKeyboardType> keyboard = {}) {
        auto *input = new VexoTextInput({.controller = controller,
                                         .semanticLabel = label,
                                         .keyboardType = keyboard,
                                         .onChanged = std::move(onChanged),
                                         .key = key});
        formControls_.append(input);
        return input;
    };
    const auto number = [this](VexoTextController *controller, const QString &label, const QString &key,
                               const QString &field, std::function<void(int)> forward) {
        auto *input = new VexoTextInput(
            {.controller = controller,
             .semanticLabel = label,
             .keyboardType = VexoKeyboardType::number,
             .inputFormatters = {digitsOnly},
             .onChanged = [this, field, label, forward = std::move(forward)](
                              const QString &value) { handleIntegerChanged(field, label, value, forward); },
             .key = key});
        formControls_.append(input);
        return input;
    };

    column->addWidget(
        labeledField(u"Название"_s, text(&title_, u"Название кампании"_s, titleInputKey,
                                         [this](const QString &value) { updateDraft({.title = value}); })));
    column->addWidget(labeledField(
        u"Коэффициент дозвона"_s,
        text(
            &coefficient_, u"Коэффициент дозвона"_s, coefficientKey,
            [this](const QString &value) { handleCoefficientChanged(value); }, VexoKeyboardType::number)));
    column->addWidget(labeledField(u"Количество линий (1–20)"_s,
                                   number(&lines_, u"Количество линий"_s, linesKey, u"lines"_s,
                                          [this](int value) { updateDraft({.maxConcurrent = value}); })));
    column->addWidget(labeledField(
        u"Задержка между попытками дозвона, сек."_s,
        number(&delay_, u"Задержка между попытками дозвона"_s, delayKey, u"delay"_s, [this](int value) {
            updateDraft({.retryDelay = std::optional<Duration>(std::chrono::seconds(value))});
        })));
    column->addWidget(
        labeledField(u"Максимальное количество попыток дозвона"_s,
                     number(&attempts_, u"Максимальное количество попыток дозвона"_s, attemptsKey,
                            u"attempts"_s, [this](int value) { updateDraft({.maxAttempts = value}); })));
    column->addWidget(labeledField(
        u"Минимальная продолжительность звонка, сек."_s,
        number(&minimumTalk_, u"Минимальная продолжительность звонка"_s, minimumTalkKey, u"minimumTalk"_s,
               [this](int value) { updateDraft({.minimumTalkDuration = std::chrono::seconds(value)}); })));
    column->addWidget(
        labeledField(u"Gateway"_s, text(&gateway_, u"Gateway"_s, gatewayKey,
                                        [this](const QString &value) { updateDraft({.gateway = value}); })));
    queue_ = new VexoComboBox({.placeholder = u"Выберите групповой номер"_s,
                               .onChanged = [this](const QString &value) { updateDraft({.queueId = value}); },
                               .accessibleName = u"Групповой номер"_s,
                               .key = queueKey});
    formControls_.append(queue_);
    column->addWidget(labeledField(u"Групповой номер"_s, queue_));
    column->addSpacing(style.queueGap - style.fieldGap);
    newestFirst_ = new VexoCheckBox({.text = u"Обзвон сначала новых абонентов"_s,
                                     .onPressed =
                                         [this] {
                                             const auto &settings = controller_->state().settings;
                                             if (settings && !busy(controller_->state()))
                                                 updateDraft({.newestFirst = !settings->newestFirst()});
                                         },
                                     .key = newestFirstKey});
    // The box has no minimum of its own; the form must not squeeze it away.
    newestFirst_->setMinimumHeight(newestFirst_->sizeHint().height());
    formControls_.append(newestFirst_);
    column->addWidget(newestFirst_);
    auto *description =
        new VexoTextInput({.controller = &description_,
                           .semanticLabel = u"Описание кампании"_s,
                           .keyboardType = VexoKeyboardType::multiline,
                           .minLines = 3,
                           .maxLines = 3,
                           .onChanged = [this](const QString &value) { updateDraft({.description = value}); },
                           .height = editorStyle().descriptionHeight,
                           .key = descriptionKey});
    formControls_.append(description);
    column->addWidget(labeledField(u"Описание"_s, description));
}

QString ClientSupervisorOutboundCampaignEditorPage::campaignTitle() const {
    const auto &settings = controller_->state().settings;
    const QString title = settings ? settings->title().trimmed() : QString();
    if (!title.isEmpty()) return title;
    if (props_.outboundId) return *props_.outboundId;
    return u"Новая кампания"_s;
}

std::optional<QString> ClientSupervisorOutboundCampaignEditorPage::infoTitle() const {
    const State &state = controller_->state();
    const bool present = state.validationMessage || state.failure || !fieldErrors_.isEmpty() ||
                         state.partialSuccess || state.directoryRefreshPending || state.archiveRefreshPending;
    if (!present) return std::nullopt;
    if (state.archiveRefreshPending) return u"Кампания архивирована, справочник не обновлён"_s;
    if (state.partialSuccess && state.directoryRefreshPending)
        return u"Настройки сохранены, расписание и справочник не обновлены"_s;
    if (state.partialSuccess) return u"Настройки сохранены, расписание не сохранено"_s;
    if (state.directoryRefreshPending) return u"Данные сохранены, справочник не обновлён"_s;
    if (fieldErrors_.isEmpty()) return state.validationMessage.value_or(u"Не удалось выполнить операцию"_s);
    return fieldErrors_.first().second;
}

void ClientSupervisorOutboundCampaignEditorPage::render(const State &state) {
    if (state.settings) applySettingsToFields(*state.settings);
    const bool inert = busy(state);

    titleView_->setTitle(campaignTitle());
    header_->setProps(
        {.title = titleView_,
         .tabs = {{u"Настройки"_s, settingsTabKey}, {u"Расписание"_s, scheduleTabKey}},
         .selectedIndex = state.selectedTab,
         .onTabSelected = inert ? std::function<void(int)>()
                                : std::function<void(int)>([this](int index) { controller_->setTab(index); }),
         .busy = state.loadingSettings || state.loadingSchedule || state.saving || state.archiving,
         .key = headerKey});

    if (const auto title = infoTitle()) {
        const bool warning =
            state.partialSuccess || state.directoryRefreshPending || state.archiveRefreshPending;
        info_->setProps(
            {.title = *title,
             .content = state.failure && !state.validationMessage ? state.failure->message() : QString(),
             .severity = warning ? VexoInfoBarSeverity::warning : VexoInfoBarSeverity::error,
             .key = infoKey});
        info_->parentWidget()->show();
    } else {
        info_->parentWidget()->hide();
    }

    if (!state.settings) {
        if (state.loadingSettings) {
            showBody(Body::ring);
        } else {
            VexoButton::Props retry = retryButton_->props();
            retry.onPressed = state.loadingSettings
                                  ? std::function<void()>()
                                  : std::function<void()>([this] { controller_->loadSettings().ignore(); });
            retryButton_->setProps(std::move(retry));
            showBody(Body::retry);
        }
    } else if (state.selectedTab == 1) {
        if (schedule_ == nullptr) {
            schedule_ = new ClientSupervisorOutboundScheduleEditor(*controller_, state, !inert);
            body_->addWidget(schedule_);
        } else {
            schedule_->setState(state, !inert);
        }
        showBody(Body::schedule);
    } else {
        for (QWidget *control : formControls_) control->setEnabled(!inert);
        QList<VexoComboBox::Item> items;
        const QString queueId = state.settings->queueId();
        const bool known = std::any_of(state.queues.begin(), state.queues.end(),
                                       [&](const DirectoryQueue &queue) { return queue.id == queueId; });
        if (!queueId.isEmpty() && !known) items.append({queueId, queueId + u" (недоступен)"_s});
        for (const DirectoryQueue &queue : state.queues) items.append({queue.id, queue.title});
        if (queue_->props().items != items || queue_->props().selected != queueId) {
            VexoComboBox::Props props = queue_->props();
            props.items = std::move(items);
            props.selected = queueId;
            queue_->setProps(std::move(props));
        }
        newestFirst_->setState(state.settings->newestFirst() ? Qt::Checked : Qt::Unchecked);
        showBody(Body::settings);
    }
    if (schedule_ != nullptr && shownBody_ != Body::schedule) schedule_->setState(state, !inert);
    renderActions(state);
}

void ClientSupervisorOutboundCampaignEditorPage::renderActions(const State &state) {
    const auto &style = editorStyle();
    const auto ring = [&style] { return new VexoProgressRing({.size = style.buttonRingSize, .stroke = 2}); };
    if (archive_ != nullptr) {
        const bool refresh = state.archiveRefreshPending;
        const bool enabled = !state.saving && !state.archiving;
        const bool showsRing = archive_->props().content != nullptr;
        if (showsRing != state.archiving ||
            archive_->props().variant !=
                (refresh ? VexoButtonVariant::secondary : VexoButtonVariant::danger) ||
            archive_->isEnabled() != enabled) {
            archive_->setProps({.text = refresh ? u"Обновить справочник"_s : u"Архивировать"_s,
                                .content = state.archiving ? ring() : nullptr,
                                .onPressed = !enabled ? std::function<void()>()
                                             : refresh
                                                 ? std::function<void()>([this] { retryArchiveRefresh(); })
                                                 : std::function<void()>([this] { confirmArchive(); }),
                                .variant = refresh ? VexoButtonVariant::secondary : VexoButtonVariant::danger,
                                .key = archiveKey});
        }
    }
    const bool cancelEnabled = !state.saving && !state.archiving;
    if (cancel_->isEnabled() != cancelEnabled) {
        VexoButton::Props cancel = cancel_->props();
        cancel.onPressed =
            cancelEnabled ? std::function<void()>([this] { requestClose(); }) : std::function<void()>();
        cancel_->setProps(std::move(cancel));
    }
    const bool saveEnabled = unsaved(state) && !busy(state) && fieldErrors_.isEmpty();
    if (save_->isEnabled() != saveEnabled || (save_->props().content != nullptr) != state.saving) {
        save_->setProps(
            {.text = u"Сохранить"_s,
             .content = state.saving ? ring() : nullptr,
             .onPressed = saveEnabled ? std::function<void()>([this] { save(); }) : std::function<void()>(),
             .key = saveKey});
    }
}

void ClientSupervisorOutboundCampaignEditorPage::showBody(Body body) {
    shownBody_ = body;
    switch (body) {
        case Body::ring:
            body_->setCurrentWidget(ring_);
            break;
        case Body::retry:
            body_->setCurrentWidget(retry_);
            break;
        case Body::settings:
            body_->setCurrentWidget(form_);
            break;
        case Body::schedule:
            body_->setCurrentWidget(schedule_);
            break;
        case Body::none:
            break;
    }
}

void ClientSupervisorOutboundCampaignEditorPage::applySettingsToFields(const Draft &settings) {
    if (fieldsApplied_) return;
    fieldsApplied_ = true;
    title_.setText(settings.title());
    coefficient_.setText(formatCoefficient(settings.concurrentCoefficient()));
    lines_.setText(QString::number(settings.maxConcurrent()));
    attempts_.setText(QString::number(settings.maxAttempts()));
    delay_.setText(settings.retryDelay()
                       ? QString::number(
                             std::chrono::duration_cast<std::chrono::seconds>(*settings.retryDelay()).count())
                       : QString());
    minimumTalk_.setText(QString::number(
        std::chrono::duration_cast<std::chrono::seconds>(settings.minimumTalkDuration()).count()));
    gateway_.setText(settings.gateway());
    description_.setText(settings.description());
}

void ClientSupervisorOutboundCampaignEditorPage::updateDraft(
    ClientSupervisorOutboundSettingsDraftChanges changes) {
    const auto &settings = controller_->state().settings;
    if (!settings) return;
    controller_->updateSettings(settings->copyWith(std::move(changes)));
}

void ClientSupervisorOutboundCampaignEditorPage::handleIntegerChanged(
    const QString &key, const QString &label, const QString &text, const std::function<void(int)> &forward) {
    bool ok = false;
    const int value = text.isEmpty() ? 0 : text.toInt(&ok);
    std::optional<QString> error;
    if (!ok) {
        if (!text.trimmed().isEmpty()) {
            error = u"Поле «"_s + label + u"»: введите допустимое целое число."_s;
        } else if (key == u"minimumTalk"_s) {
            error = u"Укажите минимальную продолжительность звонка в секундах (0 или больше)."_s;
        } else {
            error = u"Заполните поле «"_s + label + u"»."_s;
        }
    }
    setFieldError(key, error);
    if (ok && forward) forward(value);
}

void ClientSupervisorOutboundCampaignEditorPage::handleCoefficientChanged(const QString &text) {
    QString normalized = text;
    normalized.replace(u',', u'.');
    bool ok = false;
    const double value = normalized.trimmed().toDouble(&ok);
    const bool finite = ok && std::isfinite(value);
    std::optional<QString> error;
    if (!finite)
        error = text.trimmed().isEmpty() ? u"Укажите коэффициент дозвона."_s
                                         : u"Коэффициент дозвона должен быть конечным числом."_s;
    setFieldError(u"coefficient"_s, error);
    if (finite) updateDraft({.concurrentCoefficient = value});
}

void ClientSupervisorOutboundCampaignEditorPage::setFieldError(const QString &key,
                                                               std::optional<QString> message) {
    const auto found = std::find_if(fieldErrors_.begin(), fieldErrors_.end(),
                                    [&](const QPair<QString, QString> &entry) { return entry.first == key; });
    if (found == fieldErrors_.end() && !message) return;
    if (found != fieldErrors_.end() && message && found->second == *message) return;
    if (!message) {
        fieldErrors_.erase(found);
    } else if (found != fieldErrors_.end()) {
        found->second = *message;
    } else {
        fieldErrors_.append({key, *message});
    }
    render(controller_->state());
}

VexoContentDialog *ClientSupervisorOutboundCampaignEditorPage::dialog() const {
    // An answered question hides at once and goes later.
    return dialog_ && dialog_->isVisible() ? dialog_.data() : nullptr;
}

bool ClientSupervisorOutboundCampaignEditorPage::shown() const {
    return isVisible();
}

VexoContentDialog *ClientSupervisorOutboundCampaignEditorPage::ask(const QString &key, const QString &title,
                                                                   const QString &text,
                                                                   const QString &cancelText,
                                                                   const QString &confirmText,
                                                                   const QString &confirmKey, bool danger) {
    auto *content = new ClientSupervisorTextBlock(
        {.text = text, .size = editorStyle().dialogTextSize, .maxLines = 6, .key = key + u"-text"_s});
    content->setMinimumHeight(QFontMetrics(content->textFont()).lineSpacing() * (text.size() > 60 ? 4 : 1));
    auto *dialog = new VexoContentDialog({.title = title,
                                          .content = content,
                                          .cancelText = cancelText,
                                          .confirmText = confirmText,
                                          .key = key},
                                         this);
    dialog->setMaximumWidth(editorStyle().dialogMaxWidth);
    dialog->setMinimumWidth(std::min(dialog->minimumWidth(), editorStyle().dialogMaxWidth));
    dialog->confirmButton()->setObjectName(confirmKey);
    if (danger) {
        VexoButton::Props props = dialog->confirmButton()->props();
        props.variant = VexoButtonVariant::danger;
        props.key = confirmKey;
        dialog->confirmButton()->setProps(std::move(props));
    }
    dialog_ = dialog;
    dialog->open();
    return dialog;
}

void ClientSupervisorOutboundCampaignEditorPage::requestClose() {
    if (dialog() != nullptr) return;
    if (!unsaved(controller_->state())) {
        if (auto onClose = props_.onClose) onClose();
        return;
    }
    ask(discardDialogKey, u"Закрыть редактор?"_s, u"Несохранённые изменения будут потеряны."_s, u"Остаться"_s,
        u"Закрыть"_s, discardConfirmKey, false)
        ->answer()
        .then([this, alive = alive_.token()](bool confirmed) {
            if (!alive || !confirmed || !shown()) return;
            if (auto onClose = props_.onClose) onClose();
        })
        .ignore();
}

void ClientSupervisorOutboundCampaignEditorPage::save() {
    controller_->save()
        .then([this, alive = alive_.token()](bool stored) {
            if (!alive || !stored || !shown()) return;
            if (auto onSaved = props_.onSaved) onSaved(controller_->outboundId());
        })
        .ignore();
}

void ClientSupervisorOutboundCampaignEditorPage::confirmArchive() {
    if (dialog() != nullptr) return;
    ask(archiveDialogKey, u"Архивировать кампанию?"_s,
        u"Кампания «"_s + campaignTitle() +
            u"» и связанная очередь будут архивированы. С начала следующего дня её абоненты будут удалены. "
            u"Отменить это действие нельзя."_s,
        u"Отмена"_s, u"Архивировать"_s, archiveConfirmKey, true)
        ->answer()
        .then([this, alive = alive_.token()](bool confirmed) {
            if (!alive || !confirmed || !shown()) return;
            controller_->archive()
                .then([this, alive = alive_.token()](bool archived) {
                    if (!alive || !archived || !shown()) return;
                    if (auto onArchived = props_.onArchived) onArchived();
                })
                .ignore();
        })
        .ignore();
}

void ClientSupervisorOutboundCampaignEditorPage::retryArchiveRefresh() {
    controller_->archive()
        .then([this, alive = alive_.token()](bool archived) {
            if (!alive || !archived || !shown()) return;
            if (auto onArchived = props_.onArchived) onArchived();
        })
        .ignore();
}

}  // namespace vexo
