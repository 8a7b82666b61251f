// The workbook parts' XML scanner: what it refuses, what it holds at most, and that it reads every
// well-formed part as Qt's own XML reader does.
#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include "client_supervisor/files/archive/bounded_output.h"
#include "client_supervisor/files/archive/zip_archive.h"
#include "client_supervisor/files/tests/workbook_samples.h"
#include "client_supervisor/files/xml_part_stream.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

// Every event as text, attributes in order, text pieces joined.
class EventLog : public XmlPartHandler {
public:
    void startElement(QStringView name, const QXmlStreamAttributes &attributes) override {
        flush();
        events += u'<' + name.toString();
        for (const QXmlStreamAttribute &attribute : attributes)
            events += u' ' + attribute.qualifiedName().toString() + u'=' + attribute.value().toString();
        events += u'>';
    }
    void endElement() override {
        flush();
        events += QStringLiteral("</>");
    }
    void characters(QStringView piece) override { text += piece; }
    void flush() {
        if (!text.isEmpty()) events += u'[' + text + u']';
        text.clear();
    }
    QString events;
    QString text;
};

// The same log from QXmlStreamReader, or nothing when it refuses the document.
std::optional<QString> qtEvents(const QByteArray &bytes) {
    QXmlStreamReader reader(QString::fromUtf8(bytes));
    reader.setNamespaceProcessing(false);
    EventLog log;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                log.startElement(reader.name(), reader.attributes());
                break;
            case QXmlStreamReader::EndElement:
                log.endElement();
                break;
            case QXmlStreamReader::Characters:
                if (!reader.isWhitespace() || !log.events.isEmpty()) log.characters(reader.text());
                break;
            default:
                break;
        }
    }
    if (reader.hasError()) return std::nullopt;
    log.flush();
    return log.events;
}

std::optional<QString> ourEvents(const QByteArray &bytes, int chunk, QString &failure) {
    EventLog log;
    XmlPartStream stream(log);
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        stream.feed(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(chunk, bytes.size() - at)));
    stream.finish();
    if (auto failed = stream.failure()) {
        failure = *failed;
        return std::nullopt;
    }
    log.flush();
    return log.events;
}

TEST(XmlScanner, RefusesWhatIsNotWellFormed) {
    const struct {
        const char *name;
        QByteArray part;
        const char *failure;
        bool qtRefuses = true;  // Qt's reader takes a DOCTYPE, which no workbook part carries
    } cases[] = {
        {"mismatched tags", "<a><b></c></a>", "ошибка XML: Opening and ending tag mismatch."},
        {"an end tag without a start", "<a/></a>", "ошибка XML: Extra content at end of document."},
        {"an unterminated entity", "<a>&amp</a>", "ошибка XML: Unterminated entity reference."},
        {"an entity cut by the end", "<a>&am", "ошибка XML: Premature end of document."},
        {"an undeclared entity", "<a b=\"&nbsp;\"/>", "ошибка XML: Entity 'nbsp' not declared."},
        {"the reference zero", "<a>&#0;</a>", "ошибка XML: Invalid character reference."},
        {"a surrogate reference", "<a>&#xD800;</a>", "ошибка XML: Invalid character reference."},
        {"a reference past U+10FFFF", "<a>&#x110000;</a>", "ошибка XML: Invalid character reference."},
        {"a reference to a control character", "<a>&#1;</a>", "ошибка XML: Invalid character reference."},
        {"a reference without digits", "<a>&#x;</a>", "ошибка XML: Invalid character reference."},
        {"a huge reference", "<a>&#99999999999999999999;</a>", "ошибка XML: Invalid character reference."},
        {"a control character", "<a>\x01</a>", "ошибка XML: Invalid XML character."},
        {"a control character in a value", "<a b=\"\x02\"/>", "ошибка XML: Invalid XML character."},
        {"an attribute without quotes", "<a b=1/>", "ошибка XML: Attribute value must be quoted."},
        {"an attribute without a value", "<a b/>", "ошибка XML: Expected '=' after an attribute name."},
        {"attributes run together", "<a b=\"1\"c=\"2\"/>",
         "ошибка XML: Expected white space before an attribute."},
        {"an attribute twice", "<a b=\"1\" b='2'/>", "ошибка XML: Attribute 'b' redefined."},
        {"'<' in a value", "<a b=\"<\"/>", "ошибка XML: Character '<' in an attribute value."},
        {"two roots", "<a/><b/>", "ошибка XML: Extra content at end of document."},
        {"text after the root", "<a/>x", "ошибка XML: Extra content at end of document."},
        {"text before the root", "x<a/>", "ошибка XML: Start tag expected."},
        {"CDATA outside the root", "<![CDATA[x]]><a/>", "ошибка XML: Start tag expected."},
        {"a DOCTYPE", "<?xml version=\"1.0\"?><!DOCTYPE a><a/>", "DOCTYPE не допускается", false},
        {"a DOCTYPE inside", "<a><!DOCTYPE a></a>", "DOCTYPE не допускается", false},
        {"']]>' in text", "<a>]]></a>", "ошибка XML: Sequence ']]>' not allowed in content."},
        {"an unterminated CDATA", "<a><![CDATA[x</a>", "ошибка XML: Premature end of document."},
        {"an unterminated comment", "<a/><!-- x", "ошибка XML: Premature end of document."},
        {"'--' in a comment", "<a><!-- a -- b --></a>", "ошибка XML: Invalid comment."},
        {"a declaration not at the start", " <?xml version=\"1.0\"?><a/>",
         "ошибка XML: XML declaration not at start of document."},
        {"a declaration without a version", "<?xml encoding=\"UTF-8\"?><a/>",
         "ошибка XML: Invalid XML declaration."},
        {"another XML version", "<?xml version=\"2.0\"?><a/>", "ошибка XML: Invalid XML declaration."},
        {"two colons in a name", "<a:b:c/>", "ошибка XML: Invalid name 'a:b:c'."},
        {"an empty prefix", "<a :b=\"1\"/>", "ошибка XML: Invalid name ':b'."},
        {"a name that starts with a digit", "<1a/>", "ошибка XML: Invalid element name."},
        {"unknown markup", "<a><!ELEMENT a></a>", "ошибка XML: Invalid markup."},
        {"only a declaration", "<?xml version=\"1.0\"?>", "ошибка XML: Premature end of document."},
    };
    for (const auto &c : cases) {
        for (const int chunk : {1, 3, 1000}) {
            SCOPED_TRACE(std::string(c.name) + " in chunks of " + std::to_string(chunk));
            QString failure;
            EXPECT_EQ(ourEvents(c.part, chunk, failure), std::nullopt);
            EXPECT_EQ(failure, QString::fromUtf8(c.failure));
            if (c.qtRefuses) {
                EXPECT_EQ(qtEvents(c.part), std::nullopt) << "Qt's reader accepts it";
            }
        }
    }
}

