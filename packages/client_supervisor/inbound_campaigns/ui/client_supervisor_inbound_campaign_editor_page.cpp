#include "client_supervisor/inbound_campaigns/ui/client_supervisor_inbound_campaign_editor_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "client_supervisor/ui/client_supervisor_text_block.h"
#include "platform/text/text.h"
#include "vexo_ui/controls/vexo_auto_suggest_box.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/controls/vexo_full_page_editor_header.h"
#include "vexo_ui/controls/vexo_info_bar.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_text_input.h"

namespace vexo {

using namespace Qt::Literals::StringLiterals;

namespace {

using State = ClientSupervisorInboundCampaignEditorState;
using Suggestion = ClientSupervisorInboundQueueSuggestion;

const QString titlePrefix = u"Кампания:  "_s;
const QString unavailableSuffix = u" (недоступен)"_s;

bool listsQueue(const QList<DirectoryQueue> &queues, const QString &queueId) {
    const QString key = text::trim(queueId).toLower();
    return std::any_of(queues.begin(), queues.end(),
                       [&](const DirectoryQueue &queue) { return queue.id.toLower() == key; });
}

// The text the box shows for a queue id: the queue's title, the id marked unavailable, or nothing.
QString queueText(const State &state, const QString &queueId) {
    if (text::trim(queueId).isEmpty()) return {};
    const QString key = text::trim(queueId).toLower();
    for (const DirectoryQueue &queue : state.queues)
        if (queue.id.toLower() == key) return queue.title;
    return queueId + unavailableSuffix;
}

}  // namespace

QList<Suggestion> ClientSupervisorInboundCampaignEditorPage::queueSuggestions(const State &state,
                                                                              const QString &typed) {
    QList<Suggestion> items;
    const QString queueId = state.settings ? state.settings->queueId() : QString();
    if (!text::trim(queueId).isEmpty() && !listsQueue(state.queues, queueId))
        items.append({queueId, queueId + unavailableSuffix, queueId + unavailableSuffix});
    for (const DirectoryQueue &queue : state.queues) {
        const QString extension = text::trim(queue.extension.value_or(QString()));
        items.append(
            {queue.id, queue.title, extension.isEmpty() ? queue.title : queue.title + u" · "_s + extension});
    }
    const QString needle = text::trim(typed).toLower();
    if (needle.isEmpty()) return items;
    QList<Suggestion> matching;
    for (const Suggestion &item : items)
        if (item.text.toLower().contains(needle)) matching.append(item);
    return matching;
}

ClientSupervisorInboundCampaignEditorPage::ClientSupervisorInboundCampaignEditorPage(Props props,
                                                                                     QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(backgroundKey);
    controller_ = std::make_unique<ClientSupervisorInboundCampaignEditorController>(
        props_.campaignId, props_.dependencies,
        [onFailure = props_.onFailure](const VexoClientFailure &failure) {
            if (onFailure) onFailure(failure);
        });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(style_.insets);
    column->setSpacing(style_.sectionGap);

    auto *title = new QWidget;
    title->setObjectName(titleKey);
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    titleRow->addWidget(new ClientSupervisorTextBlock(
        {.text = titlePrefix, .size = style_.titleSize, .weight = QFont::Light}));
    titleName_ = new ClientSupervisorTextBlock({.size = style_.titleSize, .weight = QFont::DemiBold});
    // As wide as the title, less when the row is short: the text then ends in an ellipsis.
    titleName_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    titleRow->addWidget(titleName_, 1);
    header_ = new VexoFullPageEditorHeader({.title = title,
                                            .tabs = {{u"Настройки"_s, tabKey}},
                                            .selectedIndex = 0,
                                            // The one tab is the one shown: choosing it changes nothing.
                                            .onTabSelected = [](int) {},
                                            .key = headerKey},
                                           this);
    column->addWidget(header_);

    info_ = new VexoInfoBar({.key = infoKey}, this);
    info_->hide();
    column->addWidget(info_);

    area_ = new QWidget(this);
    auto *areaLayout = new QVBoxLayout(area_);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(area_, 1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(style_.footerGap);
    footer->addStretch(1);
    cancel_ = new VexoButton({.text = u"Отмена"_s, .variant = VexoButtonVariant::secondary, .key = cancelKey},
                             this);
    footer->addWidget(cancel_);
    save_ = new VexoButton({.text = u"Сохранить"_s, .key = saveKey}, this);
    footer->addWidget(save_);
    column->addLayout(footer);

    controller_->states().listen(lifetime_, [this](const State &) { render(); });
    render();
    controller_->start().ignore();
}

ClientSupervisorInboundCampaignEditorPage::~ClientSupervisorInboundCampaignEditorPage() {
    lifetime_.end();
    // The inputs hold the text controllers: they go first.
    delete areaContent_;
    areaContent_ = nullptr;
    controller_->dispose();
}

QString ClientSupervisorInboundCampaignEditorPage::titleText() const {
    return titlePrefix + titleName_->props().text;
}

void ClientSupervisorInboundCampaignEditorPage::render() {
    const State &state = controller_->state();
    const QString trimmed = state.settings ? text::trim(state.settings->title()) : QString();
    ClientSupervisorTextBlock::Props name = titleName_->props();
    name.text = trimmed.isEmpty() ? controller_->inboundId() : trimmed;
    titleName_->setProps(std::move(name));

    const bool busy = state.loading || state.saving;
    if (header_->props().busy != busy) {
        VexoFullPageEditorHeader::Props header = header_->props();
        header.busy = busy;
        header_->setProps(std::move(header));
    }

    if (state.validationMessage || state.failure || state.directoryRefreshPending) {
        VexoInfoBar::Props bar{.key = infoKey};
        if (state.directoryRefreshPending) {
            bar.title = u"Настройки сохранены, справочник не обновлён"_s;
            bar.severity = VexoInfoBarSeverity::warning;
        } else {
            bar.title = state.validationMessage.value_or(u"Не удалось выполнить операцию"_s);
            bar.severity = VexoInfoBarSeverity::error;
        }
        if (state.failure) bar.content = state.failure->message();
        info_->setProps(std::move(bar));
        info_->show();
    } else {
        info_->hide();
    }

    renderArea(state);

    cancel_->setProps({.text = u"Отмена"_s,
                       .onPressed = state.saving ? std::function<void()>() : [this] { requestClose(); },
                       .variant = VexoButtonVariant::secondary,
                       .key = cancelKey});
    VexoButton::Props save = save_->props();
    save.onPressed = state.canSave() ? std::function<void()>([this] { this->save().ignore(); }) : nullptr;
    if (state.saving && save.leading == nullptr)
        save.leading = new VexoProgressRing({.size = style_.buttonRingSize, .color = std::nullopt});
    else if (!state.saving)
        save.leading = nullptr;
    save_->setProps(std::move(save));
}

void ClientSupervisorInboundCampaignEditorPage::renderArea(const State &state) {
    const auto show = [this](QWidget *content, Area kind) {
        if (areaContent_ != nullptr) {
            areaContent_->hide();
            areaContent_->deleteLater();
        }
        areaContent_ = content;
        shownArea_ = kind;
        content->setParent(area_);
        area_->layout()->addWidget(content);
        content->show();
    };
    if (!state.settings) {
        if (state.loading) {
            if (shownArea_ == Area::ring) return;
            auto *holder = new QWidget;
            auto *layout = new QVBoxLayout(holder);
            layout->addWidget(new VexoProgressRing({.size = style_.ringSize, .key = ringKey}), 0,
                              Qt::AlignCenter);
            show(holder, Area::ring);
            return;
        }
        if (shownArea_ != Area::retry) {
            auto *holder = new QWidget;
            auto *layout = new QVBoxLayout(holder);
            retry_ = new VexoButton({.text = u"Повторить загрузку"_s,
                                     .onPressed = [this] { controller_->load().ignore(); },
                                     .variant = VexoButtonVariant::secondary,
                                     .key = retryKey});
            layout->addWidget(retry_, 0, Qt::AlignCenter);
            show(holder, Area::retry);
        }
        return;
    }
    if (shownArea_ != Area::form) {
        retry_ = nullptr;
        show(buildForm(), Area::form);
    }
    if (!filled_) fillForm(state);
    renderForm(state);
}

QWidget *ClientSupervisorInboundCampaignEditorPage::buildForm() {
    auto *scroll = new QScrollArea;
    scroll->setObjectName(formKey);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setObjectName(contentKey);
    content->setAutoFillBackground(false);
    auto *outer = new QHBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *fields = new QWidget;
    fields->setFixedWidth(style_.formWidth);
    auto *fieldColumn = new QVBoxLayout(fields);
    fieldColumn->setContentsMargins(0, 0, 0, 0);
    fieldColumn->setSpacing(style_.fieldGap);
    const auto labeled = [&](const QString &label, QWidget *field) {
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(style_.labelGap);
        layout->addWidget(new ClientSupervisorTextBlock(
            {.text = label, .size = style_.labelSize, .color = &VexoColorScheme::textSecondary}));
        layout->addWidget(field);
        fieldColumn->addWidget(holder);
    };
    titleInput_ = new VexoTextInput({.controller = &title_,
                                     .semanticLabel = u"Название входящей кампании"_s,
                                     .onChanged = [this](const QString &text) { edit({.title = text}); },
                                     .key = titleFieldKey});
    labeled(u"Название"_s, titleInput_);
    slugInput_ = new VexoTextInput({.controller = &slug_,
                                    .semanticLabel = u"Идентификатор для dial-plan"_s,
                                    .onChanged = [this](const QString &text) { edit({.slug = text}); },
                                    .key = slugFieldKey});
    labeled(u"Идентификатор для dial-plan"_s, slugInput_);
    queueBox_ = new VexoAutoSuggestBox({.controller = &queue_,
                                        .placeholder = u"Найдите групповой номер"_s,
                                        .semanticLabel = u"Групповой номер"_s,
                                        .emptyText = u"Групповой номер не найден"_s,
                                        .key = queueFieldKey});
    labeled(u"Групповой номер"_s, queueBox_);
    descriptionInput_ =
        new VexoTextInput({.controller = &description_,
                           .semanticLabel = u"Описание входящей кампании"_s,
                           .keyboardType = VexoKeyboardType::multiline,
                           .minLines = style_.descriptionLines,
                           .maxLines = style_.descriptionLines,
                           .onChanged = [this](const QString &text) { edit({.description = text}); },
                           .key = descriptionFieldKey});
    labeled(u"Описание"_s, descriptionInput_);
    fieldColumn->addStretch(1);
    outer->addWidget(fields, 0, Qt::AlignTop | Qt::AlignLeft);
    outer->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

void ClientSupervisorInboundCampaignEditorPage::fillForm(const State &state) {
    filled_ = true;
    const ClientSupervisorInboundSettingsDraft &draft = *state.settings;
    title_.setText(draft.title());
    slug_.setText(draft.slug());
    description_.setText(draft.description());
    queue_.setText(queueText(state, draft.queueId()));
    queueFilter_.clear();
}

void ClientSupervisorInboundCampaignEditorPage::renderForm(const State &state) {
    const bool enabled = !state.saving && !state.directoryRefreshPending;
    for (VexoTextInput *input : {titleInput_, slugInput_, descriptionInput_}) {
        if (input->props().enabled == enabled) continue;
        VexoTextInput::Props props = input->props();
        props.enabled = enabled;
        input->setProps(std::move(props));
    }
    renderQueueBox(state);
}

void ClientSupervisorInboundCampaignEditorPage::renderQueueBox(const State &state) {
    const bool enabled = !state.saving && !state.directoryRefreshPending;
    const auto next = queueSuggestions(state, queueFilter_);
    if (next == suggestions_ && queueBox_->props().enabled == enabled && queueBox_->props().itemBuilder)
        return;
    suggestions_ = next;
    VexoAutoSuggestBox::Props props = queueBox_->props();
    props.enabled = enabled;
    props.itemCount = int(suggestions_.size());
    props.itemBuilder = [this](int index) -> QWidget * {
        auto *row = new ClientSupervisorTextBlock(
            {.text = suggestions_[index].display, .size = style_.suggestionTextSize, .maxLines = 2});
        row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return row;
    };
    props.onChosen = [this](int index) { chooseQueue(index); };
    props.onTextChanged = [this](const QString &text) {
        // Typing chooses nothing: the group number stays empty until an item is chosen.
        queueFilter_ = text;
        edit({.queueId = QString()});
        renderQueueBox(controller_->state());
    };
    queueBox_->setProps(std::move(props));
}

void ClientSupervisorInboundCampaignEditorPage::edit(ClientSupervisorInboundSettingsDraftChanges changes) {
    const auto &settings = controller_->state().settings;
    if (!settings) return;
    controller_->updateDraft(settings->copyWith(std::move(changes)));
}

void ClientSupervisorInboundCampaignEditorPage::chooseQueue(int index) {
    if (index < 0 || index >= suggestions_.size()) return;
    const Suggestion chosen = suggestions_[index];
    queueFilter_.clear();
    queue_.setText(chosen.text);
    edit({.queueId = chosen.queueId});
    renderQueueBox(controller_->state());
}

void ClientSupervisorInboundCampaignEditorPage::requestClose() {
    askToClose().ignore();
}

async::Future<void> ClientSupervisorInboundCampaignEditorPage::save() {
    const auto alive = alive_.token();
    auto saving = controller_->save();
    const bool saved = co_await saving;
    if (!alive || !saved) co_return;
    if (props_.onSaved) props_.onSaved(controller_->inboundId());
}

async::Future<void> ClientSupervisorInboundCampaignEditorPage::askToClose() {
    const State &state = controller_->state();
    if (state.dirty || state.directoryRefreshPending) {
        if (asking_) co_return;
        const auto alive = alive_.token();
        asking_ = true;
        auto *text = new QLabel(u"Несохранённые изменения будут потеряны."_s);
        text->setWordWrap(true);
        auto *dialog = new VexoContentDialog({.title = u"Закрыть редактор?"_s,
                                              .content = text,
                                              .cancelText = u"Остаться"_s,
                                              .confirmText = u"Закрыть"_s,
                                              .key = discardKey},
                                             this);
        dialog->setMaximumWidth(style_.dialogMaxWidth);
        auto answer = dialog->answer();
        dialog->open();
        const bool confirmed = co_await answer;
        if (!alive) co_return;
        asking_ = false;
        if (!confirmed) co_return;
    }
    if (props_.onBack) props_.onBack();
}

}  // namespace vexo
