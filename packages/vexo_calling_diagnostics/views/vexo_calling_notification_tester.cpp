#include "vexo_calling_diagnostics/views/vexo_calling_notification_tester.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "platform/async/scheduler.h"
#include "platform/errors/errors.h"
#include "platform/errors/stack_trace.h"
#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_wrap_layout.h"
#include "vexo_calling_diagnostics/views/vexo_calling_notification_tester_texts.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"
#include "vexo_notifications/local/vexo_local_notification_coordinator.h"
#include "vexo_notifications/local/vexo_local_notification_request.h"
#include "vexo_ui/controls/vexo_button.h"

namespace vexo {
namespace {

const QString testOperation = QStringLiteral("diagnostics.notification_test");

struct SourceLabel {
    VexoNotificationSource source;
    const char *label;
};

constexpr SourceLabel sourceLabels[] = {{VexoNotificationSource::sip, "SIP"},
                                        {VexoNotificationSource::grpc, "gRPC"},
                                        {VexoNotificationSource::media, "Media"},
                                        {VexoNotificationSource::sipMedia, "SIP / Media"},
                                        {VexoNotificationSource::other, "Application"}};

struct CategoryText {
    VexoLocalNotificationCategory category;
    const char *label;
    const char *title;
};

constexpr CategoryText categories[] = {
    {VexoLocalNotificationCategory::information, "Информация", "Тестовое уведомление"},
    {VexoLocalNotificationCategory::warning, "Предупреждение", "Тестовое предупреждение"},
    {VexoLocalNotificationCategory::error, "Ошибка", "Тестовая ошибка"},
    {VexoLocalNotificationCategory::incomingCall, "Входящий вызов", "Входящий вызов"},
    {VexoLocalNotificationCategory::missedCall, "Пропущенный вызов", "Пропущенный вызов"}};

constexpr int delays[] = {0, 3, 5, 10};

QString bodyOf(VexoLocalNotificationCategory category, const QString &applicationTitle) {
    switch (category) {
        case VexoLocalNotificationCategory::information:
            return QStringLiteral("Тестовое информационное уведомление из ") + applicationTitle + u'.';
        case VexoLocalNotificationCategory::warning:
            return QStringLiteral("Предупреждение из ") + applicationTitle + u'.';
        case VexoLocalNotificationCategory::error:
            return QStringLiteral("Тестовое ошибочное уведомление из ") + applicationTitle + u'.';
        case VexoLocalNotificationCategory::incomingCall:
            return QStringLiteral("Тестовый входящий вызов.");
        case VexoLocalNotificationCategory::missedCall:
            return QStringLiteral("Тестовый пропущенный вызов в ") + applicationTitle + u'.';
    }
    return {};
}

// The text of whatever a desktop operation failed with.
QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Error &failure) {
        return failure.toString();
    } catch (const std::exception &failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("неизвестная ошибка");
    }
}

QLabel *heading(const char *text) {
    auto *label = new QLabel(QString::fromUtf8(text));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLineEdit *field(const char *key, const char *placeholder) {
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromUtf8(key));
    edit->setPlaceholderText(QString::fromUtf8(placeholder));
    return edit;
}

void setText(QLineEdit *edit, const QString &text) {
    edit->setText(text);
    edit->setCursorPosition(static_cast<int>(text.size()));
}

}  // namespace

