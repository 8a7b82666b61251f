#pragma once

// ClientWorkspaceUpdateBoundary: what an open workspace shows of its update decision. Allow shows
// the workspace alone; recommend adds a banner across the top until the user hides it; block shows
// ClientUpdateBlockedView instead of the workspace. Hiding survives a new decision only when the
// configuration revision, the reason, the policy version and the target are the same.
//
// The update action: without a link it warns through onDownloadUnavailable. An App Installer link
// needs an updater version, then a confirmation, then prepareUpdate's consent (the host refuses while
// calls are live and signs out); a rollback asks too; any other update opens at once. A launch that
// does not start warns. One launch runs at a time, and the buttons are disabled while it does.
//
//     auto *boundary = new ClientWorkspaceUpdateBoundary({.decision = decision, .configurationRevision = 4,
//         .launcher = &launcher, .workspace = operatorView, .prepareUpdate = [this] { return prepare(); },
//         .onSignOut = [this] { signOut(); }, .onDownloadUnavailable = [this] { warnUpdate(); }});

#include <QPointer>
#include <QWidget>
#include <functional>

#include "client_application/update/client_update_decision.h"
#include "platform/async/future.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;
class QVBoxLayout;

namespace vexo {

class ClientUpdateDownloadLauncher;
class VexoButton;
class VexoCloseButton;

// The banner over a workspace with a recommended update or rollback.
class ClientUpdateRecommendationBanner : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ClientUpdateDecision decision = {};
        std::function<void()> onAction = {};  // none while a launch runs
        std::function<void()> onHide = {};
    };

    explicit ClientUpdateRecommendationBanner(Props props, QWidget *parent = nullptr);
    void setProps(Props props);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTheme();

    Props props_;
    VexoThemeCache theme_{this};
    QLabel *line_;
    VexoButton *action_;
    VexoCloseButton *hide_;
};

// What a blocked workspace shows instead of itself.
class ClientUpdateBlockedView : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ClientUpdateDecision decision = {};
        std::function<void()> onAction = {};  // none while a launch runs
        std::function<void()> onSignOut = {};
    };

    explicit ClientUpdateBlockedView(Props props, QWidget *parent = nullptr);
    void setProps(Props props);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTheme();

    Props props_;
    VexoThemeCache theme_{this};
    QLabel *title_;
    QLabel *explanation_;
    QLabel *versionLine_;
    QLabel *notes_;
    VexoButton *action_;
    VexoButton *signOut_;
};

class ClientWorkspaceUpdateBoundary : public QWidget {
    Q_OBJECT
public:
    struct Props {
        ClientUpdateDecision decision = {};
        qint64 configurationRevision = 0;
        ClientUpdateDownloadLauncher *launcher = nullptr;
        QWidget *workspace = nullptr;  // the boundary takes it as a child
        // True when installing may proceed.
        std::function<async::Future<bool>()> prepareUpdate = {};
        std::function<void()> onSignOut = {};
        std::function<void()> onDownloadUnavailable = {};
    };

    explicit ClientWorkspaceUpdateBoundary(Props props, QWidget *parent = nullptr);
    // A new decision from the host, with the revision of the policy it comes from.
    void setDecision(ClientUpdateDecision decision, qint64 configurationRevision);

    bool isDismissed() const { return dismissed_; }
    bool isBusy() const { return busy_; }

private:
    async::Future<void> download();
    void applyState();

    Props props_;
    QVBoxLayout *layout_;
    ClientUpdateRecommendationBanner *banner_ = nullptr;
    ClientUpdateBlockedView *blocked_ = nullptr;
    bool dismissed_ = false;
    bool busy_ = false;
    quint64 generation_ = 0;  // grows with every decision the host gives
};

// Asks whether to install: title the action word, the versions and the warning to end the calls.
async::Future<bool> confirmClientUpdate(QWidget *parent, const ClientUpdateDecision &decision);

}  // namespace vexo
