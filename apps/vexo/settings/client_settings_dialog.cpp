#include "apps/vexo/settings/client_settings_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <array>

#include "apps/vexo/settings/client_microphone_test_panel.h"
#include "client_application/auth/client_password_change_controller.h"
#include "client_application/settings_storage/stored_client_settings_repository.h"
#include "client_application/views/client_settings_dialog_rows.h"
#include "vexo_calling_integration/vexo_calling_audio_signal_preview_adapter.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_radio_button.h"
#include "vexo_ui/controls/vexo_toggle_switch.h"
#include "vexo_ui/filters/vexo_check_box.h"
#include "vexo_ui/foundation/vexo_overlay_layer.h"

namespace vexo {

using namespace Qt::StringLiterals;

namespace {

struct SoundSlot {
    const char16_t *label;
    VexoCallingAudioSignalKind kind;
};
const std::array<SoundSlot, 5> soundSlots{{
    {u"Входящий вызов", VexoCallingAudioSignalKind::incomingCall},
    {u"Начало разговора", VexoCallingAudioSignalKind::conversationStarted},
    {u"Успешное завершение", VexoCallingAudioSignalKind::successfulCallEnded},
    {u"Неуспешное завершение", VexoCallingAudioSignalKind::unsuccessfulCallEnded},
    {u"SOS или сообщение чата", VexoCallingAudioSignalKind::userMessageReceived},
}};

VexoCallingAudioSignalsConfiguration withVolume(const VexoCallingAudioSignalsConfiguration &sounds,
                                                VexoCallingAudioSignalKind kind, double volume) {
    using Kind = VexoCallingAudioSignalKind;
    switch (kind) {
        case Kind::incomingCall:
            return sounds.copyWith({.incomingCallVolume = volume});
        case Kind::conversationStarted:
            return sounds.copyWith({.conversationStartedVolume = volume});
        case Kind::successfulCallEnded:
            return sounds.copyWith({.successfulCallEndedVolume = volume});
        case Kind::unsuccessfulCallEnded:
            return sounds.copyWith({.unsuccessfulCallEndedVolume = volume});
        case Kind::userMessageReceived:
            return sounds.copyWith({.userMessageReceivedVolume = volume});
    }
    return sounds;
}

QString sectionLabel(ClientSettingsDialog::Section section) {
    using Section = ClientSettingsDialog::Section;
    switch (section) {
        case Section::sound:
            return u"Звук"_s;
        case Section::appearance:
            return u"Оформление"_s;
        case Section::password:
            return u"Смена пароля"_s;
        case Section::network:
            return u"Сеть"_s;
    }
    return {};
}

QLabel *textLabel(const QString &text, QWidget *parent, const char *role) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setProperty("vexoRole", QString::fromLatin1(role));
    return label;
}

QWidget *column(QWidget *parent, QVBoxLayout **layout) {
    auto *page = new QWidget(parent);
    *layout = new QVBoxLayout(page);
    (*layout)->setContentsMargins(0, 8, 20, 0);
    (*layout)->setSpacing(12);
    return page;
}

}  // namespace

