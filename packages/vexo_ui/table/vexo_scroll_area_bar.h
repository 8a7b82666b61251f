#pragma once

// VexoScrollAreaBar: gives a stock scroll area the kit's vertical scrollbar in place of the style's.
// The area's own bar is switched off but keeps the position (code that reads or sets its value goes
// on working); the kit's bar lies over the right edge of the viewport, shown only while there is
// anything to scroll, and follows and moves that position.
//
//     auto *list = new QScrollArea(this);
//     new VexoScrollAreaBar(list, "client-operator-statistics-scrollbar");   // owned by the area

#include <QObject>
#include <QString>

#include "platform/async/lifetime.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

class QAbstractScrollArea;

namespace vexo {

class VexoScrollBar;

class VexoScrollAreaBar : public QObject {
public:
    VexoScrollAreaBar(QAbstractScrollArea *area, const QString &key);
    ~VexoScrollAreaBar() override;

    VexoScrollBar *bar() const { return bar_; }
    VexoScrollController &controller() { return controller_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();
    void place();

    QAbstractScrollArea *area_;
    VexoScrollController controller_;
    VexoScrollBar *bar_;
    bool syncing_ = false;
    async::Lifetime lifetime_;
};

}  // namespace vexo
