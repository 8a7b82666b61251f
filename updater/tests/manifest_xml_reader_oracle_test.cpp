// The manifest's XML reader against Qt's stream reader: for every document both accept they must
// build the same element tree, and they must agree on which documents are well-formed. Qt reads
// document type declarations and nests without bound, so those cases only check that ours refuses.
// Two known differences are kept out of the mutations: Qt names follow the older XML 1.0 rules
// (no characters beyond the Basic Multilingual Plane), and Qt takes the noncharacters U+FFFE and
// U+FFFF in names, which XML does not allow anywhere; the reader's own tests cover both. Qt also
// lets one start tag declare a prefix twice; those documents only check that ours refuses.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <random>
#include <string>
#include <vector>

#include "updater/core/manifest_xml_reader.h"
#include "updater/core/updater_error.h"
#include "updater/core/utf16.h"

namespace vexo::updater {
namespace {

// One element as a line: depth, name and the attributes that are not namespace declarations.
using Tree = std::vector<std::u16string>;

std::optional<Tree> ours(const std::u16string &text) {
    try {
        const auto document = ManifestXmlReader::read(text);
        Tree tree;
        for (const auto &element : document.elements()) {
            std::size_t depth = 0;
            for (auto parent = element.parent; parent; parent = document.elements()[*parent].parent) ++depth;
            std::u16string line = std::u16string(depth, u' ') + element.name;
            for (const auto &attribute : element.attributes) {
                if (attribute.name == u"xmlns" || attribute.name.rfind(u"xmlns:", 0) == 0) continue;
                line += u" " + attribute.name + u"=" + attribute.value;
            }
            tree.push_back(line);
        }
        return tree;
    } catch (const UpdaterError &) {
        return std::nullopt;
    }
}

struct QtResult {
    std::optional<Tree> tree;
    bool dtd = false;
    bool repeatedDeclaration = false;  // one start tag declares a prefix twice, which Qt lets pass
    std::size_t depth = 0;
    QString error;
};

QtResult theirs(const std::u16string &text) {
    QtResult result;
    QXmlStreamReader reader(QString::fromStdU16String(text));
    Tree tree;
    std::size_t depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::DTD) result.dtd = true;
        if (token == QXmlStreamReader::StartElement) {
            std::u16string line =
                std::u16string(depth, u' ') + reader.qualifiedName().toString().toStdU16String();
            for (const auto &attribute : reader.attributes()) {
                line += u" " + attribute.qualifiedName().toString().toStdU16String() + u"=" +
                        attribute.value().toString().toStdU16String();
            }
            tree.push_back(line);
            const auto declarations = reader.namespaceDeclarations();
            for (qsizetype i = 0; i < declarations.size(); ++i) {
                for (qsizetype j = 0; j < i; ++j) {
                    if (declarations[i].prefix() == declarations[j].prefix())
                        result.repeatedDeclaration = true;
                }
            }
            result.depth = std::max(result.depth, ++depth);
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (reader.hasError()) {
        result.error = reader.errorString();
    } else {
        result.tree = tree;
    }
    return result;
}

// Compares one document; returns whether Qt accepted it.
bool compare(const std::u16string &text) {
    const auto mine = ours(text);
    const auto qt = theirs(text);
    SCOPED_TRACE(utf16ToUtf8(text));
    if (qt.dtd || text.find(u"<!DOCTYPE") != std::u16string::npos) {
        EXPECT_FALSE(mine) << "a document type declaration is refused";
        return false;
    }
    if (qt.tree && qt.repeatedDeclaration) {
        EXPECT_FALSE(mine) << "an attribute, a namespace declaration too, is written once per tag";
        return false;
    }
    if (qt.tree && qt.depth > ManifestXmlReader::maxElementDepth) {
        EXPECT_FALSE(mine) << "nesting deeper than the limit is refused";
        return false;
    }
    EXPECT_EQ(mine.has_value(), qt.tree.has_value()) << "Qt: " << qt.error.toStdString();
    if (mine && qt.tree) {
        EXPECT_EQ(*mine, *qt.tree);
    }
    return qt.tree.has_value();
}

std::vector<std::u16string> seeds() {
    std::vector<std::u16string> documents;
    const QDir folder(QStringLiteral(VEXO_TEST_FILES_DIR "/fuzz/manifest_xml_reader_fuzzer"));
    for (const auto &name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly)) documents.push_back(utf8ToUtf16(file.readAll().toStdString()));
    }
    return documents;
}

