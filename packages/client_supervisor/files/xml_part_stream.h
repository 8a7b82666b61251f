#pragma once

// One XML part of a workbook, parsed as it is decoded. The bytes are decoded as strict UTF-8 by us
// and scanned by a small strict pull scanner of our own, so no encoding declaration can change how
// they read. Only the five predefined entities exist (and character references to XML characters);
// a DOCTYPE makes the part malformed, since no spreadsheet part carries one. Names reach the handler
// as local names: a prefix is ignored, and namespaces are not resolved.
//
//     XmlPartStream stream(handler);
//     output = BoundedOutput(budget, [&](QByteArrayView chunk) { stream.feed(chunk); });
//     ...
//     stream.finish();
//     if (stream.failure()) ...   // a description: bad UTF-8 anywhere wins over an XML error
//
// A part that is not UTF-8 fails as a whole, wherever the bad byte is, as if it were decoded before
// it is parsed; after an XML error the handler hears nothing more, while the rest of the bytes are
// still checked as UTF-8.
//
// The scanner checks what makes a document well formed: one root, matching end tags, attributes
// quoted and unique, names with at most one colon, only XML characters, nothing but comments,
// processing instructions and white space around the root. Text may reach the handler in several
// pieces. It is bounded: an element nests at most `maxXmlDepth` deep, a name is at most
// `maxXmlNameLength` long, a tag holds at most `maxXmlAttributes` attributes, and one tag, comment or
// processing instruction is at most `maxXmlMarkupLength` characters; text and CDATA stream through
// in pieces of a chunk, so what is held stays near one chunk and one tag.

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>
#include <optional>
#include <span>
#include <vector>

#include "client_supervisor/files/utf8_stream_decoder.h"
#include "client_supervisor/files/xml_utilities.h"

namespace vexo {

inline constexpr int maxXmlDepth = 4096;
inline constexpr qsizetype maxXmlNameLength = 1024;
inline constexpr qsizetype maxXmlAttributes = 1024;
inline constexpr qsizetype maxXmlMarkupLength = 1 << 20;

class XmlPartHandler {
public:
    virtual ~XmlPartHandler() = default;
    virtual void startElement(QStringView localName, const QXmlStreamAttributes &attributes) = 0;
    // The scanner's own form of a start tag: the attributes as views, valid during the call only.
    // Handlers on the hot path take this one; by default the attributes are copied for the above.
    virtual void startTag(QStringView localName, XmlAttributeViews attributes);
    virtual void endElement() = 0;
    // Text and CDATA alike.
    virtual void characters(QStringView text) = 0;
};

class XmlPartStream {
public:
    explicit XmlPartStream(XmlPartHandler &handler);

    void feed(QByteArrayView bytes);
    void finish();

    // After finish(): what was wrong with the part, or nothing.
    std::optional<QString> failure() const;
    bool xmlFailed() const { return xmlFailure_.has_value(); }

private:
    enum class Place : char { start, prolog, root, epilogue };
    enum class Step : char { done, wait, failed };
    // An attribute value that references or white space changed, written out in values_.
    struct StoredValue {
        std::size_t index;  // of the attribute
        qsizetype start;
        qsizetype length;
    };

    void scan(bool final);
    Step markup(qsizetype at);
    Step text(qsizetype at, bool final);
    Step cdata(qsizetype at);
    Step startTag(qsizetype at);
    Step endTag(qsizetype at);
    Step declaration(qsizetype at, qsizetype end);
    // The reference at `at` ('&') appended to `out`; the position after it, or -1 (failure set) or
    // -2 (cut at the end of the buffer).
    qsizetype reference(qsizetype at, QString &out);
    // The end of the name at `at` (`at` when there is none), with its colons in nameColon_ (the
    // first one's place in it, or -1) and nameColons_.
    qsizetype name(qsizetype at);
    qsizetype quickName(qsizetype at);            // the same, quicker for the common names
    bool checkName(qsizetype at, qsizetype end);  // of the name just scanned
    // A name without a colon and within bounds: checkName has nothing to refuse.
    bool plainName(qsizetype at, qsizetype end) const {
        return nameColons_ == 0 && end - at <= maxXmlNameLength;
    }
    Step fail(const QString &description);
    Step tooLong(qsizetype at);

    XmlPartHandler &handler_;
    Utf8StreamDecoder decoder_;
    QString buffer_;  // decoded text not yet scanned from pos_ on
    qsizetype pos_ = 0;
    Place place_ = Place::start;
    qsizetype nameColon_ = -1;
    int nameColons_ = 0;
    bool inCdata_ = false;
    QString text_;                 // character data gathered across references
    std::vector<char16_t> names_;  // the qualified names of the open elements, one after another
    std::vector<std::size_t> nameStarts_;
    std::vector<XmlAttributeView> views_;  // of the tag being read; its length only grows
    std::vector<StoredValue> storedValues_;
    QString values_;  // attribute values that references or white space changed
    std::optional<QString> xmlFailure_;
    bool finished_ = false;
};

// A whole part at once, for the small ones (the workbook and its relationships).
std::optional<QString> parseXmlPart(QByteArrayView bytes, XmlPartHandler &handler);

}  // namespace vexo
