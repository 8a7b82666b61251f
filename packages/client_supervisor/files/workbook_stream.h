#pragma once

// The streaming pieces that both workbook readers stand on. They walk a part as it is decoded and
// give the answers of reading it into a tree first, for every input, elements nested where no
// spreadsheet program nests them (a row in a row, an si in an si, a t in a t) included:
// - SharedStringsBuilder fills a SharedStringTable: one UTF-16 buffer and an offset per string. Each
//   si gives the whole text of every t below it in turn, so a t inside a t repeats its text after
//   the outer one's.
// - WorksheetWalker hands the rows of a worksheet to a WorksheetRowSink in document order, each row's
//   cells (its direct c children) in order with their raw text: for an inlineStr cell the texts of
//   every t below it, for any other the text of the first v below it. Rows and cells are delivered as
//   soon as nothing that comes before them in that order is still open, so only a nested row keeps
//   anything buffered.
// - WorkbookCellStore keeps the cells of a result: (column, kind, offset) entries per row into one
//   buffer of its own and the shared-string buffer, which cells of type "s" point into instead of
//   copying it.
// Both builders count every character they collect. Nesting can make the collected text grow faster
// than the part itself; past `maxCollectedCharacters` a builder stops and reports collectionTooLarge.
//
//     SharedStringsBuilder strings({});
//     XmlPartStream stream(strings);  ... feed ... stream.finish();
//     WorksheetWalker walker(sink, maxRowElements, maxCollectedCharacters);
//
// Not thread-safe; each read uses its own.

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "client_supervisor/files/xml_part_stream.h"

namespace vexo {

// Optional sign and ASCII digits, in signed 64 bits; anything else (white space too) is none.
std::optional<qint64> readDecimalInteger(QStringView text);
// The text without the white space at both ends (Unicode White_Space and U+FEFF).
QStringView trimmedView(QStringView text);
// Code points, a surrogate pair counting as one.
qsizetype codePointCount(QStringView text);

// Text onto either kind of buffer that the collectors write to: the shared-string table's, or a cell's.
inline void appendText(QString &out, QStringView text) {
    out.append(text);
}
inline void appendText(std::u16string &out, QStringView text) {
    out.append(text.utf16(), std::size_t(text.size()));
}

// The text of every t below one element, each t's whole text in the order the t elements start: an
// outer t writes straight into the output, t elements inside it into buffers of their own that follow
// it once it ends.
class TextCollector {
public:
    void startT() {
        if (open_++ > 0) {
            openInner_.push_back(inner_.size());
            inner_.emplace_back();
        }
    }
    template <typename Text>
    void endT(Text &out) {
        if (--open_ > 0) {
            openInner_.pop_back();
        } else if (!inner_.empty()) {
            for (const QString &text : inner_) appendText(out, text);
            inner_.clear();
        }
    }
    bool collecting() const { return open_ > 0; }
    // How many times the text is written (once per open t).
    qint64 copies() const { return open_ > 0 ? qint64(openInner_.size()) + 1 : 0; }
    template <typename Text>
    void add(QStringView text, Text &out) {
        appendText(out, text);
        for (const std::size_t index : openInner_) inner_[index].append(text);
    }

private:
    int open_ = 0;
    std::vector<QString> inner_;
    std::vector<std::size_t> openInner_;
};

class SharedStringTable {
public:
    qsizetype size() const { return qsizetype(offsets_.size()) - 1; }
    QStringView at(qsizetype index) const {
        return QStringView(text_).sliced(offsets_[index], offsets_[index + 1] - offsets_[index]);
    }
    const QString &buffer() const { return text_; }
    qsizetype offset(qsizetype index) const { return offsets_[index]; }

private:
    friend class SharedStringsBuilder;
    QString text_;
    std::vector<qsizetype> offsets_{0};
};

class SharedStringsBuilder : public XmlPartHandler {
public:
    struct Limits {
        std::optional<qsizetype> maxStrings;     // an si past this many is tooManyStrings
        std::optional<qsizetype> maxCodePoints;  // a longer text is stringTooLarge
        qint64 maxCollectedCharacters = std::numeric_limits<qint64>::max();
    };
    enum class Failure { tooManyStrings, stringTooLarge, collectionTooLarge };

    explicit SharedStringsBuilder(Limits limits);

    void startElement(QStringView localName, const QXmlStreamAttributes &attributes) override;
    void startTag(QStringView localName, XmlAttributeViews attributes) override;
    void endElement() override;
    void characters(QStringView text) override;

    // The failure of the first string, in document order, that breaks a limit; collectionTooLarge
    // before any.
    std::optional<Failure> failure() const;
    std::shared_ptr<const SharedStringTable> take();

private:
    struct Open {
        qsizetype index;
        TextCollector ts;
        qint64 codePoints = 0;
        QString text;  // nested ones only; the outermost writes straight into the table
    };
    enum class Element : char { si, t, other };
    void fail(qsizetype index, Failure failure);

