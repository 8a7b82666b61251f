#pragma once

// The "Агенты" tab of the task editor page and its parts:
//   - ClientSupervisorTaskAgentSettingsGeometry: the widths of the settings table's columns for the
//     width it has: value columns C = max(W/10, 80), trailing T = W/4, name N = max(W - 4C - T, 150);
//   - ClientSupervisorTaskAgentNumericCell: a borderless, right-aligned monospaced digits-only input
//     that commits its number 120 ms after the last change, at once on Enter and on focus loss;
//   - ClientSupervisorTaskAgentSettingsView: the table of the task's agents by department with the
//     "Активен" and "Разрешение" header toggles over every editable agent, scrolling sideways when
//     narrower than the table;
//   - ClientSupervisorTaskAgentsTab: the toolbar (import, the two searches of the filling mode, the
//     "Наполнение" switch), the filling failure bar, and the settings table or the filling area.
// The tab only shows what the page gives it and reports every press to the page's callbacks; the
// page owns the search texts, the debounce and the mode. UI thread only.
//
//     auto *tab = new ClientSupervisorTaskAgentsTab({.agentSearch = &search, ...});
//     tab->render(controller.state(), fillingMode, importing);

#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "client_supervisor/tasks/client_supervisor_task_editor_controller.h"
#include "client_supervisor/tasks/ui/client_supervisor_task_editor_style.h"
#include "platform/async/lifetime.h"
#include "platform/async/timer.h"
#include "vexo_ui/controls/vexo_text_controller.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QGraphicsOpacityEffect;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace vexo {

class ClientSupervisorAgentImportButton;
class VexoAnimation;
class VexoCheckBox;
class VexoInfoBar;
class VexoButton;
class VexoTextInput;
class VexoToggleSwitch;

struct ClientSupervisorTaskAgentSettingsGeometry {
    int valueWidth = 0;
    int nameWidth = 0;
    int trailingWidth = 0;

    int tableWidth() const { return nameWidth + 4 * valueWidth + trailingWidth; }
    // An available width that is not finite (or not positive) counts as 900.
    static ClientSupervisorTaskAgentSettingsGeometry of(double available);
    friend bool operator==(const ClientSupervisorTaskAgentSettingsGeometry &,
                           const ClientSupervisorTaskAgentSettingsGeometry &) = default;
};

class ClientSupervisorTaskAgentNumericCell : public QLineEdit {
    Q_OBJECT
public:
    struct Props {
        qint64 value = 0;
        bool enabled = true;
        std::function<void(qint64)> onChanged = {};
        QString accessibleName = {};
        QString key = {};
    };

    explicit ClientSupervisorTaskAgentNumericCell(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    // Shows the new value unless the cell has the focus, when the text is the user's.
    void setProps(Props props);
    bool commitPending() const { return commit_.isActive(); }

protected:
    bool event(QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyTheme();
    void filterEdit(const QString &text);
    void commitValue();

    Props props_;
    ClientSupervisorTaskAgentsStyle style_;
    VexoThemeCache theme_{this};
    async::Timer commit_;
    bool hovered_ = false;
    async::Alive alive_;
};

class ClientSupervisorTaskAgentSettingsView : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QList<ClientSupervisorTaskEditorAgentGroup> groups = {};
        bool enabled = true;
        std::function<void(const QString &userId, SupervisorTaskAgentSettings settings)> onAgentSettings = {};
        std::function<void(bool active)> onAllActive = {};
        std::function<void(bool managed)> onAllManaged = {};
    };

    explicit ClientSupervisorTaskAgentSettingsView(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorTaskAgentSettingsView() override;
    void setProps(Props props);
    const ClientSupervisorTaskAgentSettingsGeometry &geometry() const { return geometry_; }
    QScrollArea *table() const { return table_; }

    class Row;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply();
    void rebuildRows();
    void applyGeometry();

    Props props_;
    ClientSupervisorTaskAgentsStyle style_;
    VexoThemeCache theme_{this};
    ClientSupervisorTaskAgentSettingsGeometry geometry_;
    QScrollArea *table_;
    QWidget *surface_;
    QWidget *header_;
    VexoCheckBox *activeToggle_ = nullptr;
    VexoCheckBox *managedToggle_ = nullptr;
    std::optional<bool> activeValue_;
    std::optional<bool> managedValue_;
    QLabel *empty_;
    QScrollArea *list_;
    QWidget *rowsHost_ = nullptr;
    QVBoxLayout *rowsColumn_ = nullptr;
    QStringList structure_;
    std::vector<Row *> rows_;
};

class ClientSupervisorTaskAgentsTab : public QWidget {
    Q_OBJECT
public:
    struct Props {
        VexoTextController *agentSearch = nullptr;
        VexoTextController *includedAgentSearch = nullptr;
        std::function<void(const QString &)> onAgentSearchChanged = {};
        std::function<void(const QString &)> onIncludedAgentSearchChanged = {};
        std::function<void(bool)> onFillingChanged = {};
        // None: the import button stays disabled.
        std::function<void()> onImport = {};
        std::function<void()> onRetryFilling = {};
        std::function<void(const QString &userId, SupervisorTaskAgentSettings settings)> onAgentSettings = {};
        std::function<void(bool active)> onAllActive = {};
        std::function<void(bool managed)> onAllManaged = {};
    };

    explicit ClientSupervisorTaskAgentsTab(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorTaskAgentsTab() override;
    void render(const ClientSupervisorTaskEditorState &state, bool fillingMode, bool importing);

    ClientSupervisorTaskAgentSettingsView *settingsView() const { return settings_; }
    // Where the filling view goes; empty for now.
    QWidget *fillingView() const { return filling_; }

private:
    void crossFade(QWidget *shown);

    Props props_;
    ClientSupervisorTaskAgentsStyle style_;
    VexoThemeCache theme_{this};
    ClientSupervisorAgentImportButton *import_;
    VexoTextInput *includedSearch_;
    VexoTextInput *agentSearch_;
    QWidget *rightSpace_;
    QLabel *fillingLabel_;
    VexoToggleSwitch *fillingToggle_;
    VexoInfoBar *fillingFailure_;
    QLabel *fillingFailureText_;
    VexoButton *fillingRetry_;
    QStackedLayout *modes_;
    ClientSupervisorTaskAgentSettingsView *settings_;
    QWidget *filling_;
    QGraphicsOpacityEffect *fade_ = nullptr;
    std::unique_ptr<VexoAnimation> fadeAnimation_;
    std::optional<bool> shownMode_;
};

}  // namespace vexo
