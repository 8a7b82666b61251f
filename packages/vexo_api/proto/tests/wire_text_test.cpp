#include "vexo_api/proto/wire_text.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"

namespace vexo::api {
namespace {

TEST(EmptyToNull, TrimsAndGivesNothingForBlankText) {
    struct Case {
        const char *wire;
        std::optional<QString> expected;
    };
    for (const Case &c : std::initializer_list<Case>{{"", std::nullopt},
                                                     {"   ", std::nullopt},
                                                     {" \t\n", std::nullopt},
                                                     {"\xe3\x80\x80", std::nullopt},  // ideographic space
                                                     {" q1 ", u"q1"_qs},
                                                     {"\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0", u"Анна"_qs}}) {
        SCOPED_TRACE(c.wire);
        EXPECT_EQ(emptyToNull(std::string(c.wire)), c.expected);
        EXPECT_EQ(emptyToNull(fromWire(c.wire)), c.expected);
    }
}

TEST(WireText, RoundTripsUtf8) {
    const QString text = u"Анна 😀"_qs;
    EXPECT_EQ(fromWire(toWire(text)), text);
    EXPECT_EQ(toWire(text), "\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0 \xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace vexo::api
