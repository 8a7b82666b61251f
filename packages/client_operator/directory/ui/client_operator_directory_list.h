#pragma once

// The one list of the directory pages: fixed 30 px rows over any number of entries, drawn by a
// pool of row widgets — the rows in view and two more on each side — re-bound as the list scrolls
// and whenever its content changes. An entry is never a widget of its own, so a list of 10,000
// users costs as little as one of 30. The caller owns the scroll position (a VexoScrollController
// in pixels) and hands the rows out by index on demand.
//   - A bound row carries its key as objectName, so tests find the rows in view by key.
//   - Hover and open-menu marks are kept here by key, so they stay with their entry when the
//     list changes or scrolls under them.
//
//     auto *list = new ClientOperatorDirectoryList({.count = entries.size(),
//                                                   .itemAt = [=](int i) { return rowOf(entries[i]); },
//                                                   .controller = &scroll_,
//                                                   .key = "client-operator-favorites-list"});
//     scroll_.jumpTo(0);   // the rows are re-bound before jumpTo returns

#include <QWidget>
#include <functional>
#include <variant>
#include <vector>

#include "client_operator/directory/ui/client_operator_department_entry_row.h"
#include "client_operator/directory/ui/client_operator_directory_entry_row.h"
#include "client_operator/directory/ui/client_operator_directory_style.h"
#include "platform/async/stream.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

namespace vexo {

class VexoScrollBar;

using ClientOperatorDirectoryListItem =
    std::variant<ClientOperatorDirectoryEntryRow::Props, ClientOperatorDepartmentEntryRow::Props>;

class ClientOperatorDirectoryList : public QWidget {
    Q_OBJECT
public:
    struct Props {
        int count = 0;
        // Asked only for the rows in the pool's window, each time they are bound.
        std::function<ClientOperatorDirectoryListItem(int index)> itemAt = {};
        // None: the list keeps no position and shows its top.
        VexoScrollController *controller = nullptr;
        QString key = {};
    };

    explicit ClientOperatorDirectoryList(Props props, QWidget *parent = nullptr);
    ~ClientOperatorDirectoryList() override;
    const Props &props() const { return props_; }
    // Always re-binds: the content behind itemAt may have changed under the same count.
    void setProps(Props props);

    // The row widgets the list holds, bound or not.
    int pooledRowCount() const { return int(entryRows_.size() + departmentRows_.size()); }
    // The bound rows, top to bottom.
    std::vector<QWidget *> boundRows() const;
    QWidget *rowForKey(const QString &key) const;
    VexoScrollBar *scrollBar() const { return scrollBar_; }
    QWidget *viewport() const { return viewport_; }
    const QString &hoveredKey() const { return hoveredKey_; }
    const QString &menuKey() const { return menuKey_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    struct Slot {
        int index = -1;
        QWidget *row = nullptr;
    };

    void attach();
    void detach();
    void updateExtents();
    void bind();
    double offset() const;
    ClientOperatorDirectoryEntryRow *takeEntryRow(std::size_t &used);
    ClientOperatorDepartmentEntryRow *takeDepartmentRow(std::size_t &used);
    void marksChanged(const QString &key, bool hovered, bool menuOpen);

    Props props_;
    ClientOperatorDirectoryRowStyle style_;
    QWidget *viewport_ = nullptr;
    VexoScrollBar *scrollBar_ = nullptr;
    VexoScrollController ownController_;
    VexoScrollController *attached_ = nullptr;
    async::StreamSubscription positions_;
    std::vector<ClientOperatorDirectoryEntryRow *> entryRows_;
    std::vector<ClientOperatorDepartmentEntryRow *> departmentRows_;
    std::vector<Slot> slots_;
    QString hoveredKey_;
    QString menuKey_;
    bool binding_ = false;
};

}  // namespace vexo
