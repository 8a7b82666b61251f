// Hostile and odd file texts: each ends as a configuration or a format error with a message, never
// as a crash or another kind of error.
#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "vexo_operator_hotkeys/domain/operator_hotkey_configuration.h"
#include "vexo_operator_hotkeys/domain/tests/hotkey_file_texts.h"

namespace vexo {
namespace {

using namespace Qt::StringLiterals;
using testing::readerMessage;

const QString defaultText = OperatorHotkeyConfiguration::defaults().toFileText();

TEST(OperatorHotkeyFileCorpus, EveryTruncationOfTheDefaultFileIsMalformedJson) {
    // Only the final newline may go.
    for (qsizetype length = 0; length < defaultText.size() - 1; ++length) {
        const QString message = readerMessage(defaultText.left(length));
        ASSERT_TRUE(message.startsWith(u"Malformed JSON: "_s)) << length << ": " << message.toStdString();
    }
    EXPECT_EQ(readerMessage(defaultText.chopped(1)), u""_s);
}

TEST(OperatorHotkeyFileCorpus, InvalidJsonIsMalformed) {
    const QString nul(QChar(u'\0'));
    for (const QString &text : {
             u"[1,]"_s,
             u"{\"a\" 1}"_s,
             u"{\"a\":1,}"_s,
             u"[01]"_s,
             u"[-]"_s,
             u"[.5]"_s,
             u"[1.]"_s,
             u"[NaN]"_s,
             u"[Infinity]"_s,
             u"[1e999]"_s,
             u"tru"_s,
             u"\"unterminated"_s,
             u"[\"\\u00\"]"_s,
             u"[\"\\x41\"]"_s,
             u"[\"a\tb\"]"_s,
             u"['single']"_s,
             u"// comment\n{}"_s,
             u"{}x"_s,
             u"{\"a\":1}}"_s,
             u"   "_s,
             u"[\"a"_s + nul + u"b\"]"_s,
             defaultText + nul,
             nul + defaultText,
             defaultText.left(20) + nul + defaultText.mid(20),
             QString(100000, u'['),
         }) {
        SCOPED_TRACE(text.left(40).toStdString());
        EXPECT_TRUE(readerMessage(text).startsWith(u"Malformed JSON: "_s))
            << readerMessage(text).toStdString();
    }
}

TEST(OperatorHotkeyFileCorpus, OddButValidJsonEndsInAMessage) {
    const QString huge(1 << 20, u'x');
    const QString deepArray = QString(100000, u'[') + QString(100000, u']');
    QString deepObject;
    for (int i = 0; i < 100000; ++i) deepObject += u"{\"a\":"_s;
    deepObject += u"1"_s + QString(100000, u'}');
    struct Case {
        const char *name;
        QString text;
        QString message;
    };
    const Case cases[] = {
        {"a deep array", deepArray, u"$ must be an object."_s},
        {"a deep object", deepObject, u"Unknown field at $: a."_s},
        {"a deep value of an unknown key", u"{\"x\": "_s + deepArray + u"}"_s, u"Unknown field at $: x."_s},
        {"a megabyte value", u"{\"x\": \""_s + huge + u"\"}"_s, u"Unknown field at $: x."_s},
        {"a megabyte key", u"{\""_s + huge + u"\": 1}"_s, u"Unknown field at $: "_s + huge + u"."_s},
        {"a NUL in a key", u"{\"a\\u0000b\": 1}"_s, u"Unknown field at $: a"_s + QChar(u'\0') + u"b."_s},
        {"a lone surrogate escape", u"{\"\\ud800\": 1}"_s, u""_s},
        {"a key in Cyrillic", u"{\"ключ\": 1}"_s, u"Unknown field at $: ключ."_s},
        {"null", u"null"_s, u"$ must be an object."_s},
        {"a number", u"400"_s, u"$ must be an object."_s},
        {"an empty object", u"{}"_s, u"$.schema_version must be an int."_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = readerMessage(c.text);
        if (c.message.isEmpty()) {
            EXPECT_FALSE(message.isEmpty());
        } else {
            EXPECT_TRUE(message == c.message) << message.left(80).toStdString();
        }
    }
}

TEST(OperatorHotkeyFileCorpus, ALeadingByteOrderMarkIsSkipped) {
    EXPECT_EQ(OperatorHotkeyConfiguration::fromFileText(QChar(0xFEFF) + defaultText),
              OperatorHotkeyConfiguration::defaults());
}

}  // namespace
}  // namespace vexo
