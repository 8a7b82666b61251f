#include "client_supervisor/files/workbook_stream.h"

#include <algorithm>

#include "client_supervisor/files/xml_utilities.h"
#include "platform/text/text.h"

namespace vexo {

std::optional<qint64> readDecimalInteger(QStringView text) {
    qsizetype at = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        at = 1;
    }
    if (at == text.size()) return std::nullopt;
    // Accumulated negatively: the least value has no positive counterpart.
    qint64 value = 0;
    constexpr qint64 least = std::numeric_limits<qint64>::min();
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c - u'0';
        if (value < (least + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == least) return std::nullopt;
        return -value;
    }
    return value;
}

QStringView trimmedView(QStringView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text::isWhiteSpace(text[start].unicode())) ++start;
    while (end > start && text::isWhiteSpace(text[end - 1].unicode())) --end;
    return text.sliced(start, end - start);
}

qsizetype codePointCount(QStringView text) {
    qsizetype count = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            --count;
            ++i;
        }
    }
    return count;
}

namespace {

// The cell types that spreadsheet programs write share one string each, so a cell's type costs no
// allocation; any other type is copied.
std::optional<QString> cellType(XmlAttributeViews attributes) {
    const XmlAttributeView *type = findXmlAttribute(attributes, u"t");
    if (!type) return std::nullopt;
    static const QString known[] = {QStringLiteral("s"),   QStringLiteral("n"), QStringLiteral("inlineStr"),
                                    QStringLiteral("str"), QStringLiteral("b"), QStringLiteral("d"),
                                    QStringLiteral("e")};
    for (const QString &name : known) {
        if (type->value == name) return name;
    }
    return type->value.toString();
}

}  // namespace

// --- shared strings

SharedStringsBuilder::SharedStringsBuilder(Limits limits) : limits_(limits) {}

void SharedStringsBuilder::fail(qsizetype index, Failure failure) {
    if (!failure_ || index < failure_->first) failure_ = std::pair{index, failure};
}

void SharedStringsBuilder::startElement(QStringView localName, const QXmlStreamAttributes &) {
    startTag(localName, {});
}

void SharedStringsBuilder::startTag(QStringView localName, XmlAttributeViews) {
    if (xmlNameIs(localName, u"si")) {
        const qsizetype index = next_++;
        if (limits_.maxStrings && index >= *limits_.maxStrings) fail(index, Failure::tooManyStrings);
        open_.push_back(Open{index, {}, 0, {}});
        elements_.push_back(Element::si);
    } else if (xmlNameIs(localName, u"t")) {
        for (Open &open : open_) open.ts.startT();
        elements_.push_back(Element::t);
    } else {
        elements_.push_back(Element::other);
    }
}

void SharedStringsBuilder::endElement() {
    if (elements_.empty()) return;
    const Element element = elements_.back();
    elements_.pop_back();
    if (element == Element::t) {
        for (std::size_t i = 0; i < open_.size(); ++i)
            open_[i].ts.endT(i == 0 ? table_->text_ : open_[i].text);
        return;
    }
    if (element != Element::si) return;
    Open done = std::move(open_.back());
    open_.pop_back();
    if (limits_.maxCodePoints && done.codePoints > *limits_.maxCodePoints)
        fail(done.index, Failure::stringTooLarge);
    if (!open_.empty()) {
        finishedInside_.emplace(done.index, std::move(done.text));
        return;
    }
    SharedStringTable &table = *table_;
    table.offsets_.push_back(table.text_.size());
    for (auto &[index, text] : finishedInside_) {
        table.text_.append(text);
        table.offsets_.push_back(table.text_.size());
    }
    finishedInside_.clear();
}

void SharedStringsBuilder::characters(QStringView text) {
    if (open_.empty() || collectionTooLarge_) return;
    const qsizetype points = limits_.maxCodePoints ? codePointCount(text) : 0;
    for (std::size_t i = 0; i < open_.size(); ++i) {
        Open &open = open_[i];
        if (!open.ts.collecting()) continue;
        // A string that has already failed needs no more text; the first failure is what counts.
        if (limits_.maxStrings && open.index >= *limits_.maxStrings) continue;
        if (limits_.maxCodePoints && open.codePoints > *limits_.maxCodePoints) continue;
        collected_ += qint64(text.size()) * open.ts.copies();
        if (collected_ > limits_.maxCollectedCharacters) {
            collectionTooLarge_ = true;
            return;
        }
        open.codePoints += qint64(points) * open.ts.copies();
        open.ts.add(text, i == 0 ? table_->text_ : open.text);
    }
}

std::optional<SharedStringsBuilder::Failure> SharedStringsBuilder::failure() const {
    if (collectionTooLarge_) return Failure::collectionTooLarge;
    if (failure_) return failure_->second;
    return std::nullopt;
}

std::shared_ptr<const SharedStringTable> SharedStringsBuilder::take() {
    table_->text_.squeeze();
    return std::move(table_);
}

// --- worksheet rows

WorksheetWalker::WorksheetWalker(WorksheetRowSink &sink, qsizetype maxRowElements,
                                 qint64 maxCollectedCharacters)
    : sink_(sink), maxRowElements_(maxRowElements), maxCollected_(maxCollectedCharacters) {}

template <typename Call>
void WorksheetWalker::deliver(Call &&call) {
    if (stopped_) return;
    try {
        call();
    } catch (...) {
        sinkFailure_ = std::current_exception();
        stopped_ = true;
    }
}

