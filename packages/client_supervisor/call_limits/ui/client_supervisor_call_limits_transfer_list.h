#pragma once

// ClientSupervisorCallLimitsTransferList: one side of the call-limits editor, the operators with a
// limit ("Агенты", with the column caption "Лимит" and a limit input per operator) or the
// available ones ("Доступные"). It is a drop target over an agent transfer panel whose body is a
// lazy list of 30 px items: each department's row, then its operators that the search shows; a
// hint takes the list's place when there is nothing to show.
//   - A department row drags every operator of the department that the supervisor may change,
//     also those the search hides; an operator's name part drags that operator. Locked items (and
//     every item of a disabled list) do not drag.
//   - The list takes a drag from the other list only, with at least one operator, while enabled:
//     it lights up while such a drag hovers and hands the ids to onTransfer with its own side.
//   - A limit input shows the page's invalid text for its operator when there is one, else the
//     limit; a new limit from outside replaces the text unless the text already reads as it, and
//     a new input revision (an import) replaces every text.
//
//     auto *included = new ClientSupervisorCallLimitsTransferList(
//         {.groups = state.includedGroups, .included = true, .enabled = !busy,
//          .invalidTexts = invalid, .onTransfer = transfer, .onLimitChanged = changeLimit,
//          .key = "call-limits-included"});
//
// UI thread only.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <any>
#include <functional>
#include <vector>

#include "client_supervisor/call_limits/client_supervisor_call_limits_controller.h"

namespace vexo {

class ClientSupervisorAgentTransferHeader;
class ClientSupervisorAgentTransferPanel;
class ClientSupervisorLazyList;
class ClientSupervisorTextBlock;
class VexoDropTarget;

class ClientSupervisorCallLimitsTransferList : public QWidget {
    Q_OBJECT
public:
    // What a drag of this editor carries: the operators' ids as the directory spells them.
    struct LimitDrag {
        QStringList userIds;
        bool fromIncluded = false;
    };

    struct Props {
        QList<ClientSupervisorCallLimitGroup> groups = {};
        bool included = false;
        bool enabled = true;
        int inputRevision = 0;
        // The raw texts of the limit inputs that hold no valid limit, by the operator's key.
        QMap<QString, QString> invalidTexts = {};
        std::function<void(const QStringList &userIds, bool included)> onTransfer = {};
        std::function<void(const QString &userId, const QString &text)> onLimitChanged = {};
        QString key = {};
    };

    static constexpr int itemHeight = 30;
    static constexpr int limitInputWidth = 80;

    explicit ClientSupervisorCallLimitsTransferList(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorCallLimitsTransferList() override;
    const Props &props() const { return props_; }
    void setProps(Props props);

    bool accepts(const std::any &payload) const;
    bool isHighlighted() const { return highlighted_; }
    VexoDropTarget *dropTarget() const { return target_; }
    ClientSupervisorAgentTransferPanel *panel() const { return panel_; }
    // The list of items; null while the hint shows.
    ClientSupervisorLazyList *list() const;
    int itemCount() const { return static_cast<int>(items_.size()); }

private:
    struct Item {
        int group = 0;
        int row = -1;  // -1: the department's own row
    };
    class Line;

    void rebuildItems();
    void showBody();
    void bindLine(QWidget *line, int index);
    void setHighlighted(bool highlighted);

    Props props_;
    std::vector<Item> items_;
    bool highlighted_ = false;
    VexoDropTarget *target_;
    ClientSupervisorAgentTransferPanel *panel_;
    ClientSupervisorAgentTransferHeader *header_;
    QWidget *body_;
    ClientSupervisorTextBlock *hint_;
    ClientSupervisorLazyList *list_;
};

}  // namespace vexo
