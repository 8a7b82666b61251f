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

namespace {

// Printable ASCII, the usual first and last character of a cell, is settled without the table.
bool isWhiteSpaceUnit(char16_t c) {
    if (c > u' ' && c < 0x7F) return false;
    return text::isWhiteSpace(c);
}

}  // namespace

QStringView trimmedView(QStringView text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isWhiteSpaceUnit(text[start].unicode())) ++start;
    while (end > start && isWhiteSpaceUnit(text[end - 1].unicode())) --end;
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

RawCellType rawCellType(QStringView value) {
    switch (value.size()) {
        case 1:
            switch (value[0].unicode()) {
                case u's':
                    return RawCellType::s;
                case u'n':
                    return RawCellType::n;
                case u'b':
                    return RawCellType::b;
                case u'd':
                    return RawCellType::d;
                case u'e':
                    return RawCellType::e;
                default:
                    return RawCellType::other;
            }
        case 3:
            return xmlNameIs(value, u"str") ? RawCellType::str : RawCellType::other;
        case 9:
            return xmlNameIs(value, u"inlineStr") ? RawCellType::inlineStr : RawCellType::other;
        default:
            return RawCellType::other;
    }
}

namespace {

// Whether an attribute's local name is the one letter: "r" and "x:r" are, "rr" is not. A name holds
// at most one colon, never at its end.
bool localNameIs(QStringView qualifiedName, char16_t letter) {
    const qsizetype size = qualifiedName.size();
    return size > 0 && qualifiedName[size - 1] == letter && (size == 1 || qualifiedName[size - 2] == u':');
}

// The first attribute of that local name.
const XmlAttributeView *findLetterAttribute(XmlAttributeViews attributes, char16_t letter) {
    for (const XmlAttributeView &attribute : attributes) {
        if (localNameIs(attribute.qualifiedName, letter)) return &attribute;
    }
    return nullptr;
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

WorksheetWalker::Row *WorksheetWalker::row(qsizetype ordinal) {
    const qsizetype index = ordinal - firstOrdinal_ + qsizetype(firstRow_);
    if (ordinal < firstOrdinal_ || index >= qsizetype(rows_.size())) return nullptr;
    return &rows_[std::size_t(index)];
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
        const XmlAttributeView *reference = findLetterAttribute(attributes, u'r');
        if (firstRow_ == rows_.size()) {
            rows_.clear();
            firstRow_ = 0;
            firstOrdinal_ = ordinal;
        }
        rows_.push_back(Row{reference ? readDecimalInteger(reference->value) : std::nullopt, {}, false});
        openRows_.push_back(ordinal);
        elements_.push_back(Element::row);
        flushFinishedRows();
    } else if (xmlNameIs(localName, u"c") && parent == Element::row) {
        if (openCells_ == cells_.size()) cells_.emplace_back();
        OpenCell &open = cells_[openCells_++];
        open.column.reset();
        open.type = RawCellType::absent;
        for (const XmlAttributeView &attribute : attributes) {
            if (!open.column && localNameIs(attribute.qualifiedName, u'r')) {
                // An r without letters counts as none: the cell follows the one before it.
                open.column = columnIndexOfCellReference(attribute.value);
                if (!open.column) open.column = -1;
            } else if (open.type == RawCellType::absent && localNameIs(attribute.qualifiedName, u't')) {
                open.type = rawCellType(attribute.value);
            }
        }
        if (open.column == -1) open.column.reset();
        open.text.clear();
        open.hasValue = false;
        open.row = openRows_.back();
        open.inlineString = open.type == RawCellType::inlineStr;
        open.valueDepth = 0;
        elements_.push_back(Element::cell);
    } else if (xmlNameIs(localName, u"t")) {
        for (OpenCell &cell : openCells()) {
            if (cell.inlineString) cell.ts.startT();
        }
        elements_.push_back(Element::t);
    } else if (xmlNameIs(localName, u"v")) {
        elements_.push_back(Element::v);
        for (OpenCell &cell : openCells()) {
            if (cell.inlineString || cell.valueDepth != 0) continue;
            cell.valueDepth = int(elements_.size());
            cell.hasValue = true;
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
            for (OpenCell &cell : openCells()) {
                if (cell.valueDepth == depth) cell.valueDepth = -1;
            }
            break;
        case Element::t:
            for (OpenCell &cell : openCells()) {
                if (cell.inlineString) cell.ts.endT(cell.text);
            }
            break;
        case Element::cell: {
            OpenCell &done = cells_[--openCells_];
            Row *held = row(done.row);
            if (!held) break;
            if (held == &rows_[firstRow_] && frontStarted_ == done.row) {
                deliver([&] { sink_.cell(RawCell{done.column, done.type, done.text, done.hasValue}); });
            } else {
                held->cells.push_back(HeldCell{done.column, done.type, done.text, done.hasValue});
                // Cells kept for a row that an outer row holds back: a bound of their own.
                if (++buffered_ > maxCollected_ / 16) collectionTooLarge_ = true;
            }
            break;
        }
        case Element::row: {
            const qsizetype ordinal = openRows_.back();
            openRows_.pop_back();
            if (Row *finished = row(ordinal)) finished->finished = true;
            flushFinishedRows();
            break;
        }
        case Element::ignoredRow:
        case Element::other:
            break;
    }
}

void WorksheetWalker::flushFinishedRows() {
    while (firstRow_ < rows_.size() && !stopped_) {
        Row &front = rows_[firstRow_];
        if (frontStarted_ != firstOrdinal_) {
            frontStarted_ = firstOrdinal_;
            deliver([&] { sink_.startRow(front.number); });
        }
        if (!front.cells.empty()) {
            std::vector<HeldCell> waiting = std::move(front.cells);
            front.cells.clear();
            buffered_ -= qint64(waiting.size());
            for (const HeldCell &cell : waiting)
                deliver([&] { sink_.cell(RawCell{cell.column, cell.type, cell.text, cell.hasValue}); });
        }
        if (!front.finished) return;
        deliver([&] { sink_.endRow(); });
        front = Row{};
        ++firstRow_;
        ++firstOrdinal_;
        // The delivered rows at the front are dropped once they are most of the list.
        if (firstRow_ > 64 && firstRow_ * 2 > rows_.size()) {
            rows_.erase(rows_.begin(), rows_.begin() + std::ptrdiff_t(firstRow_));
            firstRow_ = 0;
        }
    }
}

void WorksheetWalker::characters(QStringView text) {
    if (openCells_ == 0 || stopped_ || collectionTooLarge_) return;
    for (OpenCell &cell : openCells()) {
        const qint64 copies = cell.inlineString ? cell.ts.copies() : (cell.valueDepth > 0 ? 1 : 0);
        if (copies == 0) continue;
        collected_ += qint64(text.size()) * copies;
        if (collected_ > maxCollected_) {
            collectionTooLarge_ = true;
            return;
        }
        if (cell.inlineString) {
            cell.ts.add(text, cell.text);
        } else {
            appendText(cell.text, text);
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

void WorkbookCellStore::addRow(qint64 number, std::span<const Cell> cells) {
    const auto first = cells_.insert(cells_.end(), cells.begin(), cells.end());
    const auto byColumn = [](const Cell &a, const Cell &b) { return a.column < b.column; };
    if (!std::is_sorted(first, cells_.end(), byColumn)) std::sort(first, cells_.end(), byColumn);
    rows_.push_back(Row{number, qsizetype(cells_.size() - cells.size()), qsizetype(cells.size())});
}

QStringView WorkbookCellStore::text(const Cell &cell) const {
    const QString &buffer = cell.shared ? strings_->buffer() : text_;
    return QStringView(buffer).sliced(cell.offset, cell.length);
}

}  // namespace vexo
