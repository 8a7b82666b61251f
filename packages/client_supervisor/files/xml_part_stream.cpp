#include "client_supervisor/files/xml_part_stream.h"

#include <algorithm>
#include <array>

namespace vexo {
namespace {

const QString xmlError = QStringLiteral("ошибка XML: ");

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// XML 1.0 name characters; a surrogate pair stands for a code point of the supplementary planes,
// which the decoder has already checked.
bool isNameStart(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':';
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xD800 && c <= 0xDB7F) || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD);
}

// The ASCII name characters, looked up: names are most of what a workbook part holds.
constexpr auto asciiNameCharacters = [] {
    std::array<bool, 128> table{};
    for (char16_t c = 0; c < 128; ++c) {
        table[c] = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                   c == u'_' || c == u':' || c == u'-' || c == u'.';
    }
    return table;
}();

constexpr auto asciiNameStarts = [] {
    std::array<bool, 128> table{};
    for (char16_t c = 0; c < 128; ++c)
        table[c] = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':';
    return table;
}();

// The same without the colon, for names that have no prefix.
constexpr auto plainNameStarts = [] {
    std::array<bool, 128> table = asciiNameStarts;
    table[u':'] = false;
    return table;
}();
constexpr auto plainNameCharacters = [] {
    std::array<bool, 128> table = asciiNameCharacters;
    table[u':'] = false;
    return table;
}();

// The ASCII characters that text and attribute values take as they are; the others end a run.
constexpr auto plainTextCharacters = [] {
    std::array<bool, 128> table{};
    for (char16_t c = 0x20; c < 128; ++c) table[c] = c != u'&' && c != u'<' && c != u']';
    return table;
}();
constexpr auto plainValueCharacters = [] {
    std::array<bool, 128> table{};
    for (char16_t c = 0x20; c < 128; ++c) table[c] = c != u'"' && c != u'\'' && c != u'&' && c != u'<';
    return table;
}();

bool isNameCharacter(char16_t c) {
    if (c < 0x80) return asciiNameCharacters[c];
    return isNameStart(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040) ||
           (c >= 0xDC00 && c <= 0xDFFF);
}

// A character a document may hold as it is (surrogates come in pairs from the decoder).
bool isXmlCharacter(char16_t c) {
    return c >= 0x20 ? c < 0xFFFE : c == u'\t' || c == u'\n' || c == u'\r';
}

