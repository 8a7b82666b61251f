#pragma once

// The frame of the signed-in window: a top bar with a button per workspace and the notification
// button, the workspace's page, an optional right pane the user resizes by its left edge, and a
// bottom bar with the actions and the user's status. The host fills the slots and keeps the
// pane's width: a drag reports the new width and the host sets it back.
//
//     ClientApplicationWorkspaceShell shell({.destinations = {{"operator", "Оператор", icon}},
//                                            .currentWorkspace = "operator", .body = page, …});
//     shell.setRightPaneWidth(width);   // after onRightPaneWidthChanged
//
// Every part carries a stable objectName ("client-application-top-bar", …).

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QToolButton;

namespace vexo {

struct ClientApplicationWorkspaceDestination {
    QString id;
    QString label;
    QIcon icon;
};

struct ClientApplicationWorkspaceShellSlots {
    QList<ClientApplicationWorkspaceDestination> destinations = {};
    QString currentWorkspace = {};
    std::function<void(const QString &)> onWorkspaceSelected = {};
    QWidget *body = nullptr;
    QWidget *notificationButton = nullptr;
    QWidget *leadingAction = nullptr;
    QList<QWidget *> actions = {};
    QWidget *userStatus = nullptr;
    QWidget *rightPane = nullptr;
    bool rightPaneVisible = false;
    QWidget *statusSegment = nullptr;
    std::optional<QColor> footerColor = {};
    double rightPaneWidth = 360;
    std::function<void(double)> onRightPaneWidthChanged = {};
};

class ClientApplicationWorkspaceShell : public QWidget {
public:
    static constexpr double minRightPaneWidth = 260;
    static constexpr double maxRightPaneWidth = 500;
    static constexpr double minMainWidth = 240;
    static constexpr int labelBreakpoint = 760;
    static constexpr int topBarHeight = 48;
    static constexpr int bottomBarHeight = 44;
    static constexpr int resizeHandleWidth = 9;

    struct PaneBounds {
        double lower;
        double upper;
    };
    // The pane's width bounds in a shell `shellWidth` wide; none: unbounded.
    static PaneBounds rightPaneBounds(std::optional<double> shellWidth);

    explicit ClientApplicationWorkspaceShell(ClientApplicationWorkspaceShellSlots shellSlots,
                                             QWidget *parent = nullptr);

    // Another workspace became current: its button is drawn selected and the underline moves to it.
    void setCurrentWorkspace(const QString &workspace);
    // The host's width, clamped to the bounds of the shell's current width.
    void setRightPaneWidth(double width);
    double rightPaneWidth() const { return slots_.rightPaneWidth; }
    // What the pane is shown at now.
    double clampedRightPaneWidth() const;
    bool showsLabels() const { return showsLabels_; }

    // The bars and the middle at their least; with the pane shown, the main part keeps
    // minMainWidth beside the narrowest pane.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildTopBar();
    QWidget *buildBottomBar();
    void applyWidth();

    ClientApplicationWorkspaceShellSlots slots_;
    QList<QToolButton *> buttons_;
    QList<QWidget *> indicators_;
    QWidget *pane_ = nullptr;
    QWidget *paneDivider_ = nullptr;
    QWidget *handle_ = nullptr;
    QWidget *rightFooter_ = nullptr;
    bool showsLabels_ = false;
    std::optional<double> dragStartX_;
    double dragStartWidth_ = 0;
};

}  // namespace vexo
