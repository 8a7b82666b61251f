#pragma once

// VexoChoiceList: a list of fixed-height rows that makes only the rows it shows. The owner gives the
// number of rows and a builder for the row at an index; scrolling (the wheel or the bar) makes the
// newly shown rows and drops the hidden ones, and reset() rebuilds after the data changed. With
// alwaysShowBar the bar stays visible even when everything fits.
//
//     auto *list = new VexoChoiceList({.rowCount = n, .rowHeight = 34,
//                                      .buildRow = [this](int i) { return makeRow(i); },
//                                      .key = "vexo-filter-multiple-list"});

#include <QWidget>
#include <functional>
#include <map>

class QScrollBar;

namespace vexo {

class VexoChoiceList : public QWidget {
    Q_OBJECT
public:
    struct Props {
        int rowCount = 0;
        int rowHeight = 26;
        std::function<QWidget *(int)> buildRow = {};
        bool alwaysShowBar = false;
        int minimumThumb = 18;
        QString key = {};
    };

    explicit VexoChoiceList(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }

    // Rebuilds every shown row, for `rowCount` rows now; the offset stays where it can.
    void reset(int rowCount);
    void scrollToTop();
    int offset() const;
    int contentHeight() const { return props_.rowCount * props_.rowHeight; }
    // How many rows exist as widgets now.
    int builtRows() const { return static_cast<int>(rows_.size()); }
    QScrollBar *scrollBar() const { return bar_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void relayout();
    void clearRows();

    Props props_;
    QScrollBar *bar_;
    QWidget *viewport_;
    std::map<int, QWidget *> rows_;
};

}  // namespace vexo
