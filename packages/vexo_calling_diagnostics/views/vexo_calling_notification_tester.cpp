#include "vexo_calling_diagnostics/views/vexo_calling_notification_tester.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "platform/errors/stack_trace.h"
#include "vexo_notifications/contracts/vexo_notification_draft.h"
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
    column->addWidget(new QLabel(QStringLiteral("Внутри приложения")));
    column->addWidget(new QLabel(QStringLiteral("Snackbar и запись в истории уведомлений")));

    auto *toggles = new QHBoxLayout;
    errorToggle_ = new VexoButton({.text = QStringLiteral("Ошибка"),
                                   .onPressed = [this] { selectSeverity(VexoNotificationSeverity::error); },
                                   .key = "notification-test-severity-error"});
    informationToggle_ =
        new VexoButton({.text = QStringLiteral("Информация"),
                        .onPressed = [this] { selectSeverity(VexoNotificationSeverity::information); },
                        .key = "notification-test-severity-information"});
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
    code_ = field("notification-test-code", "Код");
    title_ = field("notification-test-title", "Заголовок");
    message_ = field("notification-test-message", "Сообщение");
    column->addWidget(code_);
    column->addWidget(title_);
    column->addWidget(message_);
    connect(message_, &QLineEdit::textChanged, this, [this] { updateShowButton(); });
    show_ = new VexoButton(
        {.text = QStringLiteral("Показать внутри приложения"), .key = "notification-test-show"});
    column->addWidget(show_);

    column->addWidget(new QLabel(QStringLiteral("Операционная система")));
    status_ = new QLabel(coordinator_ ? QStringLiteral("Платформенный драйвер ещё не проверен.")
                                      : QStringLiteral("Системный драйвер не передан приложением."));
    status_->setObjectName(QStringLiteral("notification-test-status"));
    status_->setWordWrap(true);
    column->addWidget(status_);
    auto *desktop = new QHBoxLayout;
    // The desktop operations need the coordinator; without one they cannot run.
    desktop->addWidget(new VexoButton({.text = QStringLiteral("Запросить разрешение"),
                                       .variant = VexoButtonVariant::secondary,
                                       .key = "notification-test-permission"}));
    desktop->addWidget(new VexoButton({.text = QStringLiteral("Отправить в ОС"),
                                       .variant = VexoButtonVariant::secondary,
                                       .key = "notification-test-send"}));
    desktop->addWidget(new VexoButton({.text = QStringLiteral("Отменить последнее"),
                                       .variant = VexoButtonVariant::secondary,
                                       .key = "notification-test-cancel"}));
    column->addLayout(desktop);
    column->addStretch();
    writeDefaults();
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