TEST(XmlScanner, StaysWithinItsBounds) {
    const QByteArray deep =
        QByteArray("<a>").repeated(maxXmlDepth) + QByteArray("</a>").repeated(maxXmlDepth);
    const QByteArray deeper = "<a>" + deep + "</a>";
    const QByteArray longName = "<" + QByteArray(maxXmlNameLength + 1, 'n') + "/>";
    QByteArray manyAttributes = "<a";
    for (int i = 0; i <= maxXmlAttributes; ++i) manyAttributes += " a" + QByteArray::number(i) + "=''";
    manyAttributes += "/>";
    QByteArray repeatedLate = "<a";
    for (int i = 0; i < 100; ++i) repeatedLate += " a" + QByteArray::number(i) + "=''";
    repeatedLate += " a7='x'/>";
    // A tag may grow past the bound by the chunk that completes it, not further.
    const QByteArray hugeTag = "<a b=\"" + QByteArray(2 * maxXmlMarkupLength, 'x') + "\"/>";
    const QByteArray hugeText = "<a>" + QByteArray(3 * maxXmlMarkupLength, 'x') + "</a>";
    const struct {
        const char *name;
        QByteArray part;
        std::optional<QString> failure;
    } cases[] = {
        {"as deep as allowed", deep, std::nullopt},
        {"one deeper", deeper, QStringLiteral("ошибка XML: Elements nested too deep.")},
        {"a long name", longName, QStringLiteral("ошибка XML: Name too long.")},
        {"many attributes", manyAttributes, QStringLiteral("ошибка XML: Too many attributes.")},
        {"an attribute repeated among many", repeatedLate,
         QStringLiteral("ошибка XML: Attribute 'a7' redefined.")},
        {"a huge tag", hugeTag, QStringLiteral("ошибка XML: Markup too long.")},
        {"huge text streams through", hugeText, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EventLog log;
        XmlPartStream stream(log);
        for (qsizetype at = 0; at < c.part.size(); at += 65536)
            stream.feed(QByteArrayView(c.part).sliced(at, std::min<qsizetype>(65536, c.part.size() - at)));
        stream.finish();
        EXPECT_EQ(stream.failure(), c.failure);
    }
}

TEST(XmlScanner, ReadsWellFormedPartsAsQtsReaderDoes) {
    const QByteArray samples[] = {
        "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\r\n<!-- c --><?pi data?><r:a xmlns:r=\"u\" "
        "r:id='1' v=\"a&amp;b &lt;&gt;&apos;&quot;\">x&#x416;&#1046;&#128512;y</r:a>\n<!--after--> ",
        "<a>line\r\nnext\rlast\n<![CDATA[<b>&amp;\r\n]]>]]</a>",
        "<a b=\" tab\tline\nret\r\nend \" c = 'q\"' d=\"&#10;&#9;\"></a >",
        "<x:a><x:b/><b>t</b>  <c/>\n</x:a>",
        "<a>\xD0\x96\xF0\x9F\x98\x80 ] ]] ]>&#xFFFD;</a>",
        "<\xD0\xB8\xD0\xBC\xD1\x8F \xD0\xB0=\"1\"/>",
        "<?xml version=\"1.0\"?><a><?pi?><!----></a>",
    };
    std::vector<QByteArray> parts(std::begin(samples), std::end(samples));
    for (const char *name : {"libreoffice_contacts.xlsx", "openpyxl_1904.xlsx", "openpyxl_inline.xlsx",
                             "second_sheet_first.xlsx", "libreoffice_task_agents.xlsx"}) {
        const QByteArray bytes = testing::fixture(name);
        const ZipArchive archive = ZipArchive::read(bytes);
        for (const ZipEntry &entry : archive.entries()) {
            BoundedOutput output(1 << 24);
            archive.decode(entry, output);
            parts.push_back(output.take());
        }
    }
    for (const QByteArray &part : parts) {
        SCOPED_TRACE(part.left(200).toStdString());
        const std::optional<QString> expected = qtEvents(part);
        ASSERT_NE(expected, std::nullopt);
        for (const int chunk : {1, 2, 5, 65536}) {
            QString failure;
            EXPECT_EQ(ourEvents(part, chunk, failure), expected) << chunk << " " << failure.toStdString();
        }
    }
}

}  // namespace
}  // namespace vexo