// A code point a character reference may stand for.
bool isXmlCodePoint(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

void appendCodePoint(QString &out, char32_t code) {
    if (code < 0x10000) {
        out.append(QChar(char16_t(code)));
    } else {
        out.append(QChar::highSurrogate(code));
        out.append(QChar::lowSurrogate(code));
    }
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

void XmlPartHandler::startTag(QStringView localName, XmlAttributeViews attributes) {
    QXmlStreamAttributes copied;
    copied.reserve(qsizetype(attributes.size()));
    for (const XmlAttributeView &attribute : attributes)
        copied.append(QXmlStreamAttribute(attribute.qualifiedName.toString(), attribute.value.toString()));
    startElement(localName, copied);
}

XmlPartStream::XmlPartStream(XmlPartHandler &handler) : handler_(handler) {}

void XmlPartStream::feed(QByteArrayView bytes) {
    if (pos_ == buffer_.size() || xmlFailure_) {
        buffer_.truncate(0);
    } else if (pos_ > 0) {
        buffer_.remove(0, pos_);
    }
    pos_ = 0;
    // After an XML error the bytes are only checked as UTF-8.
    if (!decoder_.decode(bytes, buffer_) || xmlFailure_) return;
    scan(false);
}

void XmlPartStream::finish() {
    if (finished_) return;
    finished_ = true;
    decoder_.finish();
    if (decoder_.failed() || xmlFailure_) return;
    scan(true);
    if (xmlFailure_) return;
    if (inCdata_ || pos_ != buffer_.size() || place_ != Place::epilogue)
        fail(QStringLiteral("Premature end of document."));
}

std::optional<QString> XmlPartStream::failure() const {
    if (decoder_.failed()) return QStringLiteral("недопустимая последовательность UTF-8");
    return xmlFailure_;
}

XmlPartStream::Step XmlPartStream::fail(const QString &description) {
    if (!xmlFailure_) xmlFailure_ = xmlError + description;
    return Step::failed;
}

// A token cut by the end of what has come so far waits for more, as long as it stays within bounds.
XmlPartStream::Step XmlPartStream::tooLong(qsizetype at) {
    if (buffer_.size() - at > maxXmlMarkupLength) return fail(QStringLiteral("Markup too long."));
    return Step::wait;
}

void XmlPartStream::scan(bool final) {
    // The buffer does not change while it is scanned: read through its data, without detaching.
    const QChar *data = buffer_.constData();
    const qsizetype end = buffer_.size();
    while (!xmlFailure_ && pos_ < end) {
        Step step;
        if (inCdata_) {
            step = cdata(pos_);
        } else if (data[pos_] == u'<') {
            // Tags first: they are most of what a part holds.
            const char16_t next = pos_ + 1 < end ? data[pos_ + 1].unicode() : u'\0';
            if (next == u'/') {
                step = endTag(pos_);
            } else if (next < 0x80 && asciiNameStarts[next]) {
                step = startTag(pos_);
            } else {
                step = markup(pos_);
            }
        } else {
            step = text(pos_, final);
        }
        if (step != Step::done) break;
    }
}

qsizetype XmlPartStream::name(qsizetype at) {
    const QChar *data = buffer_.constData();
    const qsizetype end = buffer_.size();
    nameColon_ = -1;
    nameColons_ = 0;
    if (at >= end || !isNameStart(data[at].unicode())) return at;
    qsizetype i = at;
    do {
        if (data[i] == u':') {
            if (nameColons_++ == 0) nameColon_ = i - at;
        }
        ++i;
    } while (i < end && isNameCharacter(data[i].unicode()));
    return i;
}

// Names are mostly short ASCII without a prefix: those are read here, the rest by name().
qsizetype XmlPartStream::quickName(qsizetype at) {
    const QChar *data = buffer_.constData();
    const qsizetype end = buffer_.size();
    if (at >= end) return name(at);
    char16_t c = data[at].unicode();
    if (c >= 0x80 || !plainNameStarts[c]) return name(at);
    qsizetype i = at + 1;
    for (; i < end; ++i) {
        c = data[i].unicode();
        if (c >= 0x80 || !plainNameCharacters[c]) break;
    }
    if (i < end && (c >= 0x80 || c == u':')) return name(at);
    nameColon_ = -1;
    nameColons_ = 0;
    return i;
}

// The name just scanned as a qualified name: bounded, with at most one colon and a non-empty part on
// each side of it.
bool XmlPartStream::checkName(qsizetype at, qsizetype end) {
    if (end - at > maxXmlNameLength) {
        fail(QStringLiteral("Name too long."));
        return false;
    }
    if (nameColons_ > 1 || nameColon_ == 0 || nameColon_ == end - at - 1) {
        fail(QStringLiteral("Invalid name '%1'.").arg(QStringView(buffer_).sliced(at, end - at)));
        return false;
    }
    return true;
}

XmlPartStream::Step XmlPartStream::text(qsizetype at, bool final) {
    const QChar *data = buffer_.constData();
    const qsizetype end = buffer_.size();
    if (place_ != Place::root) {
        // Around the root only white space.
        qsizetype i = at;
        while (i < end && isSpace(data[i].unicode())) ++i;
        if (i < end && data[i] != u'<') {
            return fail(place_ == Place::epilogue ? QStringLiteral("Extra content at end of document.")
                                                  : QStringLiteral("Start tag expected."));
        }
        if (place_ == Place::start) place_ = Place::prolog;
        pos_ = i;
        return Step::done;
    }
    qsizetype i = at;
    qsizetype run = at;
    while (i < end) {
        const char16_t c = data[i].unicode();
        if (c < 0x80 ? plainTextCharacters[c] : c < 0xFFFE) {
            ++i;
            continue;
        }
        if (c == u'<') break;
        if (c == u'&') {
            text_.append(QStringView(data + run, i - run));
            run = i;
            const qsizetype next = reference(i, text_);
            if (next == -1) return Step::failed;
            if (next == -2) break;
            i = run = next;
        } else if (c == u']') {
            if (i + 1 < end && data[i + 1] != u']') {
                ++i;
            } else if (i + 2 < end) {
                if (data[i + 2] == u'>')
                    return fail(QStringLiteral("Sequence ']]>' not allowed in content."));
                ++i;
            } else if (final) {
                ++i;
            } else {
                break;
            }
        } else if (c == u'\r') {
            // Line ends read as one line feed.
            if (i + 1 == end && !final) break;
            text_.append(QStringView(data + run, i - run));
            text_.append(u'\n');
            i += i + 1 < end && data[i + 1] == u'\n' ? 2 : 1;
            run = i;
        } else if (c == u'\t' || c == u'\n') {
            ++i;
        } else {
            return fail(QStringLiteral("Invalid XML character."));
        }
    }
    if (text_.isEmpty()) {
        if (i > run) handler_.characters(QStringView(data + run, i - run));
    } else {
        text_.append(QStringView(data + run, i - run));
        handler_.characters(text_);
        text_.truncate(0);
    }
    if (i == at) return tooLong(at);
    pos_ = i;
    return Step::done;
}

qsizetype XmlPartStream::reference(qsizetype at, QString &out) {
    const QChar *data = buffer_.constData();
    const qsizetype end = buffer_.size();
    qsizetype i = at + 1;
    if (i == end) return -2;
    if (data[i] == u'#') {
        ++i;
        int base = 10;
        if (i < end && data[i] == u'x') {
            base = 16;
            ++i;
        }
        const qsizetype digits = i;
        char32_t value = 0;
        for (; i < end; ++i) {
            const int digit = hexDigit(data[i].unicode());
            if (digit < 0 || digit >= base) break;
            if (value <= 0x10FFFF)
                value = value * char32_t(base) + char32_t(digit);  // past it, it stays past
        }
        if (i == end) return -2;
        if (i == digits || data[i] != u';' || !isXmlCodePoint(value)) {
            fail(QStringLiteral("Invalid character reference."));
            return -1;
        }
        appendCodePoint(out, value);
        return i + 1;
    }
    const qsizetype nameEnd = name(i);
    if (nameEnd == end) return -2;
    if (nameEnd == i || data[nameEnd] != u';' || nameEnd - i > maxXmlNameLength) {
        fail(QStringLiteral("Unterminated entity reference."));
        return -1;
    }
    const QStringView entity(data + i, nameEnd - i);
    if (entity == u"amp") {
        out.append(u'&');
    } else if (entity == u"lt") {
        out.append(u'<');
    } else if (entity == u"gt") {
        out.append(u'>');
    } else if (entity == u"apos") {
        out.append(u'\'');
    } else if (entity == u"quot") {
        out.append(u'"');
    } else {
        fail(QStringLiteral("Entity '%1' not declared.").arg(entity));
        return -1;
    }
    return nameEnd + 1;
}

XmlPartStream::Step XmlPartStream::cdata(qsizetype at) {
    const QChar *data = buffer_.constData();
    const qsizetype end = buffer_.size();
    qsizetype i = at;
    qsizetype run = at;
    const auto deliver = [&](qsizetype upTo) {
        if (upTo > run) handler_.characters(QStringView(data + run, upTo - run));
    };
    while (i < end) {
        const char16_t c = data[i].unicode();
        if (c == u']') {
            if (i + 2 >= end) break;  // "]]>" may be cut
            if (data[i + 1] == u']' && data[i + 2] == u'>') {
                deliver(i);
                inCdata_ = false;
                pos_ = i + 3;
                return Step::done;
            }
            ++i;
        } else if (c == u'\r') {
            if (i + 1 == end) break;
            deliver(i);
            handler_.characters(u"\n");
            i += data[i + 1] == u'\n' ? 2 : 1;
            run = i;
        } else if (isXmlCharacter(c)) {
            ++i;
        } else {
            return fail(QStringLiteral("Invalid XML character."));
        }
    }
    deliver(i);
    if (i == at) return Step::wait;
    pos_ = i;
    return Step::done;
}

XmlPartStream::Step XmlPartStream::markup(qsizetype at) {
    const QChar *data = buffer_.constData();
    const qsizetype end = buffer_.size();
    if (at + 1 == end) return Step::wait;
    const QStringView rest(data + at, end - at);
    const auto opens = [&](QStringView literal) {
        return rest.size() >= literal.size() ? rest.startsWith(literal) : literal.startsWith(rest);
    };
    const auto complete = [&](QStringView literal) { return rest.size() >= literal.size(); };
    const char16_t second = data[at + 1].unicode();
    if (second == u'/') return endTag(at);
    if (second == u'?') {
        const qsizetype targetEnd = name(at + 2);
        if (targetEnd == end) return tooLong(at);
        if (targetEnd == at + 2) return fail(QStringLiteral("Invalid processing instruction."));
        const qsizetype close = rest.indexOf(u"?>", targetEnd - at);
        if (close < 0) return tooLong(at);
        const qsizetype closeAt = at + close;
        const QStringView target(data + at + 2, targetEnd - at - 2);
        if (target.compare(u"xml", Qt::CaseInsensitive) == 0) {
            if (place_ != Place::start || at != 0)
                return fail(QStringLiteral("XML declaration not at start of document."));
            if (declaration(targetEnd, closeAt) == Step::failed) return Step::failed;
        } else {
            if (closeAt > targetEnd && !isSpace(data[targetEnd].unicode()))
                return fail(QStringLiteral("Invalid processing instruction."));
            for (qsizetype i = targetEnd; i < closeAt; ++i) {
                if (!isXmlCharacter(data[i].unicode())) return fail(QStringLiteral("Invalid XML character."));
            }
        }
        if (place_ == Place::start) place_ = Place::prolog;
        pos_ = closeAt + 2;
        return Step::done;
    }
    if (second == u'!') {
        if (opens(u"<!--")) {
            if (!complete(u"<!--")) return Step::wait;
            // "--" closes a comment and may stand nowhere else in it.
            const qsizetype dashes = rest.indexOf(u"--", 4);
            if (dashes < 0 || dashes + 2 == rest.size()) return tooLong(at);
            if (rest[dashes + 2] != u'>') return fail(QStringLiteral("Invalid comment."));
            for (qsizetype i = 4; i < dashes; ++i) {
                if (!isXmlCharacter(rest[i].unicode())) return fail(QStringLiteral("Invalid XML character."));
            }
            if (place_ == Place::start) place_ = Place::prolog;
            pos_ = at + dashes + 3;
            return Step::done;
        }
        if (opens(u"<![CDATA[")) {
            if (!complete(u"<![CDATA[")) return Step::wait;
            if (place_ != Place::root) {
                return fail(place_ == Place::epilogue ? QStringLiteral("Extra content at end of document.")
                                                      : QStringLiteral("Start tag expected."));
            }
            inCdata_ = true;
            pos_ = at + 9;
            return Step::done;
        }
        if (opens(u"<!DOCTYPE")) {
            if (!complete(u"<!DOCTYPE")) return Step::wait;
            xmlFailure_ = QStringLiteral("DOCTYPE не допускается");
            return Step::failed;
        }
        return fail(QStringLiteral("Invalid markup."));
    }
    return startTag(at);
}

// The pseudo-attributes of the XML declaration: version 1.0, then an encoding name, then standalone.
// The encoding is not acted on: the part is UTF-8 whatever it says.
XmlPartStream::Step XmlPartStream::declaration(qsizetype at, qsizetype end) {
    const QStringView content = QStringView(buffer_).sliced(at, end - at);
    qsizetype i = 0;
    int field = 0;  // 0 version, 1 encoding, 2 standalone, 3 nothing more
    while (true) {
        const qsizetype spaceStart = i;
        while (i < content.size() && isSpace(content[i].unicode())) ++i;
        if (i == content.size()) break;
        if (i == spaceStart) return fail(QStringLiteral("Invalid XML declaration."));
        const qsizetype nameStart = i;
        while (i < content.size() && content[i].isLetter()) ++i;
        const QStringView key = content.sliced(nameStart, i - nameStart);
        while (i < content.size() && isSpace(content[i].unicode())) ++i;
        if (i == content.size() || content[i] != u'=')
            return fail(QStringLiteral("Invalid XML declaration."));
        ++i;
        while (i < content.size() && isSpace(content[i].unicode())) ++i;
        if (i == content.size() || (content[i] != u'"' && content[i] != u'\'')) {
            return fail(QStringLiteral("Invalid XML declaration."));
        }
        const qsizetype close = content.indexOf(content[i], i + 1);
        if (close < 0) return fail(QStringLiteral("Invalid XML declaration."));
        const QStringView value = content.sliced(i + 1, close - i - 1);
        i = close + 1;
        bool valid = false;
        if (field == 0 && key == u"version") {
            valid = value == u"1.0";
            field = 1;
        } else if (field <= 1 && field > 0 && key == u"encoding") {
            valid = !value.isEmpty() &&
                    ((value[0] >= u'a' && value[0] <= u'z') || (value[0] >= u'A' && value[0] <= u'Z'));
            for (const QChar c : value) {
                const char16_t u = c.unicode();
                valid = valid && ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                                  (u >= u'0' && u <= u'9') || u == u'.' || u == u'_' || u == u'-');
            }
            field = 2;
        } else if (field >= 1 && field <= 2 && key == u"standalone") {
            valid = value == u"yes" || value == u"no";
            field = 3;
        }
        if (!valid) return fail(QStringLiteral("Invalid XML declaration."));
    }
    if (field == 0) return fail(QStringLiteral("Invalid XML declaration."));
    return Step::done;
}

XmlPartStream::Step XmlPartStream::startTag(qsizetype at) {
    const QChar *data = buffer_.constData();
    const qsizetype end = buffer_.size();
    if (place_ == Place::epilogue) return fail(QStringLiteral("Extra content at end of document."));
    const qsizetype nameEnd = quickName(at + 1);
    if (nameEnd == end) return tooLong(at);
    if (nameEnd == at + 1) return fail(QStringLiteral("Invalid element name."));
    if (!plainName(at + 1, nameEnd) && !checkName(at + 1, nameEnd)) return Step::failed;
    const qsizetype elementColon = nameColon_;
    std::size_t attributeCount = 0;
    quint64 seenNames = 0;  // a bit for each first character and length of the names so far
    if (!values_.isEmpty()) values_.truncate(0);
    storedValues_.clear();
    qsizetype i = nameEnd;
    bool selfClosing = false;
    while (true) {
        const qsizetype spaceStart = i;
        while (i < end && isSpace(data[i].unicode())) ++i;
        if (i == end) return tooLong(at);
        if (data[i] == u'>') {
            ++i;
            break;
        }
        if (data[i] == u'/') {
            if (i + 1 == end) return tooLong(at);
            if (data[i + 1] != u'>') return fail(QStringLiteral("Expected '>' after '/'."));
            selfClosing = true;
            i += 2;
            break;
        }
        if (i == spaceStart) return fail(QStringLiteral("Expected white space before an attribute."));
        const qsizetype attributeEnd = quickName(i);
        if (attributeEnd == end) return tooLong(at);
        if (attributeEnd == i) return fail(QStringLiteral("Invalid attribute name."));
        if (!plainName(i, attributeEnd) && !checkName(i, attributeEnd)) return Step::failed;
        const QStringView attributeName(data + i, attributeEnd - i);
        i = attributeEnd;
        while (i < end && isSpace(data[i].unicode())) ++i;
        if (i == end) return tooLong(at);
        if (data[i] != u'=') return fail(QStringLiteral("Expected '=' after an attribute name."));
        ++i;
        while (i < end && isSpace(data[i].unicode())) ++i;
        if (i == end) return tooLong(at);
        const QChar quote = data[i];
        if (quote != u'"' && quote != u'\'') return fail(QStringLiteral("Attribute value must be quoted."));
        ++i;
        qsizetype run = i;
        const qsizetype valueStart = i;
        std::optional<qsizetype> storedStart;  // where the value begins in values_ once written out
        while (true) {
            // Plain characters in a run: past ASCII every character but the two non-characters, in
            // it all but the controls, the quotes, '&' and '<'.
            while (i < end) {
                const char16_t c = data[i].unicode();
                if (c < 0x80 ? !plainValueCharacters[c] : c >= 0xFFFE) break;
                ++i;
            }
            if (i == end) return tooLong(at);
            const char16_t c = data[i].unicode();
            if (c == quote) break;
            if (c == u'<') return fail(QStringLiteral("Character '<' in an attribute value."));
            if (c == u'&' || c == u'\t' || c == u'\n' || c == u'\r') {
                // From here on the value is written out: references read, white space as spaces.
                if (!storedStart) storedStart = values_.size();
                values_.append(QStringView(data + run, i - run));
                if (c == u'&') {
                    const qsizetype next = reference(i, values_);
                    if (next == -1) return Step::failed;
                    if (next == -2) return tooLong(at);
                    i = next;
                } else {
                    if (c == u'\r' && i + 1 < end && data[i + 1] == u'\n') ++i;
                    values_.append(u' ');
                    ++i;
                }
                run = i;
                continue;
            }
            if (!isXmlCharacter(c)) return fail(QStringLiteral("Invalid XML character."));
            ++i;
        }
        QStringView value(data + valueStart, i - valueStart);
        if (storedStart) {
            // values_ may still grow and move: its views are made once the tag is read.
            values_.append(QStringView(data + run, i - run));
            storedValues_.push_back({attributeCount, *storedStart, values_.size() - *storedStart});
            value = {};
        }
        ++i;  // the closing quote
        // Only a name whose first character and length came before can repeat one.
        const quint64 bit = quint64(1) << ((attributeName[0].unicode() + attributeName.size()) & 63);
        if (seenNames & bit) {
            for (std::size_t k = 0; k < attributeCount; ++k) {
                const QStringView earlier = views_[k].qualifiedName;
                if (earlier.size() == attributeName.size() && earlier[0] == attributeName[0] &&
                    earlier == attributeName)
                    return fail(QStringLiteral("Attribute '%1' redefined.").arg(attributeName));
            }
        }
        seenNames |= bit;
        if (qsizetype(attributeCount) == maxXmlAttributes)
            return fail(QStringLiteral("Too many attributes."));
        // The list keeps its length from tag to tag; only a longer tag than any before grows it.
        if (attributeCount == views_.size()) views_.emplace_back();
        views_[attributeCount++] = {attributeName, value};
    }
    if (qsizetype(nameStarts_.size()) == maxXmlDepth)
        return fail(QStringLiteral("Elements nested too deep."));
    place_ = Place::root;
    const QStringView qualified(data + at + 1, nameEnd - at - 1);
    const qsizetype colon = elementColon;
    for (const StoredValue &stored : storedValues_)
        views_[stored.index].value = QStringView(values_.constData() + stored.start, stored.length);
    const XmlAttributeViews views(views_.data(), attributeCount);
    pos_ = i;
    if (selfClosing) {
        handler_.startTag(qualified.sliced(colon + 1), views);
        handler_.endElement();
        if (nameStarts_.empty()) place_ = Place::epilogue;
    } else {
        nameStarts_.push_back(names_.size());
        for (const QChar c : qualified) names_.push_back(c.unicode());
        handler_.startTag(qualified.sliced(colon + 1), views);
    }
    return Step::done;
}

XmlPartStream::Step XmlPartStream::endTag(qsizetype at) {
    const QChar *data = buffer_.constData();
    const qsizetype end = buffer_.size();
    if (!nameStarts_.empty()) {
        // Most end tags are the open element's name and '>' at once: compared straight away.
        const std::size_t open = nameStarts_.back();
        const qsizetype length = qsizetype(names_.size() - open);
        if (end - (at + 2) > length && data[at + 2 + length] == u'>') {
            bool matches = true;
            for (qsizetype k = 0; matches && k < length; ++k)
                matches = names_[open + std::size_t(k)] == data[at + 2 + k].unicode();
            if (matches) {
                names_.resize(open);
                nameStarts_.pop_back();
                pos_ = at + 3 + length;
                handler_.endElement();
                if (nameStarts_.empty()) place_ = Place::epilogue;
                return Step::done;
            }
        }
    }
    const qsizetype nameEnd = name(at + 2);
    if (nameEnd == end) return tooLong(at);
    qsizetype i = nameEnd;
    while (i < end && isSpace(data[i].unicode())) ++i;
    if (i == end) return tooLong(at);
    if (nameStarts_.empty()) {
        return fail(place_ == Place::epilogue ? QStringLiteral("Extra content at end of document.")
                                              : QStringLiteral("Start tag expected."));
    }
    const std::size_t open = nameStarts_.back();
    const std::size_t length = std::size_t(nameEnd - at - 2);
    bool matches = nameEnd != at + 2 && data[i] == u'>' && names_.size() - open == length;
    for (std::size_t k = 0; matches && k < length; ++k)
        matches = names_[open + k] == data[at + 2 + k].unicode();
    if (!matches) return fail(QStringLiteral("Opening and ending tag mismatch."));
    names_.resize(open);
    nameStarts_.pop_back();
    pos_ = i + 1;
    handler_.endElement();
    if (nameStarts_.empty()) place_ = Place::epilogue;
    return Step::done;
}

std::optional<QString> parseXmlPart(QByteArrayView bytes, XmlPartHandler &handler) {
    XmlPartStream stream(handler);
    stream.feed(bytes);
    stream.finish();
    return stream.failure();
}

}  // namespace vexo
