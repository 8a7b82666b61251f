#pragma once

// ClientSupervisorStatusHistoryTable: the status intervals grouped by day, as one list of 34 px
// lines (each day's header line, then its rows) under a column header ("Время ↑"/"Время ↓", which
// toggles the order, "Оператор", "Комментарий", "Длительность"). Only the lines in view exist, taken
// from one pool as the list scrolls. The day of the line at the top stays pinned over the list
// ("supervisor-status-history-pinned-day", ignoring the pointer) until the next day's header pushes
// it out. At least 560 wide: a narrower table scrolls sideways. Both offsets live in the caller's
// scroll controllers, so they outlast the table.
//
//     auto *table = new ClientSupervisorStatusHistoryTable({.groups = state.groups,
//                                                           .verticalController = &vertical,
//                                                           .horizontalController = &horizontal,
//                                                           .oldestFirst = true,
//                                                           .onToggleSort = [this] { toggleSort(); }});

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "client_supervisor/status_history/client_supervisor_status_history_row.h"
#include "platform/async/lifetime.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

namespace vexo {

class VexoScrollBar;

class ClientSupervisorStatusHistoryTable : public QWidget {
    Q_OBJECT
public:
    static constexpr int lineHeight = 34;
    static constexpr int minimumTableWidth = 560;
    static constexpr int timeWidth = 66;
    static constexpr int durationWidth = 80;

    struct Props {
        QList<ClientSupervisorStatusHistoryGroup> groups = {};
        VexoScrollController *verticalController = nullptr;
        VexoScrollController *horizontalController = nullptr;
        bool oldestFirst = true;
        std::function<void()> onToggleSort = {};
    };

    // A day's header line and the lines of its rows: [headerIndex, endIndex).
    struct DayRun {
        QString dateText;
        qsizetype headerIndex = 0;
        qsizetype endIndex = 0;
    };
    struct Entry {
        qsizetype run = 0;
        // None for the day's header line.
        const ClientSupervisorStatusHistoryRow *row = nullptr;
    };

    explicit ClientSupervisorStatusHistoryTable(Props props, QWidget *parent = nullptr);
    ~ClientSupervisorStatusHistoryTable() override;

    const Props &props() const { return props_; }
    void setProps(Props props);

    const std::vector<Entry> &entries() const { return entries_; }
    const std::vector<DayRun> &runs() const { return runs_; }
    int tableWidth() const;
    // The pinned header's top (0, or less while the next day pushes it out), none when nothing is
    // pinned at the vertical offset.
    static std::optional<int> pinnedTop(const std::vector<Entry> &entries, const std::vector<DayRun> &runs,
                                        double offset, qsizetype *run = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    class Line;
    class ColumnHeader;
    class DayHeader;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void rebuildEntries();
    void attachControllers(const Props *previous);
    void arrange();
    void bindLines();
    int bodyHeight() const;
    bool scrollsSideways() const;

    Props props_;
    std::vector<DayRun> runs_;
    std::vector<Entry> entries_;
    QWidget *viewport_ = nullptr;
    QWidget *list_ = nullptr;
    ColumnHeader *header_ = nullptr;
    DayHeader *pinned_ = nullptr;
    std::vector<Line *> lines_;
    VexoScrollBar *verticalBar_ = nullptr;
    VexoScrollBar *horizontalBar_ = nullptr;
    async::Lifetime scrolling_;
    VexoThemeCache theme_{this};
};

}  // namespace vexo
