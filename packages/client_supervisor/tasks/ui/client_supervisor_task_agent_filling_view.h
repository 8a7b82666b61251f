#pragma once

// The filling mode of the task editor's "Агенты" tab: the agents of the task ("Агенты") and the
// available agents of the supervisor's departments ("Доступные") in two panels that trade agents
// by drag and drop, one agent or a whole department at a time.
//   - AgentFillingPayload: what a drag carries, the user ids and the side it started on;
//   - formatFillingDuration: "ММ:СС" under an hour, else "Ч:ММ:СС" (125 h: "125:00:00");
//   - FillingStatCell: one statistics figure, monospaced and right-aligned, "—" without one;
//   - AgentFillingRow: one agent line with its calls and talk time (in the task on the included
//     side, over all tasks on the available one), draggable when the agent is editable;
//   - AgentDepartmentRow: a department line that drags every editable agent of the department on
//     its side, also those the search hides;
//   - AgentFillingPanel: one side, a drop target that takes only drags from the other side while
//     enabled, lit while such a drag hovers;
//   - AgentFillingView: both panels in the transfer layout, "Агенты" first.
// The view holds no state: a drop calls onMove(ids, side dropped on) and the page renders the
// controller's new groups. UI thread only.
//
//     auto *filling = new AgentFillingView({.included = state.includedAgentGroups,
//                                           .available = state.availableAgentGroups,
//                                           .enabled = !state.saving,
//                                           .onMove = [&](const QStringList &ids, bool in) {
//                                               editor.setAgentsIncluded(ids, in); }});

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <any>
#include <functional>
#include <optional>
#include <vector>

#include "client_supervisor/tasks/client_supervisor_task_editor_controller.h"
#include "platform/time/date_time.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace vexo {

class ClientSupervisorAgentTransferHeader;
class ClientSupervisorAgentTransferLayout;
class ClientSupervisorAgentTransferPanel;
class ClientSupervisorAgentTransferGroupRow;
class ClientSupervisorTextBlock;
class VexoDragSource;
class VexoDropTarget;
class VexoGlyph;

struct AgentFillingPayload {
    QStringList userIds;
    bool fromIncluded = false;
};

QString formatFillingDuration(Duration duration);

struct AgentFillingStyle {
    int rowHeight = 30;
    int rowInset = 12;
    int markSize = 12;
    int markGap = 4;
    int nameSize = 12;
    int nameLines = 2;
    int callsWidth = 60;
    int durationWidth = 100;
    int statSize = 11;
    int statPadding = 8;
    int statLines = 2;
    int captionSize = 11;
    int emptySize = 12;
    int rule = 1;
};

class FillingStatCell : public QWidget {
    Q_OBJECT
public:
    FillingStatCell(int width, QWidget *parent = nullptr);
    // None shows "—".
    void setText(std::optional<QString> text);
    QString shownText() const;
    QFont textFont() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AgentFillingStyle style_;
    VexoThemeCache theme_{this};
    std::optional<QString> text_;
};

class AgentFillingRow : public QWidget {
    Q_OBJECT
public:
    AgentFillingRow(const ClientSupervisorTaskEditorAgentRow &row, bool included, bool enabled,
                    QWidget *parent = nullptr);
    void setRow(const ClientSupervisorTaskEditorAgentRow &row, bool enabled);

    VexoDragSource *source() const { return source_; }
    VexoGlyph *mark() const { return mark_; }
    FillingStatCell *calls() const { return calls_; }
    FillingStatCell *duration() const { return duration_; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AgentFillingStyle style_;
    VexoThemeCache theme_{this};
    bool included_;
    QWidget *content_;
    VexoDragSource *source_;
    VexoGlyph *mark_;
    ClientSupervisorTextBlock *name_;
    FillingStatCell *calls_;
    FillingStatCell *duration_;
};

class AgentDepartmentRow : public QWidget {
    Q_OBJECT
public:
    AgentDepartmentRow(const ClientSupervisorTaskEditorAgentGroup &group, bool included, bool enabled,
                       QWidget *parent = nullptr);
    void setGroup(const ClientSupervisorTaskEditorAgentGroup &group, bool enabled);

    VexoDragSource *source() const { return source_; }
    ClientSupervisorAgentTransferGroupRow *groupRow() const { return groupRow_; }

private:
    bool included_;
    VexoDragSource *source_;
    ClientSupervisorAgentTransferGroupRow *groupRow_;
};

class AgentFillingPanel : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QList<ClientSupervisorTaskEditorAgentGroup> groups = {};
        bool included = false;
        bool enabled = true;
        std::function<void(const QStringList &userIds, bool included)> onMove = {};
    };

    explicit AgentFillingPanel(Props props, QWidget *parent = nullptr);
    ~AgentFillingPanel() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    bool accepts(const std::any &payload) const;
    bool isHighlighted() const { return highlighted_; }
    VexoDropTarget *dropTarget() const { return target_; }
    ClientSupervisorAgentTransferPanel *panel() const { return panel_; }

protected:
    bool event(QEvent *event) override;

private:
    void rebuild();
    void applyCaptions();
    void setHighlighted(bool highlighted);

    Props props_;
    AgentFillingStyle style_;
    VexoThemeCache theme_{this};
    bool highlighted_ = false;
    VexoDropTarget *target_;
    ClientSupervisorAgentTransferPanel *panel_;
    ClientSupervisorAgentTransferHeader *header_;
    ClientSupervisorTextBlock *callsCaption_;
    ClientSupervisorTextBlock *durationCaption_;
    QWidget *body_;
    QStackedLayout *stack_;
    ClientSupervisorTextBlock *empty_;
    QScrollArea *list_;
    QWidget *lines_ = nullptr;
    QStringList structure_;
    std::vector<QWidget *> rows_;
};

class AgentFillingView : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QList<ClientSupervisorTaskEditorAgentGroup> included = {};
        QList<ClientSupervisorTaskEditorAgentGroup> available = {};
        bool enabled = true;
        std::function<void(const QStringList &userIds, bool included)> onMove = {};
        QString key = {};
    };

    explicit AgentFillingView(Props props, QWidget *parent = nullptr);
    void setProps(Props props);

    AgentFillingPanel *includedPanel() const { return included_; }
    AgentFillingPanel *availablePanel() const { return available_; }
    ClientSupervisorAgentTransferLayout *transferLayout() const { return layout_; }

private:
    Props props_;
    AgentFillingPanel *included_;
    AgentFillingPanel *available_;
    ClientSupervisorAgentTransferLayout *layout_;
};

}  // namespace vexo
