#include "client_supervisor/files/xml_utilities.h"

#include <gtest/gtest.h>

#include "client_supervisor/files/xml_part_stream.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

TEST(ColumnIndexOfCellReference, ReadsTheLeadingLettersAsBijectiveBase26) {
    const struct {
        const char16_t *reference;
        std::optional<int> index;
    } cases[] = {
        {u"A7", 0},
        {u"Z1", 25},
        {u"AA10", 26},
        {u"IV3", 255},
        {u"IW1", 256},
        {u"b2", 1},
        {u"aB", 27},
        {u"XFD1", 16383},
        {u"7", std::nullopt},
        {u"", std::nullopt},
        {u"$A$1", std::nullopt},
        {u"ЖA1", std::nullopt},
        {u"AAAAAAAAAAAAAAAAAAAA1", std::numeric_limits<int>::max()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.reference).toStdString());
        EXPECT_EQ(columnIndexOfCellReference(c.reference), c.index);
    }
}

TEST(XmlAttributes, AreFoundByLocalNameAndTheStarTakesTheFirst) {
    QXmlStreamReader reader(
        QStringLiteral("<x:sheet xmlns:r=\"u\" name=\"Лист\" r:id=\"rId1\" id=\"plain\"/>"));
    reader.setNamespaceProcessing(false);
    while (reader.readNext() != QXmlStreamReader::StartElement) {
    }
    const QXmlStreamAttributes attributes = reader.attributes();
    EXPECT_EQ(xmlAttributeValue(attributes, u"id"), "rId1");
    EXPECT_EQ(xmlAttributeValue(attributes, u"name"), QString::fromUtf8("Лист"));
    EXPECT_EQ(xmlAttributeValue(attributes, u"*"), "u");
    EXPECT_EQ(xmlAttributeValue(attributes, u"missing"), std::nullopt);
    EXPECT_EQ(xmlLocalName(u"x:sheet"), u"sheet");
    EXPECT_EQ(xmlLocalName(u"sheet"), u"sheet");
}

TEST(XmlElementText, JoinsTextAndCdataAtAnyDepth) {
    QXmlStreamReader reader(
        QStringLiteral("<si><r><t>a &amp; </t></r><rPh><t><![CDATA[<b>]]></t></rPh> <t>c</t></si><after/>"));
    reader.readNext();
    ASSERT_EQ(reader.readNext(), QXmlStreamReader::StartElement);
    EXPECT_EQ(xmlElementText(reader), "a & <b> c");
    EXPECT_EQ(reader.tokenType(), QXmlStreamReader::EndElement);
    EXPECT_EQ(reader.name(), u"si");
}

class Recorder : public XmlPartHandler {
public:
    void startElement(QStringView name, const QXmlStreamAttributes &) override {
        events += "<" + name.toString();
    }
    void endElement() override { events += ">"; }
    void characters(QStringView text) override { events += "[" + text.toString() + "]"; }
    QString events;
};

// The part cut into chunks of a given size, as a decoder hands them on.
std::optional<QString> parseInChunks(const QByteArray &bytes, int chunk, Recorder &recorder) {
    XmlPartStream stream(recorder);
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        stream.feed(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(chunk, bytes.size() - at)));
    stream.finish();
    return stream.failure();
}

TEST(XmlPartStream, GivesTheSameEventsHoweverThePartIsCut) {
    const QByteArray part =
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
        "<x:sst xmlns:x=\"u\"><x:si><x:t>Жук &lt;1&gt; &#1046;</x:t></x:si></x:sst>";
    Recorder whole;
    EXPECT_EQ(parseXmlPart(part, whole), std::nullopt);
    EXPECT_EQ(whole.events, QString::fromUtf8("<sst<si<t[Жук <1> Ж]>>>"));
    for (const int chunk : {1, 2, 3, 7}) {
        Recorder cut;
        EXPECT_EQ(parseInChunks(part, chunk, cut), std::nullopt) << chunk;
        QString joined = cut.events;
        EXPECT_EQ(joined.remove(QStringLiteral("][")), whole.events) << chunk;
    }
    // Runs of ASCII of every length between two- and four-byte sequences, cut at every place of
    // the decoder's sixteen-byte blocks.
    QByteArray text;
    for (int run = 0; run <= 20; ++run) text += QByteArray(run, 'x') + "\xD0\x96\xF0\x9F\x98\x80";
    const QString expected = "<a[" + QString::fromUtf8(text) + "]>";
    for (const int chunk : {1, 5, 15, 16, 17, 31, 1000}) {
        Recorder cut;
        EXPECT_EQ(parseInChunks("<a>" + text + "</a>", chunk, cut), std::nullopt) << chunk;
        QString joined = cut.events;
        EXPECT_EQ(joined.remove(QStringLiteral("][")), expected) << chunk;
    }
}

TEST(XmlPartStream, RefusesWhatIsNotAPlainUtf8Document) {
    const struct {
        const char *name;
        QByteArray part;
        const char *failure;
    } cases[] = {
        {"overlong", "<a>\xC0\xAF</a>", "недопустимая последовательность UTF-8"},
        {"surrogate", "<a>\xED\xA0\x80</a>", "недопустимая последовательность UTF-8"},
        {"past U+10FFFF", "<a>\xF4\x90\x80\x80</a>", "недопустимая последовательность UTF-8"},
        {"cut at the end", "<a/>\xD0", "недопустимая последовательность UTF-8"},
        {"a stray byte after a long ASCII run", "<a>" + QByteArray(37, 'x') + "\x80</a>",
         "недопустимая последовательность UTF-8"},
        {"bad byte after an XML error", "<a></b>\xFF", "недопустимая последовательность UTF-8"},
        {"mismatched nesting", "<a><b></a></b>", "ошибка XML: Opening and ending tag mismatch."},
        {"unclosed", "<a><b/>", "ошибка XML: Premature end of document."},
        {"empty", "", "ошибка XML: Premature end of document."},
        {"doctype", "<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>", "DOCTYPE не допускается"},
        {"undeclared entity", "<a>&nbsp;</a>", "ошибка XML: Entity 'nbsp' not declared."},
        {"extra content", "<a/><b/>", "ошибка XML: Extra content at end of document."},
    };
    for (const auto &c : cases) {
        for (const int chunk : {1, 1000}) {
            SCOPED_TRACE(std::string(c.name) + " in chunks of " + std::to_string(chunk));
            Recorder recorder;
            EXPECT_EQ(parseInChunks(c.part, chunk, recorder), QString::fromUtf8(c.failure));
        }
    }
    Recorder bom;
    EXPECT_EQ(parseXmlPart("\xEF\xBB\xBF<a>\xEF\xBB\xBF</a>", bom), std::nullopt);
    EXPECT_EQ(bom.events, QString::fromUtf8("<a[\xEF\xBB\xBF]>"));
}

}  // namespace
}  // namespace vexo