TEST(ManifestXmlReaderOracle, AgreesWithQtOnTheSeeds) {
    const auto documents = seeds();
    ASSERT_FALSE(documents.empty());
    for (const auto &document : documents) EXPECT_TRUE(compare(document));
}

TEST(ManifestXmlReaderOracle, AgreesWithQtOnATable) {
    for (const std::u16string text : {
             u"<r/>",
             u"<r a='1' b=\"2\"><c/>text<d e='&lt;&#x20AC;'/></r>",
             u"<?xml version='1.0'?><r/>",
             u"<r>&nbsp;</r>",
             u"<r a='1' a='2'/>",
             u"<r></s>",
             u"<r/><s/>",
             u"",
             u"<r>]]></r>",
             u"<p:r xmlns:p='urn:p' p:a='x'/>",
             u"<p:r/>",
             u"<r xmlns:p=''/>",
             u"<r><!-- a -- b --></r>",
             u"<r>\u0001</r>",
             u"<r a='\t\n'/>",
             u"<r>&#0;</r>",
             u"<r><?xml version='1.0'?></r>",
             u"<r xmlns:p='urn:x' xmlns:q='urn:x' p:a='1' q:a='2'/>",
             u"<\u00e9l\u00e8ve/>",
             u"\uFEFF<?xml version='1.0'?><r/>",
             u"\uFEFF<r/>",
             u"<?xml version='1.1'?><r/>",
             u"<?xml version='2.0'?><r/>",
             u"<?xml version='1.0' encoding='utf-16'?><r/>",
             u"<?xml version='1.0' standalone='maybe'?><r/>",
             u"<r xmlns:xml='http://www.w3.org/XML/1998/namespace' xml:lang='ru'/>",
             u"<r xmlns:xmlns='urn:x'/>",
             u"<xmlns:r/>",
             u"<r><?x:y?></r>",
             u"<r a:='1'/>",
             u"<:r/>",
         }) {
        compare(text);
    }
}

TEST(ManifestXmlReaderOracle, AgreesWithQtOnMutatedManifests) {
    const auto documents = seeds();
    ASSERT_FALSE(documents.empty());
    const std::vector<std::u16string> pieces{u"<",          u">",        u"/>",
                                             u"</",         u"<a>",      u"</a>",
                                             u"<b x='1'/>", u"&",        u"&amp;",
                                             u"&#x41;",     u"&#0;",     u"&bogus;",
                                             u"'",          u"\"",       u"=",
                                             u" ",          u"\n",       u"<!--",
                                             u"-->",        u"--",       u"<![CDATA[",
                                             u"]]>",        u"<?pi x?>", u"<?xml ?>",
                                             u":",          u"p:",       u" xmlns:p='urn:p'",
                                             u" xmlns=''",  u"\u00e9",   u"\u0416",
                                             u"\t",         u"\r"};
    std::mt19937 random(0x5eed);
    int accepted = 0;
    for (int round = 0; round < 6000; ++round) {
        std::u16string text = documents[random() % documents.size()];
        const int edits = 1 + random() % 3;
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = random() % (text.size() + 1);
            switch (random() % 3) {
                case 0:
                    text.insert(at, pieces[random() % pieces.size()]);
                    break;
                case 1:
                    text.erase(at, 1 + random() % 8);
                    break;
                case 2: {
                    const std::size_t from = random() % (text.size() + 1);
                    text.insert(at, text.substr(from, random() % 16));
                    break;
                }
            }
        }
        if (compare(text)) ++accepted;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(accepted, 500);
}

}  // namespace
}  // namespace vexo::updater
