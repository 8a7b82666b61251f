#pragma once

// VexoCallingNotificationTester ("notification-test-panel"): raises a test notification in the
// window through the notification centre, and a test toast on the desktop through the local
// notification coordinator. The severity toggles write their defaults into the code, title and
// message fields, replacing what was typed; "Показать внутри приложения" is enabled while the message
// is not blank. On the desktop side one operation runs at a time (the controls are disabled while it
// does); a test may be put off by a few seconds, and a test put off is dropped when the tester goes.
// Without a desktop coordinator the desktop buttons stay disabled and the status says so.
//
//     auto *tester = new VexoCallingNotificationTester(center, coordinator, "Kordel Call Center");

#include <QString>
#include <QWidget>
#include <optional>

#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/async/timer.h"
#include "vexo_notifications/contracts/vexo_notification_enums.h"
#include "vexo_notifications/contracts/vexo_notification_sink.h"
#include "vexo_notifications/local/vexo_local_notification_enums.h"

class QCheckBox;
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
    ~VexoCallingNotificationTester() override;

    VexoNotificationSeverity severity() const { return severity_; }
    void selectSeverity(VexoNotificationSeverity severity);
    QString status() const;
    bool isBusy() const { return busy_; }
    const std::optional<QString> &lastRequestId() const { return lastRequestId_; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void writeDefaults();
    void updateShowButton();
    void showInApp();

    // The desktop side.
    async::Future<void> checkDesktop();
    void schedulePlatformNotification();
    async::Future<void> send(QString requestId);
    async::Future<void> cancelLast();
    async::Future<void> requestPermission();
    void setBusy(bool busy);
    void setStatus(const QString &text);
    void updateDesktopControls();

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
    QComboBox *category_ = nullptr;
    QComboBox *delay_ = nullptr;
    QCheckBox *foreground_ = nullptr;
    VexoButton *permission_ = nullptr;
    VexoButton *send_ = nullptr;
    VexoButton *cancel_ = nullptr;
    bool busy_ = false;
    int requestCounter_ = 0;
    std::optional<QString> lastRequestId_;
    async::Timer pending_;
    async::Alive alive_;
};

}  // namespace vexo