    Limits limits_;
    std::shared_ptr<SharedStringTable> table_ = std::make_shared<SharedStringTable>();
    std::vector<Element> elements_;
    std::vector<Open> open_;
    std::map<qsizetype, QString> finishedInside_;  // nested strings, waiting for the outermost
    qsizetype next_ = 0;
    qint64 collected_ = 0;
    bool collectionTooLarge_ = false;
    std::optional<std::pair<qsizetype, Failure>> failure_;
};

// The cell types that matter to the readers; any other value of t is `other`.
enum class RawCellType : quint8 { absent, s, n, inlineStr, str, b, d, e, other };
RawCellType rawCellType(QStringView value);

// A cell as the walker hands it on. The text is a view that holds only during the sink's call.
struct RawCell {
    std::optional<int> column;  // the leading letters of r; none without r or without letters
    RawCellType type = RawCellType::absent;
    QStringView text;       // untrimmed
    bool hasValue = false;  // a v below the cell (not read for inlineStr)
};

// A sink may throw to end the walk: the walker keeps the exception and delivers nothing more,
// while the part is still parsed to its end for its own failures, which come first.
class WorksheetRowSink {
public:
    virtual ~WorksheetRowSink() = default;
    // The row's r as a decimal integer; none without r or when it is not one.
    virtual void startRow(std::optional<qint64> number) = 0;
    virtual void cell(const RawCell &cell) = 0;
    virtual void endRow() = 0;
};

class WorksheetWalker : public XmlPartHandler {
public:
    // Rows past `maxRowElements` cannot change a result (the reader has failed by then), so they
    // are not delivered.
    WorksheetWalker(WorksheetRowSink &sink, qsizetype maxRowElements, qint64 maxCollectedCharacters);

    void startElement(QStringView localName, const QXmlStreamAttributes &attributes) override;
    void startTag(QStringView localName, XmlAttributeViews attributes) override;
    void endElement() override;
    void characters(QStringView text) override;

    // Nothing more reaches the sink; the part is still parsed for its own failures.
    void stop() { stopped_ = true; }
    bool collectionTooLarge() const { return collectionTooLarge_; }
    // What the sink threw, if it did.
    std::exception_ptr sinkFailure() const { return sinkFailure_; }

private:
    // A finished cell that waits for an outer row: its text copied.
    struct HeldCell {
        std::optional<int> column;
        RawCellType type;
        std::u16string text;
        bool hasValue;
    };
    struct Row {
        std::optional<qint64> number;
        std::vector<HeldCell> cells;  // finished, not yet delivered
        bool finished = false;
    };
    // The open cells live in slots that are used again, so a cell costs no allocation once its
    // text has found room.
    struct OpenCell {
        std::optional<int> column;
        RawCellType type = RawCellType::absent;
        std::u16string text;
        bool hasValue = false;
        qsizetype row = 0;  // ordinal among the rows
        bool inlineString = false;
        TextCollector ts;
        int valueDepth = 0;  // depth of the first v while it is open; -1 once it has ended
    };
    enum class Element : char { row, ignoredRow, cell, t, v, other };
    template <typename Call>
    void deliver(Call &&call);
    void flushFinishedRows();
    Row *row(qsizetype ordinal);
    std::span<OpenCell> openCells() { return {cells_.data(), openCells_}; }

    WorksheetRowSink &sink_;
    qsizetype maxRowElements_;
    qint64 maxCollected_;
    std::vector<Element> elements_;
    std::vector<qsizetype> openRows_;  // ordinals of the open row elements, innermost last
    // Rows started and not yet delivered in full, in order: rows_[firstRow_] has the ordinal
    // firstOrdinal_, and the ones before it are delivered.
    std::vector<Row> rows_;
    std::size_t firstRow_ = 0;
    qsizetype firstOrdinal_ = 0;
    qsizetype rowsStarted_ = 0;
    qsizetype frontStarted_ = -1;  // the ordinal whose startRow has been delivered
    std::vector<OpenCell> cells_;  // the first openCells_ are open, innermost last
    std::size_t openCells_ = 0;
    qint64 collected_ = 0;
    qint64 buffered_ = 0;
    bool collectionTooLarge_ = false;
    bool stopped_ = false;
    std::exception_ptr sinkFailure_;
};

enum class WorkbookCellKind : quint8 { text, number, boolean };

// The cells of a result. Rows are appended in order; a row's cells are kept by column.
class WorkbookCellStore {
public:
    struct Cell {
        qint32 column;
        WorkbookCellKind kind;
        bool shared;  // in the shared-string buffer, else in the store's own
        // Into buffers that the expansion budget keeps far below 2^31 characters: 16 bytes a cell.
        qint32 offset;
        qint32 length;
    };
    struct Row {
        qint64 number;
        qsizetype firstCell;
        qsizetype cellCount;
    };

    explicit WorkbookCellStore(std::shared_ptr<const SharedStringTable> strings);

    // Own text appended now; the returned offset goes into a cell.
    qsizetype appendText(QStringView text);
    void addRow(qint64 number, std::span<const Cell> cells);  // cells sorted by column here

    const std::vector<Row> &rows() const { return rows_; }
    const Cell &cell(qsizetype index) const { return cells_[index]; }
    QStringView text(const Cell &cell) const;
    qint64 ownCharacters() const { return text_.size(); }

private:
    std::shared_ptr<const SharedStringTable> strings_;
    QString text_;
    std::vector<Cell> cells_;
    std::vector<Row> rows_;
};

}  // namespace vexo