void WorksheetWalker::startElement(QStringView localName, const QXmlStreamAttributes &attributes) {
    startTag(localName, xmlAttributeViews(attributes));
}

void WorksheetWalker::startTag(QStringView localName, XmlAttributeViews attributes) {
    if (stopped_ || collectionTooLarge_) return;
    const Element parent = elements_.empty() ? Element::other : elements_.back();
    if (xmlNameIs(localName, u"row")) {
        const qsizetype ordinal = rowsStarted_++;
        if (ordinal >= maxRowElements_) {
            elements_.push_back(Element::ignoredRow);
            return;
        }
        rows_.emplace(ordinal, Row{xmlAttributeValue(attributes, u"r"), {}, false});
        openRows_.push_back(ordinal);
        elements_.push_back(Element::row);
        flushFinishedRows();
    } else if (xmlNameIs(localName, u"c") && parent == Element::row) {
        OpenCell open{RawCell{xmlAttributeValue(attributes, u"r"), cellType(attributes), {}, false},
                      openRows_.back(),
                      false,
                      {}};
        open.inlineString = open.cell.type && xmlNameIs(*open.cell.type, u"inlineStr");
        cells_.push_back(std::move(open));
        elements_.push_back(Element::cell);
    } else if (xmlNameIs(localName, u"t")) {
        for (OpenCell &cell : cells_) {
            if (cell.inlineString) cell.ts.startT();
        }
        elements_.push_back(Element::t);
    } else if (xmlNameIs(localName, u"v")) {
        elements_.push_back(Element::v);
        for (OpenCell &cell : cells_) {
            if (cell.inlineString || cell.valueDepth != 0) continue;
            cell.valueDepth = int(elements_.size());
            cell.cell.hasValue = true;
        }
    } else {
        elements_.push_back(Element::other);
    }
}

void WorksheetWalker::endElement() {
    if (stopped_ || collectionTooLarge_ || elements_.empty()) return;
    const int depth = int(elements_.size());
    const Element element = elements_.back();
    elements_.pop_back();
    switch (element) {
        case Element::v:
            for (OpenCell &cell : cells_) {
                if (cell.valueDepth == depth) cell.valueDepth = -1;
            }
            break;
        case Element::t:
            for (OpenCell &cell : cells_) {
                if (cell.inlineString) cell.ts.endT(cell.cell.text);
            }
            break;
        case Element::cell: {
            OpenCell done = std::move(cells_.back());
            cells_.pop_back();
            auto row = rows_.find(done.row);
            if (row == rows_.end()) break;
            if (row == rows_.begin() && frontStarted_ == done.row) {
                deliver([&] { sink_.cell(std::move(done.cell)); });
            } else {
                row->second.cells.push_back(std::move(done.cell));
                // Cells kept for a row that an outer row holds back: a bound of their own.
                if (++buffered_ > maxCollected_ / 16) collectionTooLarge_ = true;
            }
            break;
        }
        case Element::row: {
            const qsizetype ordinal = openRows_.back();
            openRows_.pop_back();
            rows_[ordinal].finished = true;
            flushFinishedRows();
            break;
        }
        case Element::ignoredRow:
        case Element::other:
            break;
    }
}

void WorksheetWalker::flushFinishedRows() {
    while (!rows_.empty() && !stopped_) {
        auto front = rows_.begin();
        if (frontStarted_ != front->first) {
            frontStarted_ = front->first;
            deliver([&] { sink_.startRow(front->second.reference); });
        }
        std::vector<RawCell> waiting = std::move(front->second.cells);
        front->second.cells.clear();
        buffered_ -= qint64(waiting.size());
        for (RawCell &cell : waiting) deliver([&] { sink_.cell(std::move(cell)); });
        if (!front->second.finished) return;
        deliver([&] { sink_.endRow(); });
        rows_.erase(front);
    }
}

void WorksheetWalker::characters(QStringView text) {
    if (cells_.empty() || stopped_ || collectionTooLarge_) return;
    for (OpenCell &cell : cells_) {
        const qint64 copies = cell.inlineString ? cell.ts.copies() : (cell.valueDepth > 0 ? 1 : 0);
        if (copies == 0) continue;
        collected_ += qint64(text.size()) * copies;
        if (collected_ > maxCollected_) {
            collectionTooLarge_ = true;
            return;
        }
        if (cell.inlineString) {
            cell.ts.add(text, cell.cell.text);
        } else {
            cell.cell.text.append(text);
        }
    }
}

// --- result cells

WorkbookCellStore::WorkbookCellStore(std::shared_ptr<const SharedStringTable> strings)
    : strings_(std::move(strings)) {}

qsizetype WorkbookCellStore::appendText(QStringView text) {
    const qsizetype offset = text_.size();
    text_.append(text);
    return offset;
}

void WorkbookCellStore::addRow(qint64 number, std::vector<Cell> cells) {
    std::sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) { return a.column < b.column; });
    rows_.push_back(Row{number, qsizetype(cells_.size()), qsizetype(cells.size())});
    cells_.insert(cells_.end(), cells.begin(), cells.end());
}

QStringView WorkbookCellStore::text(const Cell &cell) const {
    const QString &buffer = cell.shared ? strings_->buffer() : text_;
    return QStringView(buffer).sliced(cell.offset, cell.length);
}

}  // namespace vexo
