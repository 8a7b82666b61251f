#pragma once

// VexoUserStatusMenu: the control of the title area with which an operator sees and changes his
// work status and signs out. The 24 px button shows the effective status's label and a two-colour
// mark (the chosen manual status outside, the effective one inside; a progress ring over it while a
// change is pending). Pressing it, when enabled, opens a menu above it, aligned to its right: the
// options with the chosen one marked, a separator and "Выйти". The menu changes nothing itself: once
// the menu's closing fade has ended, and only if the control is still shown, it calls onSelected with
// the chosen option or onLogout, once per choice. A dismissed menu reports nothing.
// VexoUserLogoutButton is the plain "Выйти" button shown instead for a user without an operator
// status.
//
//     auto *status = new VexoUserStatusMenu({
//         .effectiveOption = VexoOperatorStatusCatalog::userStatusOption(OperatorWorkStatus::onCall, theme),
//         .selectedOption = VexoOperatorStatusCatalog::userStatusOption(OperatorWorkStatus::available,
//         theme), .options = VexoOperatorStatusCatalog::manualStatusOptions(theme), .onSelected =
//         [this](const VexoUserStatusOption &option) { requestStatus(option.name); }, .onLogout = [this] {
//         signOut(); }});

#include <QAbstractButton>
#include <functional>
#include <vector>

#include "platform/async/lifetime.h"
#include "vexo_ui/controls/vexo_operator_status_catalog.h"
#include "vexo_ui/controls/vexo_user_status_menu_style.h"
#include "vexo_ui/foundation/vexo_flyout.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

class VexoLayeredStatusIndicator;
class VexoProgressRing;
class VexoButton;

class VexoUserStatusMenu : public QAbstractButton {
    Q_OBJECT
public:
    struct Props {
        VexoUserStatusOption effectiveOption;
        VexoUserStatusOption selectedOption;
        std::vector<VexoUserStatusOption> options;
        std::function<void(const VexoUserStatusOption &)> onSelected = {};
        std::function<void()> onLogout = {};
        bool enabled = true;
        bool pending = false;
    };

    explicit VexoUserStatusMenu(Props props, QWidget *parent = nullptr);
    ~VexoUserStatusMenu() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    VexoFlyoutController &flyout() { return flyout_; }
    // The button's fill: none (transparent) at rest.
    std::optional<QColor> background() const;
    // The label as shown (elided to the room the row leaves).
    QString shownLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    static constexpr int logoutResult = -1;

    void applyProps();
    void openMenu();
    QWidget *buildMenu();
    void choose(int result);
    void report(int result, const std::vector<VexoUserStatusOption> &options);
    QFont labelFont() const;
    QRect labelRect() const;
    QRect markRect() const;
    int labelWidth() const;
    int rowWidth() const;

    Props props_;
    VexoUserStatusMenuStyle style_;
    VexoThemeCache theme_{this};
    VexoLayeredStatusIndicator *mark_ = nullptr;
    VexoProgressRing *ring_ = nullptr;
    bool hovered_ = false;
    async::Alive alive_;
    std::optional<async::Future<void>> closingRoute_;
    VexoFlyoutController flyout_;
};

class VexoUserLogoutButton : public QWidget {
    Q_OBJECT
public:
    struct Props {
        std::function<void()> onPressed = {};
    };

    explicit VexoUserLogoutButton(Props props, QWidget *parent = nullptr);
    VexoButton *button() const { return button_; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    VexoButton *button_ = nullptr;
};

}  // namespace vexo