ClientSettingsDialog::ClientSettingsDialog(ClientSettingsDialogOptions options)
    : QWidget(&VexoOverlayLayer::of(options.parent)), options_(std::move(options)) {
    setObjectName(QString::fromLatin1(key));
    closed_ = completer_.future();
    setFocusPolicy(Qt::StrongFocus);
    // The barrier: a press beside the frame reaches nothing below and closes nothing.
    setAttribute(Qt::WA_NoMousePropagation);
    if (options_.passwordChangeGateway) {
        passwordController_ =
            std::make_unique<ClientPasswordChangeController>(*options_.passwordChangeGateway);
        passwordStates_ = passwordController_->states().listen(alive_.guard([this](const auto &) {
            if (section_ == Section::password) showSection();
        }));
    }
    if (options_.settingsRepository) draft_ = options_.settingsRepository->settings().value();
    if (options_.dismissed)
        options_.dismissed->whenCancelled().then(alive_.guard([this] { close(); })).ignore();
    const ClientConfigurationSource &source = draft_.network().source;
    localSourceSelected_ = source.local() != nullptr;
    if (source.remote()) remoteUrl_ = source.remote()->url().toString();
    if (source.local()) localPath_ = source.local()->path();

    frame_ = new QWidget(this);
    frame_->setObjectName(u"client-settings-frame"_s);
    frame_->setMaximumSize(style_.maximumWidth, style_.maximumHeight);
    auto *outer = new QVBoxLayout(frame_);
    outer->setContentsMargins(style_.padding, style_.padding, style_.padding, style_.padding);
    outer->setSpacing(style_.spacing);
    title_ = new QLabel(u"Настройки"_s, frame_);
    outer->addWidget(title_);
    auto *body = new QWidget(frame_);
    body->setFixedSize(style_.bodyWidth, style_.bodyHeight);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(style_.spacing);
    strip_ = new QWidget(body);
    strip_->setObjectName(u"client-settings-tabs"_s);
    strip_->setFixedHeight(style_.tabStripHeight);
    auto *stripLayout = new QHBoxLayout(strip_);
    stripLayout->setContentsMargins(0, 0, 0, 1);
    stripLayout->setSpacing(0);
    bodyLayout->addWidget(strip_);
    contentHolder_ = new QVBoxLayout;
    contentHolder_->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addLayout(contentHolder_, 1);
    outer->addWidget(body);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new VexoButton({.text = u"Отмена"_s}, frame_);
    save_ = new VexoButton({.text = u"Сохранить"_s}, frame_);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    outer->addLayout(buttons);

    applyTheme();
    rebuildTabs();
    rebuildButtons();
    showSection();
    auto &layer = VexoOverlayLayer::of(options_.parent);
    setGeometry(layer.rect());
    VexoOverlayLayer::setCoversPage(this);
    show();
    layer.bringToFront();
    setFocus();
}

ClientSettingsDialog::~ClientSettingsDialog() {
    for (const QPointer<QWidget> &old : retired_) delete old.data();
    passwordStates_.cancel().ignore();
    if (!completer_.isCompleted()) completer_.complete();
}

std::vector<ClientSettingsDialog::Section> ClientSettingsDialog::sections() const {
    std::vector<Section> offered{Section::sound, Section::appearance};
    if (passwordController_) offered.push_back(Section::password);
    offered.push_back(Section::network);
    return offered;
}

void ClientSettingsDialog::selectSection(Section section) {
    if (saving_ || closing_) return;
    section_ = section;
    rebuildTabs();
    showSection();
}

void ClientSettingsDialog::rebuildTabs() {
    const auto offered = sections();
    if (std::find(offered.begin(), offered.end(), section_) == offered.end()) section_ = offered.front();
    if (tabs_.empty()) {
        auto *row = static_cast<QHBoxLayout *>(strip_->layout());
        for (const Section section : offered) {
            auto *tab = new SettingsSectionButton({.label = sectionLabel(section)}, strip_);
            row->addWidget(tab);
            tabs_.push_back(tab);
        }
        row->addStretch(1);
    }
    for (std::size_t i = 0; i < offered.size(); ++i) {
        const Section section = offered[i];
        tabs_[i]->setProps(
            {.label = sectionLabel(section),
             .selected = section == section_,
             .onPressed = saving_ ? std::function<void()>()
                                  : std::function<void()>([this, section] { selectSection(section); })});
    }
}

void ClientSettingsDialog::rebuildButtons() {
    cancel_->setProps(
        {.text = u"Отмена"_s,
         .onPressed = saving_ ? std::function<void()>() : std::function<void()>([this] { cancel(); }),
         .variant = VexoButtonVariant::secondary,
         .key = QString::fromLatin1(cancelKey)});
    save_->setProps(
        {.text = saving_ ? u"Сохранение..."_s : u"Сохранить"_s,
         .onPressed = saving_ ? std::function<void()>() : std::function<void()>([this] { save().ignore(); }),
         .variant = VexoButtonVariant::primary,
         .key = QString::fromLatin1(saveKey)});
}

