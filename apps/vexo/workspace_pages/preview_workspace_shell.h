#pragma once

// PreviewWorkspaceShell: a workspace whose modules are not here yet, as a navigation shell over
// its sections with, in place of their content, a centred notice under the workspace's icon and
// title and the section's label. The reports workspace is the one that uses it.
//
//     auto *reports = new PreviewWorkspaceShell(PreviewWorkspaceShell::reports(
//         route.section, [this](const QString &id) { navigate(reportsRoute(id)); }, hostActions));
//
// Choosing the current section does nothing; an unknown section shows the first.

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "vexo_ui/controls/vexo_adaptive_navigation_layout.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;

namespace vexo {

class VexoGlyph;

class PreviewWorkspaceShell : public QWidget {
    Q_OBJECT
public:
    struct Props {
        char16_t icon = VexoIcon::document;
        QString title = {};
        std::vector<VexoAdaptiveNavigationDestination> destinations = {};
        QString section = {};
        std::function<void(const QString &)> onSelect = {};
        std::vector<VexoAdaptiveNavigationAction> actions = {};
    };

    // The reports workspace: "summary", "calls" and "exports" under "Отчёты".
    static Props reports(QString section, std::function<void(const QString &)> onSelect,
                         std::vector<VexoAdaptiveNavigationAction> actions = {});
    // The position of the destination named `section`; the first when none is.
    static int selectedIndex(const std::vector<VexoAdaptiveNavigationDestination> &destinations,
                             const QString &section);

    explicit PreviewWorkspaceShell(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    VexoAdaptiveNavigationLayout *navigation() const { return navigation_; }
    // The label of the section shown.
    QString sectionLabel() const;

protected:
    bool event(QEvent *event) override;

private:
    void select(int index);
    void restyle();
    VexoAdaptiveNavigationLayout::Props navigationProps();

    Props props_;
    VexoThemeCache theme_{this};
    VexoAdaptiveNavigationLayout *navigation_ = nullptr;
    VexoGlyph *icon_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *section_ = nullptr;
    QLabel *notice_ = nullptr;
};

}  // namespace vexo
