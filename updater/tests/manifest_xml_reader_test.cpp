#include "updater/core/manifest_xml_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "updater/core/updater_error.h"
#include "updater/core/utf16.h"

namespace vexo::updater {
namespace {

std::u16string refusal(std::string_view bytes) {
    try {
        ManifestXmlReader::readUtf8(bytes);
        return {};
    } catch (const UpdaterError &error) {
        return error.text();
    }
}

std::string nested(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "<e>";
    for (std::size_t i = 0; i < depth; ++i) text += "</e>";
    return text;
}

TEST(ManifestXmlReader, KeepsTheElementsWithTheirAttributesParentsAndChildren) {
    const auto document = ManifestXmlReader::readUtf8(
        "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8' standalone='yes'?>\r\n"
        "<!-- before --><?note before?>\n"
        "<a:Root xmlns:a='urn:a' xmlns='urn:d' Uri='x&amp;y&#x41;&#66;&lt;&quot;&apos;'>\n"
        "  text <![CDATA[<NotAnElement/>]]> &gt;\n"
        "  <First one=\"1\"\ttwo='line\r\nend\tx'/><!-- inside --><?pi inside?>\n"
        "  <Second><Third/></Second>\n"
        "</a:Root >\n<!-- after -->\n");
    const auto &elements = document.elements();
    ASSERT_EQ(elements.size(), 4u);
    const auto &root = document.root();
    EXPECT_EQ(root.name, u"a:Root");
    EXPECT_EQ(root.attribute(u"Uri"), u"x&yAB<\"'");
    EXPECT_EQ(root.attribute(u"xmlns:a"), u"urn:a");
    EXPECT_EQ(root.attribute(u"Missing"), u"");
    EXPECT_EQ(root.parent, std::nullopt);
    EXPECT_EQ(root.children, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(elements[1].name, u"First");
    EXPECT_EQ(elements[1].attributes,
              (std::vector<ManifestXmlAttribute>{{u"one", u"1"}, {u"two", u"line end x"}}));
    EXPECT_EQ(elements[1].parent, 0u);
    EXPECT_EQ(elements[2].children, (std::vector<std::size_t>{3}));
    EXPECT_EQ(elements[3].name, u"Third");
    EXPECT_EQ(elements[3].parent, 2u);
}

TEST(ManifestXmlReader, ReadsIllFormedUtf8AsReplacementCharacters) {
    const auto document = ManifestXmlReader::readUtf8("<r v='a\xC3z\xF0\x9F\x98\x80\xED\xA0\x80\xFF'/>");
    EXPECT_EQ(document.root().attribute(u"v"), u"a\uFFFDz\U0001F600\uFFFD\uFFFD\uFFFD\uFFFD");
}

TEST(ManifestXmlReader, NestsUpToSixteenElementsDeep) {
    EXPECT_EQ(ManifestXmlReader::readUtf8(nested(16)).elements().size(), 16u);
    EXPECT_EQ(refusal(nested(17)), u"Invalid manifest XML: elements nest too deeply.");
}

TEST(ManifestXmlReader, ATagWithAsManyAttributesAsTheSizeLimitHoldsIsReadInLinearTime) {
    std::string text = "<r xmlns:p='urn:p'";
    for (int i = 0; i < 60000; ++i) text += " p:a" + std::to_string(i) + "=''";
    text += "/>";
    EXPECT_EQ(ManifestXmlReader::readUtf8(text).root().attributes.size(), 60001u);
    text.insert(text.size() - 2, " a0='' a0=''");
    EXPECT_EQ(refusal(text), u"Invalid manifest XML: an attribute is repeated.");
}

TEST(ManifestXmlReader, RefusesWhatIsNotAWellFormedDocumentWithoutDtd) {
    struct Case {
        const char *what;
        std::string_view text;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"empty", ""},
             {"only a byte order mark", "\xEF\xBB\xBF"},
             {"white space", " \n "},
             {"a comment alone", "<!-- c -->"},
             {"text", "AppInstaller"},
             {"a document type", "<!DOCTYPE r><r/>"},
             {"an internal subset", "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>"},
             {"a declaration after the start", " <?xml version='1.0'?><r/>"},
             {"no version", "<?xml encoding='utf-8'?><r/>"},
             {"a later version", "<?xml version='1.1'?><r/>"},
             {"text before the root", "x<r/>"},
             {"a second root", "<r/><r/>"},
             {"text after the root", "<r/>x"},
             {"an unclosed root", "<r>"},
             {"a mismatched end tag", "<r><a></b></r>"},
             {"an end tag in another case", "<r></R>"},
             {"a repeated attribute", "<r a='1' a='2'/>"},
             {"attributes without space", "<r a='1'b='2'/>"},
             {"an unquoted value", "<r a=1/>"},
             {"a value with <", "<r a='<'/>"},
             {"an undefined entity", "<r>&nbsp;</r>"},
             {"an entity in a value", "<r a='&e;'/>"},
             {"a bare ampersand", "<r>a & b</r>"},
             {"a reference to NUL", "<r>&#0;</r>"},
             {"a reference past Unicode", "<r>&#x110000;</r>"},
             {"a reference without digits", "<r>&#x;</r>"},
             {"a NUL byte", std::string_view("<r>\0</r>", 8)},
             {"a control character", "<r>\x01</r>"},
             {"a noncharacter in a name", "<r\xEF\xBF\xBE/>"},
             {"]]> in text", "<r>]]></r>"},
             {"-- in a comment", "<r><!-- a -- b --></r>"},
             {"an unclosed comment", "<r><!-- </r>"},
             {"an unclosed CDATA section", "<r><![CDATA[ </r>"},
             {"a reserved target", "<r><?xml version='1.0'?></r>"},
             {"a name starting with a digit", "<1r/>"},
             {"an undeclared prefix", "<p:r/>"},
             {"an undeclared attribute prefix", "<r p:a='1'/>"},
             {"two colons", "<r xmlns:p='urn:p'><p:a:b/></r>"},
             {"an empty prefix binding", "<r xmlns:p=''/>"},
             {"one attribute under two prefixes", "<r xmlns:p='urn:x' xmlns:q='urn:x' p:a='1' q:a='2'/>"},
             {"a DOCTYPE inside", "<r><!DOCTYPE r></r>"},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusal(c.text).rfind(u"Invalid manifest XML: ", 0), 0u) << utf16ToUtf8(refusal(c.text));
    }
    EXPECT_EQ(refusal("<!DOCTYPE r><r/>"),
              u"Invalid manifest XML: document type declarations are prohibited.");
    EXPECT_EQ(refusal(""), u"Invalid manifest XML: the document is empty.");
}

}  // namespace
}  // namespace vexo::updater
