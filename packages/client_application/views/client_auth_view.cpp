#include "client_application/views/client_auth_view.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "client_application/views/client_auth_footer.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_glyph.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/controls/vexo_text_input.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_visibility_transition.h"

namespace vexo {

namespace {

struct AuthViewStyle {
    int maxWidth = 380;
    int sideMargin = 24;
    int verticalMargin = 40;
    int spacing = 12;
    int sourceHeight = 40;
    int signInHeight = 44;
    int detailsMaxHeight = 180;
    int detailsPadding = 8;
    int logoHeight = 56;
    int iconSize = 16;
    std::chrono::milliseconds fade{200};       // the notice and the failure message
    std::chrono::milliseconds expansion{120};  // the failure details
};

QLabel *plain(QWidget *parent, const QString &key = {}) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setObjectName(key);
    return label;
}

// Tells assistive technology to read the block out, as a live region would be.
void announce(QWidget *block) {
    QAccessibleEvent event(block, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

QString sourceText(const ClientConfigurationSource &source) {
    if (const auto *local = source.local()) return QStringLiteral("Локальный файл · ") + local->displayName();
    if (const auto *remote = source.remote()) return remote->url().toString();
    return {};
}

}  // namespace

ClientAuthView::ClientAuthView(Props props, QWidget *parent)
    : QWidget(parent),
      props_(std::move(props)),
      login_(std::make_unique<VexoTextController>()),
      password_(std::make_unique<VexoTextController>()) {
    const AuthViewStyle style;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    scroll->setWidget(page);
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(style.sideMargin, style.verticalMargin, style.sideMargin,
                               style.verticalMargin);
    auto *columnHolder = new QWidget(page);
    columnHolder->setMaximumWidth(style.maxWidth);
    centre->addStretch(1);
    centre->addWidget(columnHolder, 100);
    centre->addStretch(1);
    auto *column = new QVBoxLayout(columnHolder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(style.spacing);
    column->addStretch(1);

    logo_ = plain(columnHolder, QStringLiteral("client-auth-logo"));
    logo_->setAccessibleName(props_.productTitle);
    logo_->setAlignment(Qt::AlignHCenter);
    logo_->setFixedHeight(style.logoHeight);
    column->addWidget(logo_);
    subtitle_ = plain(columnHolder);
    subtitle_->setText(QStringLiteral("Войдите в свою учётную запись"));
    subtitle_->setAlignment(Qt::AlignHCenter);
    column->addWidget(subtitle_);

    notice_ = new QWidget(columnHolder);
    notice_->setObjectName(QStringLiteral("client-auth-persisted-notice"));
    auto *noticeRow = new QHBoxLayout(notice_);
    noticeRow->addWidget(new VexoGlyph({.glyph = VexoIcon::info, .size = style.iconSize}, notice_), 0,
                         Qt::AlignTop);
    auto *noticeText = new QVBoxLayout;
    noticeTitle_ = plain(notice_);
    noticeMessage_ = plain(notice_);
    noticeText->addWidget(noticeTitle_);
    noticeText->addWidget(noticeMessage_);
    noticeRow->addLayout(noticeText, 1);
    noticeDismiss_ = new VexoCloseButton(
        {.tooltip = QStringLiteral("Скрыть"), .key = "client-auth-persisted-notice-dismiss"}, notice_);
    noticeRow->addWidget(noticeDismiss_, 0, Qt::AlignTop);
    notice_->hide();
    column->addWidget(notice_);
    noticeFade_ = std::make_unique<VexoVisibilityTransition>(
        notice_, VexoVisibilityTransition::Options{.duration = style.fade});

    auto *source = new QWidget(columnHolder);
    source->setObjectName(QStringLiteral("client-operator-auth-configuration-source"));
    source->setFixedHeight(style.sourceHeight);
    auto *sourceRow = new QHBoxLayout(source);
    sourceRow->setContentsMargins(0, 0, 0, 0);
    sourceIcon_ = new VexoGlyph({.glyph = VexoIcon::external, .size = style.iconSize}, source);
    sourceRow->addWidget(sourceIcon_);
    sourceText_ = new QLabel(source);
    sourceText_->setTextFormat(Qt::PlainText);
    sourceText_->setObjectName(QStringLiteral("client-operator-auth-configuration-source-text"));
    sourceText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sourceRow->addWidget(sourceText_, 1);
    settingsButton_ =
        new VexoIconButton({.glyph = VexoIcon::settings, .tooltip = QStringLiteral("Настройки")}, source);
    sourceRow->addWidget(settingsButton_);
    column->addWidget(source);

    auto *stack = new QWidget(columnHolder);
    stack->setObjectName(QStringLiteral("client-operator-auth-form-stack"));
    auto *layers = new QStackedLayout(stack);
    layers->setStackingMode(QStackedLayout::StackAll);
    auto *form = new QWidget(stack);
    auto *formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(style.spacing);
    loginInput_ =
        new VexoTextInput({.controller = login_.get(),
                           .placeholder = QStringLiteral("Введите логин"),
                           .semanticLabel = QStringLiteral("Логин"),
                           .prefixGlyph = VexoIcon::person,
                           .autofocus = true,
                           .textInputAction = VexoTextInputAction::next,
                           .autofillHints = {QStringLiteral("username")},
                           .onSubmitted = [this](const QString &) { passwordInput_->editor()->setFocus(); },
                           .key = "client-operator-login"},
                          form);
    visibility_ = new VexoIconButton({.glyph = VexoIcon::view, .size = 28}, nullptr);
    visibility_->setObjectName(QStringLiteral("client-operator-password-visibility"));
    visibility_->setFocusPolicy(Qt::NoFocus);
    passwordInput_ = new VexoTextInput({.controller = password_.get(),
                                        .placeholder = QStringLiteral("Введите пароль"),
                                        .semanticLabel = QStringLiteral("Пароль"),
                                        .prefixGlyph = VexoIcon::lock,
                                        .suffix = visibility_,
                                        .obscureText = true,
                                        .autocorrect = false,
                                        .enableSuggestions = false,
                                        .textInputAction = VexoTextInputAction::done,
                                        .autofillHints = {QStringLiteral("password")},
                                        .onSubmitted = [this](const QString &) { submit(); },
                                        .key = "client-operator-password"},
                                       form);
    signIn_ = new VexoButton({.text = QStringLiteral("Войти"),
                              .onPressed = [this] { submit(); },
                              .expand = true,
                              .height = style.signInHeight,
                              .key = "client-operator-password-sign-in"},
                             form);
    formColumn->addWidget(loginInput_);
    formColumn->addWidget(passwordInput_);
    formColumn->addWidget(signIn_);
    cover_ = new QWidget(stack);
    cover_->setObjectName(QStringLiteral("client-operator-auth-progress-overlay"));
    auto *coverLayout = new QVBoxLayout(cover_);
    coverLayout->addWidget(new VexoProgressRing({.size = 32, .stroke = 3}, cover_), 0, Qt::AlignCenter);
    layers->addWidget(form);
    layers->addWidget(cover_);
    cover_->hide();
    column->addWidget(stack);

    failure_ = new QWidget(columnHolder);
    failure_->setObjectName(QStringLiteral("client-operator-auth-failure"));
    auto *failureColumn = new QVBoxLayout(failure_);
    failureColumn->setContentsMargins(0, 0, 0, 0);
    auto *failureRow = new QHBoxLayout;
    failureRow->setContentsMargins(0, 0, 0, 0);
    failureIcon_ = new VexoGlyph({.glyph = VexoIcon::errorBadge, .size = style.iconSize}, failure_);
    failureRow->addWidget(failureIcon_, 0, Qt::AlignTop);
    failureMessage_ = plain(failure_);
    failureRow->addWidget(failureMessage_, 1);
    failureColumn->addLayout(failureRow);
    detailsToggle_ = new VexoButton({.variant = VexoButtonVariant::ghost,
                                     .compact = true,
                                     .key = "client-operator-auth-failure-details-toggle"},
                                    failure_);
    failureColumn->addWidget(detailsToggle_, 0, Qt::AlignLeft);
    detailsBox_ = new QWidget(failure_);
    auto *detailsColumn = new QVBoxLayout(detailsBox_);
    detailsColumn->setContentsMargins(0, 0, 0, 0);
    auto *detailsScroll = new QScrollArea(detailsBox_);
    detailsScroll->setWidgetResizable(true);
    detailsScroll->setMaximumHeight(style.detailsMaxHeight);
    details_ = plain(nullptr, QStringLiteral("client-operator-auth-failure-details"));
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    details_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Side room only: a taller label than the box would bring up a scroll bar for one line.
    details_->setContentsMargins(style.detailsPadding, 0, style.detailsPadding, 0);
    detailsScroll->setWidget(details_);
    detailsColumn->addWidget(detailsScroll);
    copy_ = new VexoButton({.text = QStringLiteral("Скопировать"),
                            .onPressed = [this] { QGuiApplication::clipboard()->setText(details_->text()); },
                            .variant = VexoButtonVariant::ghost,
                            .compact = true,
                            .key = "client-operator-auth-failure-copy"},
                           detailsBox_);
    detailsColumn->addWidget(copy_, 0, Qt::AlignLeft);
    failureColumn->addWidget(detailsBox_);
    detailsBox_->hide();
    failure_->hide();
    column->addWidget(failure_);
    failureFade_ = std::make_unique<VexoVisibilityTransition>(
        failure_, VexoVisibilityTransition::Options{.duration = style.fade});
    detailsExpansion_ = std::make_unique<VexoVisibilityTransition>(
        detailsBox_,
        VexoVisibilityTransition::Options{.duration = style.expansion, .fade = false, .animateHeight = true});
    noFailure_ = new QWidget(columnHolder);
    noFailure_->setObjectName(QStringLiteral("auth-no-failure"));
    column->addWidget(noFailure_);

    column->addWidget(new ClientAuthFooter({.versionText = props_.versionText,
                                            .packageInformation = props_.packageInformation,
                                            .updateAction = props_.updateAction},
                                           columnHolder));
    column->addStretch(1);

    if (props_.coordinator != nullptr) {
        showSnapshot(props_.coordinator->snapshot());
        snapshots_ = props_.coordinator->snapshots().listen(
            [this](const ClientAuthSnapshot &snapshot) { showSnapshot(snapshot); });
    } else {
        showSnapshot({});
    }
    if (props_.settings != nullptr) {
        showSettings(props_.settings->value());
        settingsChanges_ = props_.settings->changes().listen(
            [this](const ClientSettings &settings) { showSettings(settings); });
    }
    if (props_.notice != nullptr) {
        showNotice(props_.notice->value());
        noticeChanges_ = props_.notice->changes().listen(
            [this](const std::optional<ClientAuthNotice> &notice) { showNotice(notice); });
    }
    applyTheme();
}

ClientAuthView::~ClientAuthView() {
    // The inputs refer to the text holders: they go first.
    delete loginInput_;
    delete passwordInput_;
}

void ClientAuthView::submit() {
    if (busy_ || props_.coordinator == nullptr) return;
    static_cast<void>(
        props_.coordinator
            ->signIn(std::make_shared<ClientPasswordCredentials>(login_->text().trimmed(), password_->text()))
            .ignore());
}

void ClientAuthView::togglePasswordVisibility() {
    // The press may take the focus and the selection away: both go back once the frame is drawn.
    const VexoTextSelection selection = password_->selection();
    passwordShown_ = !passwordShown_;
    applyVisibility();
    QPointer<ClientAuthView> self(this);
    async::Scheduler::current().post([self, selection] {
        if (!self) return;
        self->passwordInput_->editor()->setFocus();
        self->password_->setSelection(selection);
    });
}

void ClientAuthView::applyVisibility() {
    VexoTextInput::Props props = passwordInput_->props();
    props.obscureText = !passwordShown_;
    props.enabled = !busy_;
    passwordInput_->setProps(std::move(props));
    visibility_->setProps(
        {.glyph = passwordShown_ ? VexoIcon::hide : VexoIcon::view,
         .tooltip = passwordShown_ ? QStringLiteral("Скрыть пароль") : QStringLiteral("Показать пароль"),
         .onPressed = busy_ ? std::function<void()>() : [this] { togglePasswordVisibility(); },
         .size = 28,
         .key = "client-operator-password-visibility"});
    visibility_->setFocusPolicy(Qt::NoFocus);
}

void ClientAuthView::showSnapshot(const ClientAuthSnapshot &snapshot) {
    snapshot_ = snapshot;
    busy_ = isBusy(snapshot.phase);
    applyBusy();
    applyFailure();
}

void ClientAuthView::applyBusy() {
    cover_->setVisible(busy_);
    cover_->raise();
    for (VexoTextInput *input : {loginInput_, passwordInput_}) {
        VexoTextInput::Props props = input->props();
        props.enabled = !busy_;
        input->setProps(std::move(props));
    }
    VexoButton::Props signIn = signIn_->props();
    signIn.onPressed = busy_ ? std::function<void()>() : [this] { submit(); };
    signIn_->setProps(std::move(signIn));
    applyVisibility();
    VexoIconButton::Props settings = settingsButton_->props();
    settings.onPressed = busy_ || !props_.onOpenSettings ? std::function<void()>() : [this] {
        const auto open = props_.onOpenSettings;
        open();
    };
    settings.key = QStringLiteral("client-operator-auth-settings");
    settingsButton_->setProps(std::move(settings));
}

void ClientAuthView::applyFailure() {
    const QString message = snapshot_.failureMessage.value_or(QString()).trimmed();
    const bool shown = snapshot_.phase == ClientAuthPhase::failure && !message.isEmpty();
    noFailure_->setVisible(!shown);
    if (!shown) {
        failureIdentity_.clear();
        failureFade_->setShown(false);
        return;
    }
    const QString details = snapshot_.failureDetails.value_or(QString()).trimmed();
    const QString identity =
        snapshot_.failureCode.value_or(QString()) + QLatin1Char('|') + message + QLatin1Char('|') + details;
    const bool another = identity != failureIdentity_;
    failureIdentity_ = identity;
    if (another) {
        // A different failure is a block of its own: it comes in collapsed, and is read out.
        detailsExpanded_ = false;
        detailsExpansion_->jumpTo(false);
        failureFade_->jumpTo(false);
        failureFade_->setShown(true);
        announce(failure_);
    }
    failureMessage_->setText(message);
    details_->setText(details);
    detailsToggle_->setVisible(!details.isEmpty());
    detailsToggle_->setProps(
        {.text = detailsExpanded_ ? QStringLiteral("Скрыть") : QStringLiteral("Подробнее"),
         .onPressed =
             [this] {
                 detailsExpanded_ = !detailsExpanded_;
                 applyFailure();
             },
         .variant = VexoButtonVariant::ghost,
         .leadingGlyph = detailsExpanded_ ? VexoIcon::chevronUp : VexoIcon::chevronDown,
         .compact = true,
         .key = "client-operator-auth-failure-details-toggle"});
    detailsExpansion_->setShown(!details.isEmpty() && detailsExpanded_);
}

void ClientAuthView::showSettings(const ClientSettings &settings) {
    const ClientConfigurationSource &source = settings.network().source;
    sourceText_->setText(sourceText(source));
    VexoGlyph::Props icon = sourceIcon_->props();
    icon.glyph = source.local() != nullptr ? VexoIcon::document : VexoIcon::external;
    sourceIcon_->setProps(icon);
}

void ClientAuthView::showNotice(const std::optional<ClientAuthNotice> &notice) {
    const bool another = notice && (!shownNotice_ || shownNotice_->id != notice->id);
    shownNotice_ = notice;
    noticeFade_->setShown(notice.has_value());
    if (!notice) return;
    if (another) announce(notice_);
    noticeTitle_->setText(notice->title);
    noticeMessage_->setText(notice->message);
    noticeDismiss_->setProps({.onPressed =
                                  [this] {
                                      if (shownNotice_ && props_.onMarkRead)
                                          props_.onMarkRead(shownNotice_->id);
                                  },
                              .tooltip = QStringLiteral("Скрыть"),
                              .key = "client-auth-persisted-notice-dismiss"});
}

bool ClientAuthView::event(QEvent *event) {
    if (theme_.refreshOn(event)) applyTheme();
    return QWidget::event(event);
}

void ClientAuthView::applyTheme() {
    const VexoThemeData &theme = theme_.data();
    const VexoTextTheme &type = theme.toolkitTheme().typography();
    const VexoColorScheme &colors = theme.colorScheme();
    const auto style = [](QLabel *label, const VexoTextStyle &text, const QColor &color) {
        label->setFont(text.font());
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    };
    const QString logo = theme.brightness() == VexoBrightness::dark
                             ? QStringLiteral(":/client_application/branding/kordel-full-dark.png")
                             : QStringLiteral(":/client_application/branding/kordel-full-light.png");
    QPixmap picture(logo);
    // Drawn at twice the size it is shown at, for high-density screens.
    picture.setDevicePixelRatio(2.0);
    logo_->setPixmap(picture);
    style(subtitle_, type.caption, colors.textSecondary);
    style(noticeTitle_, type.bodyStrong, colors.textPrimary);
    style(noticeMessage_, type.body, colors.textPrimary);
    style(sourceText_, type.body, colors.textSecondary);
    style(failureMessage_, type.body, colors.danger);
    VexoGlyph::Props error = failureIcon_->props();
    error.color = colors.danger;
    failureIcon_->setProps(error);
    style(details_, type.caption, colors.textSecondary);
}

}  // namespace vexo