void ClientSettingsDialog::retireContent() {
    QWidget *old = content_.data();
    content_.clear();
    if (old == nullptr) return;
    // The microphone panel goes now, so that its sample is discarded as the tab goes.
    for (auto *panel : old->findChildren<ClientMicrophoneTestPanel *>()) delete panel;
    // The rest only later: the click that rebuilds the tab may come from a control inside it.
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
    retired_.emplace_back(old);
}

void ClientSettingsDialog::showSection() {
    retireContent();
    QWidget *page = nullptr;
    switch (section_) {
        case Section::sound:
            page = buildSound();
            break;
        case Section::appearance:
            page = buildAppearance();
            break;
        case Section::password:
            page = buildPassword();
            break;
        case Section::network:
            page = buildNetwork();
            break;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"client-settings-content"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frame's surface shows through: the tab is part of the dialog, not a well in it.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(page);
    page->setAutoFillBackground(false);
    contentHolder_->addWidget(scroll);
    content_ = scroll;
    scroll->show();
    applyTheme();
}

void ClientSettingsDialog::styleBox(QLineEdit *box) const {
    box->setMinimumHeight(style_.boxHeight);
    box->setTextMargins(style_.boxTextMargin, 0, style_.boxTextMargin, 0);
}

QWidget *ClientSettingsDialog::buildSound() {
    QVBoxLayout *layout = nullptr;
    QWidget *page = column(nullptr, &layout);
    page->setObjectName(u"client-settings-sound"_s);
    layout->addWidget(textLabel(u"Сигналы вызова"_s, page, "heading"));
    for (std::size_t i = 0; i < soundSlots.size(); ++i) {
        const SoundSlot slot = soundSlots[i];
        auto *row = new AudioSignalSetting({}, page);
        row->setObjectName(u"client-settings-audio-"_s + QString::number(i));
        const auto configure = [this, row, slot] {
            row->setProps({.label = QString::fromUtf16(slot.label),
                           .volume = draft_.audioSignals().volume(slot.kind),
                           .onChanged = {},
                           .onPreview = {}});
        };
        configure();
        AudioSignalSetting::Props props = row->props();
        props.onChanged = [this, row, slot](double volume) {
            draft_ = draft_.copyWith({.audioSignals = withVolume(draft_.audioSignals(), slot.kind, volume)});
            AudioSignalSetting::Props next = row->props();
            next.volume = volume;
            row->setProps(std::move(next));
        };
        props.onPreview = [this, slot] {
            if (!options_.audioSignalPreview) return;
            previewAudioSignal(*options_.audioSignalPreview, slot.kind, draft_.audioSignals(),
                               options_.onFailure)
                .ignore();
        };
        row->setProps(std::move(props));
        layout->addWidget(row);
    }
    if (options_.microphoneTestController) {
        layout->addSpacing(style_.spacing);
        layout->addWidget(new ClientMicrophoneTestPanel(
            {.controller = options_.microphoneTestController, .onFailure = options_.onFailure}, page));
    }
    layout->addStretch(1);
    return page;
}

QWidget *ClientSettingsDialog::buildAppearance() {
    QVBoxLayout *layout = nullptr;
    QWidget *page = column(nullptr, &layout);
    page->setObjectName(u"client-settings-appearance"_s);
    layout->addWidget(textLabel(u"Оформление"_s, page, "heading"));
    layout->addWidget(
        textLabel(u"Тема применяется ко всему приложению, включая экран входа."_s, page, "note"));
    const bool isDark = draft_.appearance().theme == ClientThemePreference::dark;
    auto *themeRow = new QHBoxLayout;
    themeRow->setSpacing(style_.spacing);
    auto *themeLabel = textLabel(u"Тёмная тема"_s, page, "label");
    themeLabel->setWordWrap(false);
    themeRow->addWidget(themeLabel);
    auto *dark = new VexoToggleSwitch(
        {.checked = isDark,
         .enabled = !saving_,
         .onChanged =
             [this](bool on) {
                 draft_ =
                     draft_.copyWith({.appearance = ClientAppearanceSettings{
                                          on ? ClientThemePreference::dark : ClientThemePreference::light}});
                 if (auto *toggle = findChild<VexoToggleSwitch *>(u"client-settings-dark-theme"_s)) {
                     auto props = toggle->props();
                     props.checked = on;
                     toggle->setProps(std::move(props));
                 }
             },
         .accessibleName = u"Тёмная тема"_s,
         .key = u"client-settings-dark-theme"_s},
        page);
    themeRow->addWidget(dark);
    themeRow->addStretch(1);
    layout->addLayout(themeRow);
    layout->addStretch(1);
    return page;
}

QWidget *ClientSettingsDialog::buildPassword() {
    QVBoxLayout *layout = nullptr;
    QWidget *page = column(nullptr, &layout);
    page->setObjectName(u"client-settings-password"_s);
    layout->addWidget(textLabel(u"Смена пароля"_s, page, "heading"));
    layout->addWidget(
        textLabel(u"Не менее 8 символов. После смены пароля потребуется войти снова."_s, page, "note"));
    const bool busy = passwordController_ && passwordController_->busy();
    const std::array<std::pair<QString, QString>, 3> boxes{{
        {u"Текущий пароль"_s, u"client-password-current"_s},
        {u"Новый пароль"_s, u"client-password-new"_s},
        {u"Повторите новый пароль"_s, u"client-password-repeat"_s},
    }};
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto &[label, boxKey] = boxes[i];
        layout->addWidget(textLabel(label, page, "label"));
        auto *box = new QLineEdit(passwordTexts_[i], page);
        styleBox(box);
        box->setObjectName(boxKey);
        connect(box, &QLineEdit::textChanged, this,
                [this, i](const QString &text) { passwordTexts_[i] = text; });
        box->setEchoMode(QLineEdit::Password);
        box->setEnabled(!busy);
        layout->addWidget(box);
    }
    auto *change =
        new VexoButton({.text = busy ? u"Изменение..."_s : u"Изменить пароль"_s,
                        .onPressed = busy ? std::function<void()>()
                                          : std::function<void()>([this] { changePassword().ignore(); }),
                        .key = u"client-password-change"_s},
                       page);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(change);
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);
    if (passwordController_ && passwordController_->failure()) {
        auto *failure = textLabel(passwordController_->failure()->message(), page, "error");
        failure->setObjectName(u"client-password-failure"_s);
        layout->addWidget(failure);
    }
    layout->addStretch(1);
    return page;
}

