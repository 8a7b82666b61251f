#pragma once

// The data table's light cells: a text cell paints its text itself, at most maxLines lines with an
// ellipsis, in the caption style at 12 pixels in textPrimary unless a style is given; a numeric cell
// is a text cell in the monospace style, aligned right, so that figures do not jump. A widget cell is
// a factory for the pages' own controls, called when its row is bound to an index.
//
//     row.cells.insert("name", VexoDataTableTextCell::Props{.text = name, .tooltip = name});
//     row.cells.insert("calls", VexoDataTableNumericCell{.text = QString::number(calls)});
//     row.cells.insert("actions", VexoDataTableWidgetCell{[] { return new VexoIconButton(...); }});

#include <QStaticText>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "vexo_ui/foundation/vexo_text_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {

namespace detail {
// `text` broken into at most `maxLines` lines of `width`, the last one elided when more is left.
QStringList elidedLines(const QString &text, const QFont &font, int width, int maxLines);
// `text` broken only between words into at most `maxLines` lines of `width`: a word wider than the
// width stands elided on a line of its own, and the last line ends in an ellipsis after the words
// that fit when more is left. A title so never shows a word cut in two.
QStringList wordLines(const QString &text, const QFont &font, int width, int maxLines);
}  // namespace detail

class VexoDataTableTextCell : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString text = {};
        QString tooltip = {};
        std::optional<VexoTextStyle> style = {};
        bool monospace = false;
        Qt::AlignmentFlag textAlign = Qt::AlignLeft;
        int maxLines = 2;
        QString key = {};
        bool wholeWords = false;  // lines break only between words, as a header title's do
        friend bool operator==(const Props &, const Props &) = default;
    };

    explicit VexoDataTableTextCell(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);

    // The style the text is painted in, in this widget's theme.
    VexoTextStyle textStyle() const;
    // The width of the text on one line.
    int naturalWidth() const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    Props props_;
    VexoThemeCache theme_{this};
    VexoTextStyle fontStyle_;
    QFont font_;
    QString fontKey_;
    QColor color_;
    // The lines as painted, worked out once per text and width: a scrolling table repaints its
    // cells far more often than their text or width changes.
    // Each line is shaped once, into a static text, and only drawn on later frames.
    struct Line {
        QStaticText text;
        QPointF topLeft;
    };
    QStaticText single_;  // the whole text on one line, shaped when the text or the font changes
    int naturalWidth_ = 0;
    std::vector<Line> lines_;
    int linesWidth_ = -1;
    int linesHeight_ = -1;
};

struct VexoDataTableNumericCell {
    QString text = {};
    std::optional<VexoTextStyle> style = {};
    QString tooltip = {};
    VexoDataTableTextCell::Props textCell() const {
        return {
            .text = text, .tooltip = tooltip, .style = style, .monospace = true, .textAlign = Qt::AlignRight};
    }
};

struct VexoDataTableWidgetCell {
    std::function<QWidget *()> build;
};

using VexoDataTableCell =
    std::variant<VexoDataTableTextCell::Props, VexoDataTableNumericCell, VexoDataTableWidgetCell>;

}  // namespace vexo
