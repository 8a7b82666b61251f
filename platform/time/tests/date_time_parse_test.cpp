#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/errors/errors.h"
#include "platform/time/date_time.h"
#include "testing/support/qt_printers.h"

namespace vexo {
namespace {

// Local readings depend on TZ; Moscow has no summer time now, so an offset there is never an hour
// that a clock change skips, and a local value read as UTC would be three hours off.
class ReadInMoscow : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char *tz = std::getenv("TZ")) saved_ = tz;
        setenv("TZ", "Europe/Moscow", 1);
        tzset();
    }
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

TEST_F(ReadInMoscow, WrittenTimestampsReadBackAsTheSameValue) {
    for (const DateTime &value : {
             DateTime::local(2024, 1, 2, 3, 4, 5, 60),
             DateTime::local(2024, 1, 2, 3, 4, 5, 60, 250),
             DateTime::local(12345, 6, 7, 8, 9, 10, 11),
             DateTime::local(-12345, 6, 7, 8, 9, 10, 11, 12),
             DateTime::utc(2024, 1, 2, 3, 4, 5, 6, 7),
         }) {
        SCOPED_TRACE(value.toIso8601String().toStdString());
        EXPECT_EQ(DateTime::parse(value.toIso8601String()), value);
    }
}

TEST_F(ReadInMoscow, ReadsTheLooserForms) {
    struct Case {
        const char *text;
        DateTime value;
    };
    for (const Case &c : std::initializer_list<Case>{
             {"2024-01-02", DateTime::local(2024, 1, 2)},
             {"2024-01-02 03:04:05", DateTime::local(2024, 1, 2, 3, 4, 5)},
             {"2024-01-02T03:04", DateTime::local(2024, 1, 2, 3, 4)},
             {"2024-01-02T03:04:05.5", DateTime::local(2024, 1, 2, 3, 4, 5, 500)},
             {"2024-01-02T03:04:05.1234567", DateTime::local(2024, 1, 2, 3, 4, 5, 123, 456)},
             {"2024-01-02T03:04:05Z", DateTime::utc(2024, 1, 2, 3, 4, 5)},
             {"2024-01-02T03:04:05+03:00", DateTime::utc(2024, 1, 2, 0, 4, 5)},
             {"2024-01-02T03:04:05-0130", DateTime::utc(2024, 1, 2, 4, 34, 5)},
             {"2024-01-02T00:30+01", DateTime::utc(2024, 1, 1, 23, 30)},
             {"20240102T030405,25", DateTime::local(2024, 1, 2, 3, 4, 5, 250)},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateTime::parse(QString::fromUtf8(c.text)), c.value);
    }
}

TEST(DateTimeParse, RefusesMalformedTextNamingIt) {
    for (const char *text :
         {"", "2024-1-02", " 2024-01-02", "2024-01-02T", "2024-01-02T3:04", "2024-01-02T03:04:05.",
          "2024-01-02T03:04:05+3", "2024-01-02Z", "2024-01-02T03:04:05 junk", "1234567-01-02",
          "2024-01-02T03:04:05.5\n", "\u0662\u0660\u0662\u0664-01-02"}) {
        SCOPED_TRACE(text);
        try {
            DateTime::parse(QString::fromUtf8(text));
            ADD_FAILURE() << "parsed";
        } catch (const FormatError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Invalid date format"));
            EXPECT_EQ(error.source(), QString::fromUtf8(text));
        }
    }
}

TEST(DateTimeParse, RefusesAnInstantOutsideTheRange) {
    try {
        DateTime::parse(QStringLiteral("+999999-01-01T00:00:00Z"));
        ADD_FAILURE() << "parsed";
    } catch (const FormatError &error) {
        EXPECT_EQ(error.toString(),
                  QStringLiteral("FormatException: Time out of range\n+999999-01-01T00:00:00Z"));
    }
}

}  // namespace
}  // namespace vexo