QWidget *ClientSettingsDialog::buildNetwork() {
    QVBoxLayout *layout = nullptr;
    QWidget *page = column(nullptr, &layout);
    page->setObjectName(u"client-settings-network"_s);
    layout->addWidget(textLabel(u"Сеть"_s, page, "heading"));
    layout->addWidget(textLabel(u"Источник конфигурации"_s, page, "label"));
    auto *modes = new QHBoxLayout;
    auto *remote = new VexoRadioButton({.text = u"URL"_s,
                                        .checked = !localSourceSelected_,
                                        .enabled = !saving_,
                                        .onSelected = [this] { selectRemote(); },
                                        .key = u"client-operator-settings-source-remote"_s},
                                       page);
    auto *local = new VexoRadioButton({.text = u"Локальный файл"_s,
                                       .checked = localSourceSelected_,
                                       .enabled = !saving_,
                                       .onSelected = [this] { selectLocal(); },
                                       .key = u"client-operator-settings-source-local"_s},
                                      page);
    modes->addWidget(remote);
    modes->addWidget(local);
    modes->addStretch(1);
    layout->addLayout(modes);
    if (!localSourceSelected_) {
        layout->addWidget(textLabel(u"URL настроек"_s, page, "label"));
        auto *url = new QLineEdit(remoteUrl_, page);
        styleBox(url);
        url->setObjectName(u"client-operator-settings-url"_s);
        url->setPlaceholderText(defaultRemoteConfigurationAddress());
        connect(url, &QLineEdit::textEdited, this, [this](const QString &text) { remoteUrl_ = text; });
        url->setEnabled(!saving_);
        layout->addWidget(url);
    } else {
        layout->addWidget(textLabel(u"Локальный файл"_s, page, "label"));
        auto *row = new QHBoxLayout;
        auto *path = new QLineEdit(localPath_, page);
        styleBox(path);
        path->setObjectName(u"client-operator-settings-local-file"_s);
        path->setReadOnly(true);
        path->setPlaceholderText(u"Файл не выбран"_s);
        row->addWidget(path, 1);
        auto *pick = new VexoButton(
            {.text = picking_ ? u"Выбор..."_s : u"Выбрать"_s,
             .onPressed = picking_ || saving_ ? std::function<void()>()
                                              : std::function<void()>([this] { pickLocalSource().ignore(); }),
             .variant = VexoButtonVariant::secondary,
             .key = u"client-operator-settings-select-local-file"_s},
            page);
        row->addWidget(pick);
        layout->addLayout(row);
    }
    auto *debug = new VexoCheckBox(
        {.state = draft_.network().debugMode ? Qt::Checked : Qt::Unchecked,
         .text = u"Подробные логи в release-сборке"_s,
         .onPressed =
             [this] {
                 auto *box = findChild<VexoCheckBox *>(u"client-operator-settings-debug-mode"_s);
                 // An undetermined box counts as off.
                 const bool on = !box || box->state() != Qt::Checked;
                 draft_ = draft_.copyWith({.network = draft_.network().copyWith({.debugMode = on})});
                 if (box) box->setState(on ? Qt::Checked : Qt::Unchecked);
             },
         .key = u"client-operator-settings-debug-mode"_s},
        page);
    debug->setEnabled(!saving_);
    layout->addWidget(debug);
    layout->addWidget(textLabel(u"Файл настроек приложения"_s, page, "label"));
    auto *fileRow = new QHBoxLayout;
    const QString settingsPath =
        options_.settingsRepository ? options_.settingsRepository->path() : QString();
    auto *file = new QLineEdit(settingsPath, page);
    styleBox(file);
    file->setObjectName(u"client-settings-generated-file-path"_s);
    file->setReadOnly(true);
    file->setToolTip(settingsPath);
    fileRow->addWidget(file, 1);
    fileRow->addWidget(new VexoIconButton(
        {.glyph = VexoIcon::copy,
         .tooltip = u"Скопировать путь"_s,
         .onPressed = [settingsPath] { QGuiApplication::clipboard()->setText(settingsPath); },
         .key = u"client-settings-copy-generated-file-path"_s},
        page));
    layout->addLayout(fileRow);
    layout->addStretch(1);
    return page;
}

