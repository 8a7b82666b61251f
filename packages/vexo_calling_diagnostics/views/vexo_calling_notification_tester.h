#pragma once

// VexoCallingNotificationTester ("notification-test-panel"): raises a test notification in the
// window through the notification centre. The severity toggles write their defaults into the code,
// title and message fields, replacing what was typed; "Показать внутри приложения" is enabled while
// the message is not blank. Without a desktop coordinator the desktop buttons stay disabled and the
// status says so.
//
//     auto *tester = new VexoCallingNotificationTester(center, coordinator, "Kordel Call Center");

#include <QString>
#include <QWidget>

#include "vexo_notifications/contracts/vexo_notification_enums.h"
#include "vexo_notifications/contracts/vexo_notification_sink.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace vexo {

class VexoButton;
class VexoLocalNotificationCoordinator;

class VexoCallingNotificationTester : public QWidget {
public:
    VexoCallingNotificationTester(VexoNotificationSink &center, VexoLocalNotificationCoordinator *coordinator,
                                  QString applicationTitle, QWidget *parent = nullptr);

    VexoNotificationSeverity severity() const { return severity_; }
    void selectSeverity(VexoNotificationSeverity severity);
    QString status() const;

private:
    void writeDefaults();
    void updateShowButton();
    void showInApp();

    VexoNotificationSink &center_;
    VexoLocalNotificationCoordinator *coordinator_;
    QString applicationTitle_;
    VexoNotificationSeverity severity_ = VexoNotificationSeverity::error;
    VexoButton *errorToggle_ = nullptr;
    VexoButton *informationToggle_ = nullptr;
    QComboBox *source_ = nullptr;
    QLineEdit *code_ = nullptr;
    QLineEdit *title_ = nullptr;
    QLineEdit *message_ = nullptr;
    VexoButton *show_ = nullptr;
    QLabel *status_ = nullptr;
};

}  // namespace vexo