VexoCallingNotificationTester::VexoCallingNotificationTester(VexoNotificationSink &center,
                                                             VexoLocalNotificationCoordinator *coordinator,
                                                             QString applicationTitle, QWidget *parent)
    : QWidget(parent),
      center_(center),
      coordinator_(coordinator),
      applicationTitle_(std::move(applicationTitle)) {
    setObjectName(QStringLiteral("notification-test-panel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->addWidget(heading("Внутри приложения"));
    column->addWidget(new QLabel(QStringLiteral("Snackbar и запись в истории уведомлений")));

    auto *toggles = new QHBoxLayout;
    errorToggle_ = new VexoButton({.text = QStringLiteral("Ошибка"),
                                   .onPressed = [this] { selectSeverity(VexoNotificationSeverity::error); },
                                   .key = "notification-test-error"});
    informationToggle_ =
        new VexoButton({.text = QStringLiteral("Информация"),
                        .onPressed = [this] { selectSeverity(VexoNotificationSeverity::information); },
                        .key = "notification-test-information"});
    toggles->addWidget(errorToggle_);
    toggles->addWidget(informationToggle_);
    toggles->addStretch();
    column->addLayout(toggles);

    source_ = new QComboBox;
    source_->setObjectName(QStringLiteral("notification-test-source"));
    for (const SourceLabel &entry : sourceLabels) {
        source_->addItem(QString::fromUtf8(entry.label), static_cast<int>(entry.source));
    }
    column->addWidget(source_);
    code_ = field("notification-test-code", "Код уведомления");
    title_ = field("notification-test-title", "Заголовок");
    message_ = field("notification-test-message", "Сообщение");
    column->addWidget(code_);
    column->addWidget(title_);
    column->addWidget(message_);
    connect(message_, &QLineEdit::textChanged, this, [this] { updateShowButton(); });
    show_ = new VexoButton(
        {.text = QStringLiteral("Показать внутри приложения"), .key = "notification-test-send"});
    column->addWidget(show_);

    column->addWidget(heading("Операционная система"));
    status_ = new QLabel(QStringLiteral("Платформенный драйвер ещё не проверен."));
    status_->setObjectName(QStringLiteral("local-notification-state"));
    status_->setWordWrap(true);
    column->addWidget(status_);
    category_ = new QComboBox;
    category_->setObjectName(QStringLiteral("local-notification-category"));
    for (const CategoryText &entry : categories)
        category_->addItem(QString::fromUtf8(entry.label), static_cast<int>(entry.category));
    column->addWidget(category_);
    delay_ = new QComboBox;
    delay_->setObjectName(QStringLiteral("local-notification-delay"));
    for (const int seconds : delays)
        delay_->addItem(
            seconds == 0 ? QStringLiteral("Сразу") : QString::number(seconds) + QStringLiteral(" сек."),
            seconds);
    connect(delay_, &QComboBox::currentIndexChanged, this, [this] { updateDesktopControls(); });
    column->addWidget(delay_);
    foreground_ = new QCheckBox(QStringLiteral("Показывать поверх активного приложения"));
    foreground_->setObjectName(QStringLiteral("local-notification-foreground"));
    column->addWidget(foreground_);
    // The three buttons go on to a second line where the panel is too narrow for them.
    auto *desktopButtons = new QWidget;
    auto *desktop = new VexoCallingDiagnosticsWrapLayout(desktopButtons, 8);
    permission_ = new VexoButton({.text = QStringLiteral("Запросить разрешение"),
                                  .variant = VexoButtonVariant::secondary,
                                  .key = "local-notification-permission"});
    send_ = new VexoButton({.text = QStringLiteral("Отправить в ОС"),
                            .variant = VexoButtonVariant::secondary,
                            .key = "local-notification-send"});
    cancel_ = new VexoButton({.text = QStringLiteral("Отменить последнее"),
                              .variant = VexoButtonVariant::secondary,
                              .key = "local-notification-cancel"});
    // As wide as its longer label, so that choosing a delay moves no button.
    send_->setMinimumWidth(
        VexoButton({.text = QStringLiteral("Запланировать в ОС"), .variant = VexoButtonVariant::secondary})
            .sizeHint()
            .width());
    desktop->addWidget(permission_);
    desktop->addWidget(send_);
    desktop->addWidget(cancel_);
    column->addWidget(desktopButtons);
    column->addStretch();
    writeDefaults();
    updateDesktopControls();
    static_cast<void>(checkDesktop().ignore());
}

VexoCallingNotificationTester::~VexoCallingNotificationTester() {
    // A test put off and not yet raised is never raised once the tester is gone.
    pending_.cancel();
}

QString VexoCallingNotificationTester::status() const {
    return status_->text();
}

void VexoCallingNotificationTester::selectSeverity(VexoNotificationSeverity severity) {
    severity_ = severity;
    writeDefaults();
}

void VexoCallingNotificationTester::writeDefaults() {
    const bool error = severity_ == VexoNotificationSeverity::error;
    const QString title = error ? QStringLiteral("Тестовая ошибка") : QStringLiteral("Тестовое уведомление");
    setText(code_, error ? QStringLiteral("diagnostics.notification_test_error")
                         : QStringLiteral("diagnostics.notification_test_information"));
    setText(title_, title);
    setText(message_, title + QStringLiteral(" из ") + applicationTitle_ + QStringLiteral("."));
    VexoButton::Props errorProps = errorToggle_->props();
    errorProps.variant = error ? VexoButtonVariant::primary : VexoButtonVariant::secondary;
    errorToggle_->setProps(std::move(errorProps));
    VexoButton::Props informationProps = informationToggle_->props();
    informationProps.variant = error ? VexoButtonVariant::secondary : VexoButtonVariant::primary;
    informationToggle_->setProps(std::move(informationProps));
    updateShowButton();
}

void VexoCallingNotificationTester::updateShowButton() {
    VexoButton::Props props = show_->props();
    props.onPressed =
        message_->text().trimmed().isEmpty() ? std::function<void()>() : [this] { showInApp(); };
    show_->setProps(std::move(props));
}

void VexoCallingNotificationTester::showInApp() {
    const QString message = message_->text().trimmed();
    if (message.isEmpty()) return;
    const QString code = code_->text().trimmed().isEmpty() ? testOperation : code_->text().trimmed();
    const QString title = title_->text().trimmed();
    VexoNotificationDraftOptions options;
    if (!title.isEmpty()) options.fallbackTitle = title;
    options.details = VexoNotificationDetails{{QStringLiteral("test"), QStringLiteral("true")}};
    if (severity_ == VexoNotificationSeverity::error) options.stackTrace = currentStackTrace();
    center_.add(VexoNotificationDraft(code, message, testOperation, severity_,
                                      static_cast<VexoNotificationSource>(source_->currentData().toInt()),
                                      std::move(options)));
}

}  // namespace vexo

namespace vexo {

async::Future<void> VexoCallingNotificationTester::checkDesktop() {
    if (coordinator_ == nullptr) {
        setStatus(QStringLiteral("Системный драйвер не передан приложением."));
        co_return;
    }
    const auto alive = alive_.token();
    try {
        const VexoLocalNotificationCapabilities capabilities = co_await coordinator_->capabilities();
        if (!alive) co_return;
        const VexoAppVisibility visibility = co_await coordinator_->appVisibility();
        if (!alive) co_return;
        if (!capabilities.supported) {
            setStatus(QStringLiteral("Системные уведомления не поддерживаются."));
        } else {
            setStatus(QStringLiteral("Драйвер ОС готов · разрешение: ") +
                      permissionWord(capabilities.permission) + QStringLiteral(" · окно: ") +
                      visibilityWord(visibility));
        }
    } catch (...) {
        if (alive) setStatus(QStringLiteral("Ошибка инициализации: ") + errorText(std::current_exception()));
    }
}

void VexoCallingNotificationTester::schedulePlatformNotification() {
    pending_.cancel();
    ++requestCounter_;
    const qint64 micros = async::Scheduler::current().now().microsecondsSinceEpoch();
    const QString id =
        QStringLiteral("diagnostics-") + QString::number(micros) + u'-' + QString::number(requestCounter_);
    lastRequestId_ = id;
    const int delay = delay_->currentData().toInt();
    if (delay > 0) {
        pending_ = async::Scheduler::current().schedule(std::chrono::seconds(delay), alive_.guard([this, id] {
            pending_ = {};
            static_cast<void>(send(id).ignore());
        }));
        setStatus(QStringLiteral("Уведомление запланировано через ") + QString::number(delay) +
                  QStringLiteral(" сек."));
        updateDesktopControls();
        return;
    }
    static_cast<void>(send(id).ignore());
}

async::Future<void> VexoCallingNotificationTester::send(QString requestId) {
    const auto alive = alive_.token();
    setBusy(true);
    const auto category = static_cast<VexoLocalNotificationCategory>(category_->currentData().toInt());
    QString title;
    for (const CategoryText &entry : categories)
        if (entry.category == category) title = QString::fromUtf8(entry.title);
    VexoLocalNotificationRequest request(
        requestId, title, bodyOf(category, applicationTitle_), category,
        QStringLiteral("vexo-calling-diagnostics"),
        {.showWhenForeground = foreground_->isChecked(),
         .requireInteraction = category == VexoLocalNotificationCategory::incomingCall,
         .playSound = true,
         .payload = VexoLocalNotificationPayload{{QStringLiteral("test"), QStringLiteral("true")}}});
    try {
        const VexoLocalNotificationDelivery delivery = co_await coordinator_->deliver(std::move(request));
        if (!alive) co_return;
        const VexoAppVisibility visibility = co_await coordinator_->appVisibility();
        if (!alive) co_return;
        setStatus(describeLocalNotificationDelivery(delivery, visibility));
    } catch (...) {
        if (!alive) co_return;
        setStatus(QStringLiteral("Ошибка отправки: ") + errorText(std::current_exception()));
    }
    setBusy(false);
}

async::Future<void> VexoCallingNotificationTester::cancelLast() {
    pending_.cancel();
    pending_ = {};
    if (!lastRequestId_) {
        updateDesktopControls();
        co_return;
    }
    const auto alive = alive_.token();
    const QString id = *lastRequestId_;
    setBusy(true);
    try {
        co_await coordinator_->cancel(id);
        if (!alive) co_return;
        lastRequestId_.reset();
        setStatus(QStringLiteral("Уведомление ") + id + QStringLiteral(" отменено."));
    } catch (...) {
        if (!alive) co_return;
        setStatus(QStringLiteral("Ошибка отмены: ") + errorText(std::current_exception()));
    }
    setBusy(false);
}

async::Future<void> VexoCallingNotificationTester::requestPermission() {
    const auto alive = alive_.token();
    setBusy(true);
    try {
        const VexoLocalNotificationPermissionStatus permission = co_await coordinator_->requestPermission();
        if (!alive) co_return;
        setStatus(QStringLiteral("Разрешение ОС: ") + permissionWord(permission));
    } catch (...) {
        if (!alive) co_return;
        setStatus(QStringLiteral("Ошибка запроса разрешения: ") + errorText(std::current_exception()));
    }
    setBusy(false);
}

void VexoCallingNotificationTester::hideEvent(QHideEvent *event) {
    // Leaving the tab drops a test put off and not yet raised.
    pending_.cancel();
    updateDesktopControls();
    QWidget::hideEvent(event);
}

void VexoCallingNotificationTester::setBusy(bool busy) {
    busy_ = busy;
    updateDesktopControls();
}

void VexoCallingNotificationTester::setStatus(const QString &text) {
    status_->setText(text);
}

void VexoCallingNotificationTester::updateDesktopControls() {
    const bool free = !busy_;
    const bool usable = free && coordinator_ != nullptr;
    category_->setEnabled(free);
    delay_->setEnabled(free);
    foreground_->setEnabled(free);
    VexoButton::Props permission = permission_->props();
    permission.onPressed =
        usable ? std::function<void()>([this] { static_cast<void>(requestPermission().ignore()); })
               : std::function<void()>();
    permission_->setProps(std::move(permission));
    VexoButton::Props send = send_->props();
    send.text = delay_->currentData().toInt() > 0 ? QStringLiteral("Запланировать в ОС")
                                                  : QStringLiteral("Отправить в ОС");
    send.onPressed =
        usable ? std::function<void()>([this] { schedulePlatformNotification(); }) : std::function<void()>();
    send_->setProps(std::move(send));
    VexoButton::Props cancel = cancel_->props();
    cancel.onPressed = usable && (lastRequestId_ || pending_.isActive())
                           ? std::function<void()>([this] { static_cast<void>(cancelLast().ignore()); })
                           : std::function<void()>();
    cancel_->setProps(std::move(cancel));
}

}  // namespace vexo