void ClientSettingsDialog::selectRemote() {
    localSourceSelected_ = false;
    draft_ = withRemoteSourceSelected(draft_, remoteUrl_);
    showSection();
}

void ClientSettingsDialog::selectLocal() {
    localSourceSelected_ = true;
    draft_ = withLocalSourceSelected(draft_, localPath_);
    showSection();
}

async::Future<void> ClientSettingsDialog::save() {
    if (saving_ || closing_ || !options_.settingsRepository) co_return;
    const auto alive = alive_.token();
    saving_ = true;
    rebuildTabs();
    rebuildButtons();
    lockSectionForSaving();
    auto saved = saveClientSettingsDraft(
        *options_.settingsRepository, draft_,
        {.localSelected = localSourceSelected_, .urlText = remoteUrl_, .localPathText = localPath_},
        options_.onSave, options_.onFailure);
    const std::optional<ClientSettings> result = co_await saved;
    if (!alive) co_return;
    saving_ = false;
    if (result) {
        draft_ = *result;
        close();
        co_return;
    }
    rebuildTabs();
    rebuildButtons();
    lockSectionForSaving();
}

void ClientSettingsDialog::lockSectionForSaving() {
    // The sound tab stays as it is (its sliders move while saving, and a rebuild would discard the
    // microphone sample); the password tab does not depend on saving.
    if (section_ == Section::appearance || section_ == Section::network) showSection();
}

