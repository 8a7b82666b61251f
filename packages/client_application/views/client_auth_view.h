#pragma once

// ClientAuthView: the screen a signed-out user sees. It hands the login (trimmed) and the password
// (as typed) to the coordinator and shows what comes back through its snapshot: the busy cover over
// the form while restoring, signing in or signing out, and the last failure with expandable
// details. Above the form it shows the notice left by an automatic sign-out and where the runtime
// configuration comes from; below, the version and the update link. Typed texts survive failures.
//
//     auto *view = new ClientAuthView({.coordinator = &coordinator, .settings = &repository.settings(),
//         .onOpenSettings = openSettings, .notice = &notice, .onMarkRead = markRead, ...});

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "client_application/auth/client_auth_coordinator.h"
#include "client_application/settings/client_settings.h"
#include "client_application/update/package_information.h"
#include "platform/async/stream.h"
#include "platform/async/value_notifier.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;
class QVBoxLayout;

namespace vexo {

class VexoButton;
class VexoGlyph;
class VexoIconButton;
class VexoVisibilityTransition;
class VexoCloseButton;
class VexoTextController;
class VexoTextInput;

class ClientAuthView : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ClientAuthCoordinator *coordinator = nullptr;
        const async::ValueNotifier<ClientSettings> *settings = nullptr;
        std::function<void()> onOpenSettings = {};
        QString productTitle = QStringLiteral("Kordel Call Center");
        QString versionText = {};
        PackageInformation *packageInformation = nullptr;
        QWidget *updateAction = nullptr;  // the view takes it as a child
        const async::ValueNotifier<std::optional<ClientAuthNotice>> *notice = nullptr;
        std::function<void(const QString &)> onMarkRead = {};
    };

    explicit ClientAuthView(Props props, QWidget *parent = nullptr);
    ~ClientAuthView() override;

    bool isPasswordShown() const { return passwordShown_; }
    bool areDetailsExpanded() const { return detailsExpanded_; }

protected:
    bool event(QEvent *event) override;

private:
    void submit();
    void togglePasswordVisibility();
    void applyVisibility();
    void showSnapshot(const ClientAuthSnapshot &snapshot);
    void showSettings(const ClientSettings &settings);
    void showNotice(const std::optional<ClientAuthNotice> &notice);
    void applyBusy();
    void applyFailure();
    void applyTheme();

    Props props_;
    VexoThemeCache theme_{this};
    std::unique_ptr<VexoTextController> login_;
    std::unique_ptr<VexoTextController> password_;
    bool passwordShown_ = false;
    bool busy_ = false;
    bool detailsExpanded_ = false;
    QString failureIdentity_;
    ClientAuthSnapshot snapshot_;

    QLabel *logo_;
    QLabel *subtitle_;
    QWidget *notice_;
    QLabel *noticeTitle_;
    QLabel *noticeMessage_;
    VexoCloseButton *noticeDismiss_;
    std::optional<ClientAuthNotice> shownNotice_;
    VexoGlyph *sourceIcon_;
    QLabel *sourceText_;
    VexoIconButton *settingsButton_;
    VexoTextInput *loginInput_;
    VexoTextInput *passwordInput_;
    VexoIconButton *visibility_;
    VexoButton *signIn_;
    QWidget *cover_;
    QWidget *failure_;
    QWidget *noFailure_;
    VexoGlyph *failureIcon_;
    QLabel *failureMessage_;
    VexoButton *detailsToggle_;
    QWidget *detailsBox_;
    QLabel *details_;
    VexoButton *copy_;
    async::StreamSubscription snapshots_;
    async::StreamSubscription settingsChanges_;
    async::StreamSubscription noticeChanges_;
    std::unique_ptr<VexoVisibilityTransition> noticeFade_;
    std::unique_ptr<VexoVisibilityTransition> failureFade_;
    std::unique_ptr<VexoVisibilityTransition> detailsExpansion_;
};

}  // namespace vexo
