#pragma once

// ClientSupervisorLazyList: a vertical list of lines of one height that builds only the lines in
// view. It keeps a pool of line widgets for the visible lines and two spares, and scrolling binds
// those widgets to the lines that come into view; the lines' data stays with the owner, who makes a
// line widget with `make` and fills it for an index with `bind`.
//
//     auto *list = new ClientSupervisorLazyList({.rowCount = rows.size(), .rowHeight = 36,
//                                                .make = [] { return new Line; },
//                                                .bind = [&](QWidget *w, int i) { fill(w, rows[i]); }});
//
// Use on the UI thread.

#include <QAbstractScrollArea>
#include <functional>
#include <vector>

namespace vexo {

class ClientSupervisorLazyList : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct Props {
        int rowCount = 0;
        int rowHeight = 28;
        std::function<QWidget *()> make = {};
        std::function<void(QWidget *, int)> bind = {};
        int spares = 2;
        QString key = {};
    };

    explicit ClientSupervisorLazyList(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    // A new count (the lines may all differ): binds every pooled line again.
    void setRowCount(int rowCount);
    // The data of the lines changed: binds every pooled line again.
    void rebindAll();

    int pooledRowCount() const { return int(pool_.size()); }
    // The line widget bound to `index`; none when that line is out of view.
    QWidget *lineAt(int index) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    void sync(bool rebind);

    Props props_;
    struct Slot {
        QWidget *widget = nullptr;
        int index = -1;
    };
    std::vector<Slot> pool_;
};

}  // namespace vexo