async::Future<void> ClientSettingsDialog::pickLocalSource() {
    if (picking_ || !options_.pickLocalConfiguration) co_return;
    const auto alive = alive_.token();
    picking_ = true;
    showSection();
    std::exception_ptr error;
    std::optional<ClientLocalFileConfigurationSource> picked;
    try {
        auto chosen = options_.pickLocalConfiguration();
        picked = co_await chosen;
    } catch (...) {
        error = std::current_exception();
    }
    if (!alive) co_return;
    if (error) {
        const ClientFailure failure(u"settings.local_file_pick_failed"_s, ClientFailureSource::settings,
                                    u"Не удалось выбрать локальный файл настроек."_s,
                                    u"settings.local_file.pick"_s, ClientFailureOptions::fromError(error));
        if (options_.onFailure) options_.onFailure(failure);
    } else if (picked) {
        localSourceSelected_ = true;
        localPath_ = picked->path();
        draft_ = draft_.copyWith({.network = draft_.network().copyWith({.source = *picked})});
    }
    picking_ = false;
    if (!closing_) showSection();
}

async::Future<void> ClientSettingsDialog::changePassword() {
    if (!passwordController_) co_return;
    const auto alive = alive_.token();
    auto changing =
        passwordController_->changePassword(passwordTexts_[0], passwordTexts_[1], passwordTexts_[2]);
    const bool changed = co_await changing;
    if (!alive || closing_) co_return;
    if (changed) {
        passwordTexts_ = {};
        close();
        co_return;
    }
    if (passwordController_->failure() && options_.onFailure)
        options_.onFailure(*passwordController_->failure());
}

void ClientSettingsDialog::cancel() {
    if (saving_) return;
    close();
}

void ClientSettingsDialog::close() {
    if (closing_) return;
    closing_ = true;
    // The tab goes first, so that the microphone check discards while the dialog goes.
    retireContent();
    hide();
    completer_.complete();
    deleteLater();
}

bool ClientSettingsDialog::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

void ClientSettingsDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ClientSettingsDialog::paintEvent(QPaintEvent *) {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    QPainter painter(this);
    painter.fillRect(rect(), colors.scrim);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(frame_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(colors.surface);
    painter.drawRoundedRect(box, style_.radius, style_.radius);
    const int lineY = frame_->geometry().top() + strip_->mapTo(frame_, QPoint(0, strip_->height())).y() - 1;
    painter.setPen(QPen(colors.divider, 1));
    const QPoint stripLeft = strip_->mapTo(this, QPoint(0, 0));
    painter.drawLine(stripLeft.x(), lineY, stripLeft.x() + strip_->width(), lineY);
}

void ClientSettingsDialog::resizeEvent(QResizeEvent *) {
    const QSize size = frame_->sizeHint().boundedTo(frame_->maximumSize());
    frame_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void ClientSettingsDialog::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    const auto &type = theme.toolkitTheme().typography();
    const VexoColorScheme &colors = theme.colorScheme();
    const auto paint = [](QLabel *label, const VexoTextStyle &style, const QColor &color) {
        label->setFont(style.font());
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    };
    paint(title_, type.title, colors.textPrimary);
    if (!content_) return;
    for (QLabel *label : content_->findChildren<QLabel *>()) {
        const QString role = label->property("vexoRole").toString();
        if (role == u"heading"_s) paint(label, type.bodyStrong, colors.textPrimary);
        if (role == u"note"_s) paint(label, type.caption, colors.textSecondary);
        if (role == u"label"_s) paint(label, type.body, colors.textPrimary);
        if (role == u"error"_s) paint(label, type.caption, colors.danger);
    }
}

async::Future<void> showClientSettingsDialog(ClientSettingsDialogOptions options) {
    auto *dialog = new ClientSettingsDialog(std::move(options));
    return dialog->closed();
}

}  // namespace vexo
