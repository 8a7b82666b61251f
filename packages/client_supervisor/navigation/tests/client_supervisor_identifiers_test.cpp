#include "client_supervisor/navigation/client_supervisor_identifiers.h"

#include <gtest/gtest.h>

#include "testing/support/qt_printers.h"
#include "testing/support/thrown_errors.h"

namespace vexo {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(RequireNonBlank, GivesTheValueTrimmedOfWhiteSpace) {
    struct Case {
        QString value;
        QString kept;
    };
    for (const auto &[value, kept] : {Case{u"42"_s, u"42"_s}, Case{u" a b\t"_s, u"a b"_s},
                                      Case{u"\u3000Отдел\uFEFF"_s, u"Отдел"_s}, Case{u"%/#"_s, u"%/#"_s}}) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(requireNonBlank(value, "queueId"), kept);
    }
}

TEST(RequireNonBlank, RefusesWhatHoldsNothingButWhiteSpaceNamingTheArgument) {
    for (const auto &blank : {u""_s, u" "_s, u"\t\r\n"_s, u"\u00A0\u3000"_s, u"\uFEFF"_s}) {
        SCOPED_TRACE(blank.toStdString());
        testing::expectArgumentError([&] { requireNonBlank(blank, "departmentId"); }, u"departmentId"_s,
                                     u"Must not be empty."_s);
    }
    EXPECT_EQ(testing::thrownText([] { requireNonBlank(u" "_s, "userId"); }),
              u"Invalid argument(s) (userId): Must not be empty."_s);
}

}  // namespace
}  // namespace vexo
